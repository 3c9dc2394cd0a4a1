#pragma once
// The tool's hold on one profile: the engine, opened once, and the tool as its own consumer of
// notifications (there is no event loop: the tool pumps the queue itself after each request).
// Thread: the main thread only.

#include "maileng/CEngineWnd.h"
#include "maileng/CMailEngine.h"
#include "maileng/Types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CMailFolderTree;
class CMessageMgr;

namespace cli {
// Exit codes, also in --help.
enum EExit : int
{
    EX_OK = 0,
    EX_FAILED = 1,    // some or all of the work could not be done (failed messages, write errors)
    EX_USAGE = 2,     // the command line is wrong
    EX_PROFILE = 3,   // the profile cannot be opened
    EX_NOT_FOUND = 4, // an unknown folder or message
};

class CCliSession : public CEngineWnd
{
public:
    CCliSession();
    ~CCliSession() override;

    // Prints the reason and gives EX_PROFILE when the profile cannot be opened.
    int Open(const std::string& profile);
    CMailEngine& Engine() { return m_engine; }
    CMailFolderTree& Folders();
    CMessageMgr& Messages();

    // A name path ("Inbox/Work", slashes at either end ignored) or a folder id; the path is tried
    // first, so a top-level folder called "12" still wins over id 12. Prints an error and gives
    // false when there is no such folder.
    bool ResolveFolder(const std::string& folderArg, FolderID& id);
    // The folder's messages, oldest first, through the enumeration notifications (which also
    // make the GetMessageInfo calls that follow fast).
    std::vector<MessageID> EnumerateMessages(FolderID folder);
    // Delivers what the engine queued, until nothing is left.
    void Pump();

    std::intptr_t OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    void PostEngineWakeup(std::uint32_t msg) override;

private:
    CMailEngine m_engine;
    std::atomic<bool> m_wake{false};
    std::function<void(std::uint32_t, std::uintptr_t, std::intptr_t)> m_handler;
};

void PrintError(const std::string& text);
} // namespace cli
