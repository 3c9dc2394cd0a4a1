#pragma once
// The view class of the mailbox template. The frame shows its own three panes instead, so this view
// holds nothing; initialised, it names its document "MailBox".
// Thread: UI thread only.

#include "suite/CBaseView.h"

class CMailboxView : public CBaseView
{
    Q_OBJECT
public:
    using CBaseView::CBaseView;
    void OnInitialUpdate() override;
};
