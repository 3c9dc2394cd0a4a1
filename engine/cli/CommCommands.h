#pragma once
// The tool's account and transfer commands (account, receive, check, send). Each takes the words
// after its name and gives an exit code (EExit), like the commands of Commands.h.

#include "engine/cli/Commands.h"

namespace cli {
int CmdAccount(CCliSession& s, const Args& args);
int CmdReceive(CCliSession& s, const Args& args);
int CmdCheck(CCliSession& s, const Args& args);
int CmdSend(CCliSession& s, const Args& args);

// Reads one password without echo when standard input is a terminal; the line end is dropped.
// False when nothing could be read.
bool ReadPasswordFromStdin(std::string& password);
} // namespace cli
