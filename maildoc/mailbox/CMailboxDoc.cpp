#include "CMailboxDoc.h"

#include "CMailboxFrame.h"

CMailboxFrame* CMailboxDoc::GetMailboxFrame() const { return qobject_cast<CMailboxFrame*>(GetFirstFrame()); }

bool CMailboxDoc::OnNewDocument() { return CMailBaseDocument::OnNewDocument(); }

void CMailboxDoc::OnCloseDocument()
{
    CMailboxFrame* frame = GetMailboxFrame();
    if (frame) {
        if (!frame->PrepareToClose())
            return;
        // While the frame and its outer window are still whole: the base deletes them next.
        frame->OnDestroy();
    }
    CMailBaseDocument::OnCloseDocument();
}

bool CMailboxDoc::PrepareAndClose()
{
    CMailboxFrame* frame = GetMailboxFrame();
    if (!frame)
        return true;
    if (!frame->PrepareToClose())
        return false;
    frame->ClosePrepared();
    return true;
}

bool CMailboxDoc::CanExitApplication() { return PrepareAndClose(); }
bool CMailboxDoc::CanChangeProfile() { return PrepareAndClose(); }

void CMailboxDoc::LoadNewProfile(const char*)
{
    if (CMailboxFrame* frame = GetMailboxFrame())
        frame->CloseFrame();
}

void CMailboxDoc::LoadNewSettings()
{
    if (CMailboxFrame* frame = GetMailboxFrame())
        frame->LoadNewSettings();
}
