#pragma once
// The tool's commands. Each takes the words after its name and gives an exit code (EExit).

#include <string>
#include <vector>

namespace cli {
class CCliSession;
using Args = std::vector<std::string>;

int CmdFolders(CCliSession& s, const Args& args);
int CmdImport(CCliSession& s, const Args& args);
int CmdList(CCliSession& s, const Args& args);
int CmdShow(CCliSession& s, const Args& args);
int CmdExport(CCliSession& s, const Args& args);
int CmdVerify(CCliSession& s, const Args& args);

// Prints a usage error (with a pointer to --help) and gives EX_USAGE.
int UsageError(const std::string& text);
} // namespace cli
