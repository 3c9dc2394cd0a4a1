#include "maildoc/mailbox/CMailboxDoc.h"

#include "maildoc/mailbox/CMailboxFrame.h"

CMailboxFrame* CMailboxDoc::GetMailboxFrame() const
{
    return qobject_cast<CMailboxFrame*>(GetFirstFrame());
}

bool CMailboxDoc::OnNewDocument()
{
    return CMailBaseDocument::OnNewDocument();
}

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

bool CMailboxDoc::AskToClose()
{
    CMailboxFrame* frame = GetMailboxFrame();
    return !frame || frame->AskToClose();
}

bool CMailboxDoc::CanExitApplication()
{
    return AskToClose();
}
bool CMailboxDoc::CanChangeProfile()
{
    return AskToClose();
}

void CMailboxDoc::LeaveAgreed()
{
    CMailboxFrame* frame = GetMailboxFrame();
    if (frame && frame->PrepareToClose())
        frame->ClosePrepared();
}

void CMailboxDoc::LeaveRefused()
{
    if (CMailboxFrame* frame = GetMailboxFrame())
        frame->ForgetCloseAnswer();
}

void CMailboxDoc::LoadNewProfile(const char*)
{
    if (CMailboxFrame* frame = GetMailboxFrame())
        frame->CloseWithoutQuestions();
    // At once: the window must not outlive the profile whose engine objects it is registered with.
    OnCloseDocument();
}

void CMailboxDoc::LoadNewSettings()
{
    if (CMailboxFrame* frame = GetMailboxFrame())
        frame->LoadNewSettings();
}
