/*
 * Runs the mail engine for one profile and turns its queued notifications into plain return
 * values. PostEngineWakeup only sets m_wake; Pump then has the engine deliver its queue, and
 * OnEngineMessage passes each notification to m_handler if one is set. EnumerateMessages installs
 * such a handler for a single request and pumps until the engine reports the end. Folders and
 * Messages dereference the engine's pointers unchecked, so call them only after Open gave EX_OK.
 */
#include "engine/cli/CCliSession.h"

#include "engine/cli/CliText.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"

#include <cstdio>

namespace cli {

void PrintError(const std::string& text)
{
    std::fprintf(stderr, "maileng: %s\n", text.c_str());
}

CCliSession::CCliSession()
{
    // Everything queued is handed over in one call: nobody else waits for this thread.
    m_engine.SetProducerBurstRate(0);
    m_engine.SetWmConsumer(this, WM_MBX_CONSUME_ENGINE_MESSAGES);
}

CCliSession::~CCliSession()
{
    // The profile closes while this object is still the registered consumer; the registration goes
    // afterwards, before the members are destroyed.
    m_engine.CloseProfile();
    m_engine.SetWmConsumer(nullptr, 0);
}

int CCliSession::Open(const std::string& profile)
{
    const EOpenProfileResult result = m_engine.OpenProfile(profile);
    // Asked before the result is looked at, since a full disk can go with success: an opened
    // profile then gives EX_OK with a warning.
    if (m_engine.ProfileDiskIsFull()) {
        if (result == OPR_OPEN) {
            PrintError("no space left on the disk of profile \"" + profile +
                       "\": open for reading only, changes fail");
            return EX_OK;
        }
        PrintError("profile \"" + profile + "\" cannot be opened: no space left on the disk");
        return EX_PROFILE;
    }
    switch (result) {
    case OPR_OPEN:
        return EX_OK;
    case OPR_NO_USER:
        PrintError("\"" + profile + "\" is not a valid profile name");
        break;
    case OPR_CREATE_FOLDERS_FAILED:
        PrintError("the mail store of profile \"" + profile + "\" cannot be created");
        break;
    case OPR_OPEN_FOLDERS_FAILED:
        PrintError("the mail store of profile \"" + profile +
                   "\" cannot be opened (damaged or from a newer version)");
        break;
    case OPR_COMPONENT_FAILED:
        PrintError("profile \"" + profile +
                   "\" cannot be opened (its settings, address book or filter rules are unreadable)");
        break;
    default:
        PrintError("profile \"" + profile + "\" cannot be opened");
        break;
    }
    return EX_PROFILE;
}

CMailFolderTree& CCliSession::Folders()
{
    return *m_engine.GetMailFolderTree();
}

CMessageMgr& CCliSession::Messages()
{
    return *m_engine.GetMessageMgr();
}

bool CCliSession::ResolveFolder(const std::string& folderArg, FolderID& id)
{
    std::string path = folderArg;
    while (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    id = path.empty() ? INVALID_FOLDER_ID : Folders().FindFolderByPath(path);
    if (id == INVALID_FOLDER_ID && IsNumber(folderArg)) {
        // IsNumber admits at most ten digits, so stoull cannot overflow. The limit is tested on
        // the uncast value.
        const unsigned long long n = std::stoull(folderArg);
        TFolderInfo info;
        if (n < INVALID_FOLDER_ID && Folders().GetFolderInfo(static_cast<FolderID>(n), info))
            id = static_cast<FolderID>(n);
    }
    if (id == INVALID_FOLDER_ID) {
        PrintError("no folder \"" + folderArg +
                   "\" (give a path of names such as Inbox/Work, or an id from \"maileng folders\")");
        return false;
    }
    return true;
}

std::vector<MessageID> CCliSession::EnumerateMessages(FolderID folder)
{
    std::vector<MessageID> ids;
    bool done = false;
    m_handler = [&](std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) {
        if (msg == WM_ME_MESSAGE_ENUMERATED)
            ids.push_back(static_cast<MessageID>(lParam));
        else if (msg == WM_ME_MESSAGE_ENUM_DONE)
            done = true;
    };
    // Also ends when no wakeup is pending, so a missing done notification cannot hang the tool.
    if (Messages().EnumerateMessagesInFolder(folder, this))
        while (!done && m_wake.load())
            Pump();
    // The handler refers to locals of this call, so it must be gone before a later Pump delivers
    // anything.
    m_handler = nullptr;
    return ids;
}

void CCliSession::Pump()
{
    // The flag is cleared before consuming: a wakeup posted meanwhile sets it again and earns
    // another round.
    while (m_wake.exchange(false))
        m_engine.ConsumeMessages();
}

std::intptr_t CCliSession::OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (m_handler)
        m_handler(msg, wParam, lParam);
    return 0;
}

void CCliSession::PostEngineWakeup(std::uint32_t)
{
    m_wake.store(true);
}

} // namespace cli
