#pragma once
// The mailbox document. It holds no data: the mailbox's state lives in the engine and in the frame.
// It answers the host's questions and notifications for the mailbox window.
// Thread: UI thread only.

#include "CMailDocTemplate.h"

class CMailboxFrame;

class CMailboxDoc : public CMailBaseDocument
{
    Q_OBJECT
public:
    CMailboxDoc() = default;

    bool OnNewDocument() override;
    // Closes only when the frame is ready to (the Trash question may keep it open).
    void OnCloseDocument() override;

    // Exit and profile change: the window prepares and closes; false when the user kept it open.
    bool CanExitApplication() override;
    bool CanChangeProfile() override;
    // The mailbox closes; the user opens it again under the new profile.
    void LoadNewProfile(const char* profile) override;
    void LoadNewSettings() override;

    CMailboxFrame* GetMailboxFrame() const;

private:
    bool PrepareAndClose();
};
