#pragma once
// What the mailbox window does for each of its commands, and when each is enabled: the operations
// on the selected messages and folders (carried out by the panes), the editors, checking, sending
// and receiving mail with the road through the host when the computer is offline, compacting the
// folders, Save As, the status-bar buttons, and the "Find Next" entry the window adds to the
// host's Edit menu while it is the active child. The frame owns one and forwards its commands,
// their updates, the host's "HXConnectStatus" and its activation to it. UI thread only.

#include "maildoc/mailbox/MailboxCommandPanes.h"
#include "suite/CCmdUI.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>

class CBaseMDIChildWnd;
class QAction;
class QMdiSubWindow;
class QMenu;

class CMailboxCommands : public QObject
{
    Q_OBJECT
public:
    // Pending connect actions, run when the host reports the connection.
    enum EConnectAction : std::uint32_t
    {
        kNoConnectAction = 0,
        kConnectCheckMail = 1,
        kConnectSend = 2,
        kConnectReceive = 3,
    };

    // frame: the window the commands belong to (parent of their questions and dialogs, and the
    // window the host answers "HXConnectStatus" to). panes: not owned, must outlive this object.
    // Follows the host's MDI area, so that "Find Next" is in the host's menu exactly while the frame
    // is the active child.
    CMailboxCommands(CBaseMDIChildWnd* frame, IMailboxCommandPanes* panes);
    // The same, owning the panes' interface (the frame's CMailboxFramePanes), so it lives exactly
    // as long as the commands.
    CMailboxCommands(CBaseMDIChildWnd* frame, std::unique_ptr<IMailboxCommandPanes> panes);
    ~CMailboxCommands() override;

    // True for every command of the window (6584 to 6587 excepted: the toolbar's options).
    static bool IsMailboxCommand(std::uint32_t id);
    bool IsEnabled(std::uint32_t id) const;
    // Carries the command out when it is enabled. True when the id is one of the window's commands
    // (also when it was not enabled and nothing happened).
    bool OnCommand(std::uint32_t id);
    // Enables or disables the entry; false (nothing set) for ids that are not the window's.
    bool OnUpdateCmdUI(CCmdUI& ui) const;

    // "HXConnectStatus" (and any other window message): true when it was that message; result is
    // then the answer (0).
    bool OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam,
                         std::intptr_t& result);
    std::uint32_t GetPendingConnectAction() const { return m_pending; }

    // The frame became (true) or stopped being (false) the active child of the host.
    void OnActivateFrame(bool active);
    bool IsFindNextInserted() const { return !m_findNext.isNull(); }

private:
    void Transfer(EConnectAction action);
    void RunTransferNow(EConnectAction action);
    void OnConnectStatus(std::uintptr_t connected);
    void CompactFolders();
    void SaveAs();
    void OnSubWindowActivated(QMdiSubWindow* sub);
    QMenu* HostEditMenu() const;
    void UpdateFindNext();

    CBaseMDIChildWnd* m_frame;
    std::unique_ptr<IMailboxCommandPanes> m_ownedPanes;
    IMailboxCommandPanes* m_panes;
    std::uint32_t m_pending = kNoConnectAction;
    QPointer<QAction> m_findNext;
};
