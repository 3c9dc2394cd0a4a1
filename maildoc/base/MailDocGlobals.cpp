/*
 * Owns the component's one mail engine and hands out the objects that belong to it, along with the
 * registered message numbers and the library's own path. These are function-local statics; the
 * engine is constructed by whichever getter is called first, while the message numbers are already
 * fetched as the library loads.
 */
#include "maildoc/base/MailDocGlobals.h"

#include "maileng/CMailEngine.h"
#include "suite/CBaseDocument.h"
#include "suite/CBaseMultiDocTemplate.h"
#include "suite/WindowMessages.h"

#include <dlfcn.h>

namespace {
// Function-local statics: constructed on first use (at the latest when the host's first call
// arrives), destroyed once at unload.
struct Registered
{
    std::uint32_t connectRequest = RegisterWindowMessage("HXConnectRequest");
    std::uint32_t connectStatus = RegisterWindowMessage("HXConnectStatus");
    std::uint32_t showSandboxToolbar = RegisterWindowMessage("HXShowSandboxToolbar");
};
const Registered& registered()
{
    static const Registered r;
    return r;
}
// Registers the messages at library load, as the host may use the numbers before calling us.
[[maybe_unused]] const Registered& g_registeredAtLoad = registered();
} // namespace

CMailEngine& GetMailEngine()
{
    static CMailEngine engine;
    return engine;
}

CMail* GetMailProfile()
{
    return GetMailEngine().GetProfile();
}
CMailFolderTree* GetMailFolderTree()
{
    return GetMailEngine().GetMailFolderTree();
}
CMessageMgr* GetMessageMgr()
{
    return GetMailEngine().GetMessageMgr();
}
CMailCommunicator* GetMailCommunicator()
{
    return GetMailEngine().GetMailCommunicator();
}
CPersonList* GetAddressBook()
{
    return GetMailEngine().GetAddressBook();
}
CPersonList* GetBlockedSenderList()
{
    return GetMailEngine().GetBlockedSenderList();
}

// The engine reloads first, so that the mailbox is told only once the new values are in place.
// Only the first document of template 600 is told, and this happens even if the reload failed.
void ReloadMailSettings()
{
    (void)GetMailEngine().ReloadProfile();
    if (CBaseMultiDocTemplate* mailbox = CBaseMultiDocTemplate::GetDocTemplate(600))
        if (!mailbox->GetDocuments().empty())
            mailbox->GetDocuments().front()->LoadNewSettings();
}

std::uint32_t WM_HX_CONNECT_REQUEST()
{
    return registered().connectRequest;
}
std::uint32_t WM_HX_CONNECT_STATUS()
{
    return registered().connectStatus;
}
std::uint32_t WM_HX_SHOW_SANDBOX_TOOLBAR()
{
    return registered().showSandboxToolbar;
}

const char* GetComponentLibraryPath()
{
    static const std::string path = [] {
        Dl_info info{};
        // dladdr looks up the loaded object that contains this function's address, which gives the
        // library's path and not the executable's. The path is empty if that fails. Being static,
        // it keeps the returned pointer valid until unload.
        if (dladdr(reinterpret_cast<const void*>(&GetComponentLibraryPath), &info) && info.dli_fname)
            return std::string(info.dli_fname);
        return std::string();
    }();
    return path.c_str();
}
