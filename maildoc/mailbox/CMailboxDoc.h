#pragma once
// The mailbox document. It holds no data: the mailbox's state lives in the engine and in the frame.
// It answers the host's questions and notifications for the mailbox window.
// Thread: UI thread only.

#include "maildoc/base/CMailDocTemplate.h"

class CMailboxFrame;

class CMailboxDoc : public CMailBaseDocument
{
    Q_OBJECT
public:
    CMailboxDoc() = default;

    bool OnNewDocument() override;
    // Closes only when the frame is ready to (the Trash question may keep it open).
    void OnCloseDocument() override;

    // Exit and profile change: the Trash question (false when the user kept the window open);
    // once every window agreed the window prepares and closes.
    bool CanExitApplication() override;
    bool CanChangeProfile() override;
    void LeaveAgreed() override;
    void LeaveRefused() override;
    // The mailbox closes without a question; the user opens it again under the new profile.
    void LoadNewProfile(const char* profile) override;
    void LoadNewSettings() override;

    CMailboxFrame* GetMailboxFrame() const;

private:
    bool AskToClose();
};
