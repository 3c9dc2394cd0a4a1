/*
 * Decides which mailbox commands are enabled and carries them out, working on the list, tree and
 * preview through the IMailboxCommandPanes interface. OnUpdateCmdUI and OnCommand share the rules
 * in IsEnabled, so a menu entry and its action agree. Transfers run at once when connected and
 * online; otherwise the action waits in m_pending until the host sends its connect status.
 * Compacting keeps communication disabled from its start to its end. While this frame is the
 * active MDI window, a Find Next entry is also kept in the host's Edit menu.
 */
#include "maildoc/mailbox/CMailboxCommands.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/comm/CCommunicationStatusDlg.h"
#include "maildoc/comm/CCompactProgressDlg.h"
#include "maildoc/display/MessageTextFile.h"
#include "maildoc/filters/EditFilterRules.h"
#include "maildoc/frames/CMailMessageFrameMgr.h"
#include "maildoc/mailbox/MailboxCommandIds.h"
#include "maildoc/people/PersonDialogHooks.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailEngine.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/CSuiteApp.h"
#include "suite/CVMenu.h"
#include "suite/SuiteState.h"
#include "suite/VMessageBox.h"
#include "suite/VTips.h"
#include "suite/WindowMessages.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <memory>

using namespace MailboxCmd;
using EList = IMailboxCommandPanes::EListOperation;
using ETree = IMailboxCommandPanes::ETreeOperation;
using EEdit = IMailboxCommandPanes::EEditOperation;
using EPane = IMailboxCommandPanes::EPane;

namespace {
constexpr std::uint32_t kOfflineQuestion = 7810;
constexpr std::uint32_t kConnectQuestion = 7801;
constexpr std::uint32_t kCompactWhileCommunicating = 7800;
constexpr std::uint32_t kCloseWindowsToCompact = 7737;
const QString kSection = QStringLiteral("MailDoc");
const QString kSkipConnMsgKey = QStringLiteral("MbxFrame_SkipConnMsg");

// Null while there is no application object or main window; the constructor then makes no
// connection, and OnActivateFrame has to be called by other means.
QMdiArea* hostMdiArea()
{
    CSuiteApp* app = CSuiteApp::Instance();
    CBaseMDIFrameWnd* main = app ? app->GetMainWnd() : nullptr;
    return main ? main->GetMdiArea() : nullptr;
}
} // namespace

// The frame is the QObject parent and so deletes this object. The panes stay the caller's and must
// outlive it.
CMailboxCommands::CMailboxCommands(CBaseMDIChildWnd* frame, IMailboxCommandPanes* panes)
    : QObject(frame), m_frame(frame), m_panes(panes)
{
    setObjectName(QStringLiteral("MailboxCommands"));
    if (QMdiArea* area = hostMdiArea())
        connect(area, &QMdiArea::subWindowActivated, this, &CMailboxCommands::OnSubWindowActivated);
}

// The raw pointer is passed on before the move, so m_panes and m_ownedPanes refer to the same
// object.
CMailboxCommands::CMailboxCommands(CBaseMDIChildWnd* frame, std::unique_ptr<IMailboxCommandPanes> panes)
    : CMailboxCommands(frame, panes.get())
{
    m_ownedPanes = std::move(panes);
}

// Takes the Find Next entry out of the host's menu, which may well live longer than this frame.
CMailboxCommands::~CMailboxCommands()
{
    OnActivateFrame(false);
}

// Tells which ids are handled here. A new command needs an entry in this list, a rule in IsEnabled
// and a case in OnCommand: without the first it is passed on as unknown, and without the second it
// counts as disabled and OnCommand swallows it.
bool CMailboxCommands::IsMailboxCommand(std::uint32_t id)
{
    switch (id) {
    case kRead:
    case kOpen:
    case kWriteNewMessage:
    case kReply:
    case kReplyAll:
    case kForward:
    case kDelete:
    case kJunk:
    case kPrint:
    case kViewSource:
    case kSaveAs:
    case kFind:
    case kFindNext:
    case kCut:
    case kCopy:
    case kPaste:
    case kSelectAll:
    case kNewFolder:
    case kMoveFolder:
    case kDeleteFolder:
    case kEditAddressBook:
    case kEditBlockedSenders:
    case kEditFilters:
    case kCheckMail:
    case kSendOutgoing:
    case kReceiveNew:
    case kCompactFolders:
    case kCancel:
    case kResults:
        return true;
    default:
        return false;
    }
}

// Asks the panes and the mail engine afresh on each call and stores nothing, so the answer is as
// current as they are.
bool CMailboxCommands::IsEnabled(std::uint32_t id) const
{
    const int selected = m_panes->GetSelectedCount();
    const int locked = m_panes->GetSelectedCountInState(MS_LOCKED);
    // A message in two of these states would be counted twice, which does no harm, as the sum is
    // only compared with 0. With a single draft selected, Open and Save As are enabled, but Reply
    // and View Source are not.
    const int special =
        m_panes->GetSelectedCountInState(MS_DRAFT) + m_panes->GetSelectedCountInState(MS_WAITING) + locked;
    const EPane active = m_panes->GetActivePane();
    // Without a folder tree the answer is false, so Find and Find Next are disabled then.
    auto treeFolderIsNotOutbox = [this] {
        const CMailFolderTree* folders = GetMailFolderTree();
        return folders && m_panes->GetTreeFolderID() != folders->GetOutboxFolderID();
    };
    const CMailCommunicator* comm = GetMailCommunicator();
    const CMailFolderTree* folders = GetMailFolderTree();

    switch (id) {
    case kRead:
    case kOpen:
    case kForward:
    case kDelete:
    case kPrint:
        return selected > 0 && locked == 0;
    case kWriteNewMessage:
        return true;
    case kReply:
    case kReplyAll:
        return selected > 0 && special == 0;
    case kJunk: {
        if (selected <= 0 || special != 0)
            return false;
        const CMessageMgr* messages = GetMessageMgr();
        // The selection's own folder when no message is open for the preview (its opening failed,
        // or the first selected one is being sent): the rule is about where the messages are.
        FolderID folder = m_panes->GetPreviewedFolderID();
        if (folder == INVALID_FOLDER_ID)
            folder = m_panes->GetListFolderID();
        // Whether the folder allows it is the message manager's decision; without a manager the
        // command is disabled.
        return messages && messages->CanJunkMessagesInFolder(folder);
    }
    case kViewSource:
        return selected == 1 && special == 0;
    case kSaveAs:
        return selected == 1;
    case kFind:
        return m_panes->GetListRowCount() > 0 && treeFolderIsNotOutbox();
    case kFindNext:
        return m_panes->GetListRowCount() > 0 && m_panes->ListHasSearchText() && treeFolderIsNotOutbox();
    case kCut:
        return active == EPane::Preview && m_panes->PreviewCan(EEdit::Cut);
    case kCopy:
        // Unlike Cut and Paste, Copy is also offered when the preview has the keyboard focus
        // without being the active pane.
        return (active == EPane::Preview || m_panes->PreviewHasFocus()) && m_panes->PreviewCan(EEdit::Copy);
    case kPaste:
        return active == EPane::Preview && m_panes->PreviewCan(EEdit::Paste);
    case kSelectAll:
        // The list needs no further check, while the preview is asked whether it can select.
        return active == EPane::List || (active == EPane::Preview && m_panes->PreviewCan(EEdit::SelectAll));
    case kNewFolder:
        return folders && folders->CanCreateNewChildFolder(m_panes->GetTreeFolderID());
    case kMoveFolder:
        return folders && folders->CanMoveFolder(m_panes->GetTreeFolderID());
    case kDeleteFolder:
        return folders && folders->CanDeleteFolder(m_panes->GetTreeFolderID());
    case kEditAddressBook:
    case kEditBlockedSenders:
    case kEditFilters:
    case kCancel:
    case kResults:
        return true;
    case kCheckMail:
        // The second half keeps the command enabled without a connection, so that Transfer can
        // offer to connect.
        return comm && (comm->CanSendAndReceiveNow() || comm->CanConnectAndSendAndReceiveNow());
    case kSendOutgoing:
        return comm && (comm->CanSendNow() || comm->CanConnectAndSendNow());
    case kReceiveNew:
        return comm && (comm->CanReceiveNow() || comm->CanConnectAndReceiveNow());
    case kCompactFolders:
        return GetMailEngine().CanCompactFolders();
    default:
        return false;
    }
}

// False leaves the entry to other handlers; an id of this class is answered even when the result
// is disabled.
bool CMailboxCommands::OnUpdateCmdUI(CCmdUI& ui) const
{
    if (!IsMailboxCommand(ui.m_nID))
        return false;
    ui.Enable(IsEnabled(ui.m_nID));
    return true;
}

// True means that the id belongs here, not that something was done: a disabled command is also
// reported as handled, so that nobody else acts on it.
bool CMailboxCommands::OnCommand(std::uint32_t id)
{
    if (!IsMailboxCommand(id))
        return false;
    // A command can come from a menu or a shortcut whose state was set a moment ago; the rule is
    // asked again now. Compacting has a check and a message of its own for a transfer that
    // started meanwhile.
    if (id != kCompactFolders && !IsEnabled(id))
        return true;
    switch (id) {
    case kRead:
    case kOpen:
        m_panes->RunListOperation(EList::Open);
        break;
    case kWriteNewMessage:
        GetMessageFrameMgr().NewMessage({}, {}, {}, {});
        break;
    case kReply:
        m_panes->RunListOperation(EList::Reply);
        break;
    case kReplyAll:
        m_panes->RunListOperation(EList::ReplyAll);
        break;
    case kForward:
        m_panes->RunListOperation(EList::Forward);
        break;
    case kDelete:
        m_panes->RunListOperation(EList::Delete);
        break;
    case kJunk:
        ShowVTips(m_frame, QStringLiteral("JunkMail"));
        m_panes->RunListOperation(EList::Junk);
        break;
    case kPrint:
        m_panes->RunListOperation(EList::Print);
        break;
    case kViewSource:
        m_panes->RunListOperation(EList::ViewSource);
        break;
    case kSaveAs:
        SaveAs();
        break;
    case kFind:
        m_panes->RunListOperation(EList::Find);
        break;
    case kFindNext:
        m_panes->RunListOperation(EList::FindNext);
        break;
    case kCut:
        m_panes->RunPreviewOperation(EEdit::Cut);
        break;
    case kCopy:
        m_panes->RunPreviewOperation(EEdit::Copy);
        break;
    case kPaste:
        m_panes->RunPreviewOperation(EEdit::Paste);
        break;
    case kSelectAll:
        // IsEnabled has let through only the list and the preview, so the other branch means the
        // preview.
        if (m_panes->GetActivePane() == EPane::List)
            m_panes->RunListOperation(EList::SelectAll);
        else
            m_panes->RunPreviewOperation(EEdit::SelectAll);
        break;
    case kNewFolder:
        m_panes->RunTreeOperation(ETree::CreateFolder);
        break;
    case kMoveFolder:
        m_panes->RunTreeOperation(ETree::MoveFolder);
        break;
    case kDeleteFolder:
        m_panes->RunTreeOperation(ETree::DeleteFolder);
        break;
    case kEditAddressBook:
        ShowVTips(m_frame, QStringLiteral("AddressBook"));
        EditPersonListModal(m_frame, PLK_ADDRESS_BOOK);
        break;
    case kEditBlockedSenders:
        EditPersonListModal(m_frame, PLK_BLOCKED_SENDERS);
        break;
    case kEditFilters: {
        ShowVTips(m_frame, QStringLiteral("Filters"));
        EditAndSaveFilterRules(m_frame);
        break;
    }
    case kCheckMail:
        Transfer(kConnectCheckMail);
        break;
    case kSendOutgoing:
        Transfer(kConnectSend);
        break;
    case kReceiveNew:
        Transfer(kConnectReceive);
        break;
    case kCompactFolders:
        CompactFolders();
        break;
    case kCancel:
        // Cancel is enabled at all times, so the communicator may be missing here.
        if (CMailCommunicator* comm = GetMailCommunicator())
            comm->CancelCommunication();
        break;
    case kResults:
        CCommunicationStatusDlg::ShowLastCommunication();
        break;
    default:
        break;
    }
    return true;
}

// ---- Check, send, receive ----------------------------------------------------------------------

void CMailboxCommands::Transfer(EConnectAction action)
{
    // Runs the action now or parks it. Parking takes three steps: the question, unless the user's
    // settings skip it, then m_pending, then the request to the main window. The action continues
    // in OnConnectStatus.
    CMailCommunicator* comm = GetMailCommunicator();
    if (!comm)
        return;
    const bool connected = comm->IsConnectedToInternet();
    // Both are needed: a live connection does not count while Work Offline is on.
    if (connected && !GetOfflineMode()) {
        RunTransferNow(action);
        return;
    }
    const CProfileReg reg(CProfileReg::GetDefaultProfileName());
    // A missing setting reads as 0, so the question is asked by default; any other value goes
    // straight to the request.
    if (reg.GetProfileInt(kSection, kSkipConnMsgKey, 0) == 0) {
        // Connected but offline: it is the Work Offline switch that stops the command.
        const std::uint32_t question = connected ? kOfflineQuestion : kConnectQuestion;
        // Only the low byte is compared with the button id, so bits above it cannot turn a Yes
        // into a No.
        if ((MailMessageBox(m_frame, question, MB_YESNO | MB_ICONQUESTION) & 0xFF) != IDYES)
            return;
    }
    // Remembered before asking: a host may answer at once. Only the latest request waits.
    m_pending = action;
    CSuiteApp* app = CSuiteApp::Instance();
    // Without a main window no request goes out, and the action stays in m_pending until a connect
    // status arrives.
    if (CBaseMDIFrameWnd* main = app ? app->GetMainWnd() : nullptr)
        SendWindowMessage(main, WM_HX_CONNECT_REQUEST(),
                          reinterpret_cast<std::uintptr_t>(static_cast<QObject*>(m_frame)), 0);
}

void CMailboxCommands::RunTransferNow(EConnectAction action)
{
    // Reached from Transfer and from OnConnectStatus. Time may have passed in the second case, so
    // the communicator is fetched and checked again.
    CMailCommunicator* comm = GetMailCommunicator();
    if (!comm)
        return;
    // Receiving leaves the selection alone, as it sends nothing from the Outbox.
    if (action == kConnectCheckMail || action == kConnectSend) {
        // A selected Outbox message would be locked for sending under the user's eyes.
        const CMailFolderTree* folders = GetMailFolderTree();
        if (folders && m_panes->GetListFolderID() == folders->GetOutboxFolderID())
            m_panes->RunListOperation(EList::SelectNone);
    }
    // A refused start means a run began meanwhile or the part is not set up; the command states
    // already say so, and the running one reports through the status pane.
    switch (action) {
    case kConnectCheckMail:
        (void)comm->SendAndReceiveNow(true);
        break;
    case kConnectSend:
        (void)comm->SendNow();
        break;
    case kConnectReceive:
        (void)comm->ReceiveNow(false, true);
        break;
    // The normal case when a connect status arrives and no request was waiting.
    case kNoConnectAction:
        break;
    }
}

// Handles the host's connect status and sets result to 0; for other messages result is left
// untouched and false passes them on.
bool CMailboxCommands::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t,
                                       std::intptr_t& result)
{
    if (msg != WM_HX_CONNECT_STATUS())
        return false;
    OnConnectStatus(wParam);
    result = 0;
    return true;
}

// With a send waiting, a status of 0 changes nothing, the next nonzero one starts the send, and a
// further one finds kNoConnectAction and starts nothing.
void CMailboxCommands::OnConnectStatus(std::uintptr_t connected)
{
    // Not connected: the request stays, for the host's next answer.
    if (connected == 0)
        return;
    // Recorded before the transfer starts, and also when no action is waiting.
    if (CMailCommunicator* comm = GetMailCommunicator())
        comm->SetConnectedState(true);
    const EConnectAction action = static_cast<EConnectAction>(m_pending);
    // Cleared before the run, so that another status arriving during it cannot start the same
    // action twice.
    m_pending = kNoConnectAction;
    RunTransferNow(action);
}

// ---- Compact Folders ---------------------------------------------------------------------------

void CMailboxCommands::CompactFolders()
{
    CMailCommunicator* comm = GetMailCommunicator();
    if (!comm)
        return;
    // Communication is blocked first, so no transfer can begin while the questions and the dialog
    // are open. Once this has succeeded, each way out of the method must call EnableCommunication,
    // or mail would stay blocked.
    if (!comm->DisableCommunication()) {
        MailMessageBox(m_frame, kCompactWhileCommunicating, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CMailMessageFrameMgr& windows = GetMessageFrameMgr();
    if (windows.HasOpenFrames()) {
        // The windows are closed only after a Yes. Both a No and a window that stays open end the
        // command before any folder is touched.
        if ((MailMessageBox(m_frame, kCloseWindowsToCompact, MB_YESNO | MB_ICONQUESTION) & 0xFF) != IDYES ||
            !windows.CloseAllFrames()) {
            comm->EnableCommunication();
            return;
        }
    }
    {
        // The inner block destroys the dialog before the list is filled again.
        CCompactProgressDlg dlg(m_frame);
        dlg.Run();
    }
    // Shows the tree's current folder in the list anew, so the list does not go on with what it
    // read before compacting. With no folder selected this is skipped.
    const FolderID folder = m_panes->GetTreeFolderID();
    if (folder != INVALID_FOLDER_ID)
        m_panes->ShowFolderInList(folder);
    comm->EnableCommunication();
}

// ---- Save As -----------------------------------------------------------------------------------

void CMailboxCommands::SaveAs()
{
    FolderID folder = INVALID_FOLDER_ID;
    MessageID message = INVALID_MESSAGE_ID;
    // IsEnabled has required a single selected message, but the panes may still be unable to name
    // it; then no file dialog appears.
    if (!m_panes->GetSelectedMessage(folder, message))
        return;
    const QString path = ChooseMessageTextFile(m_frame);
    // An empty path means that no file was chosen, and nothing is written.
    if (!path.isEmpty())
        WriteMessageTextFile(m_frame, folder, message, path);
}

// ---- Find Next in the host's menu --------------------------------------------------------------

void CMailboxCommands::OnSubWindowActivated(QMdiSubWindow* sub)
{
    // A null sub-window, which Qt sends when none is active any more, counts as deactivation, just
    // as another frame's window does.
    OnActivateFrame(sub && sub == m_frame->GetMdiSubWindow());
}

// Uses the main window's menu, or the frame's own menu bar when there is no main window. The menu
// is found by its title from the string table, so title and menu text must agree.
QMenu* CMailboxCommands::HostEditMenu() const
{
    CSuiteApp* app = CSuiteApp::Instance();
    CBaseMDIFrameWnd* main = app ? app->GetMainWnd() : nullptr;
    QMenuBar* bar = main ? main->GetMainMenu() : m_frame->menuBar();
    return CVMenu::FindSubMenu(bar, CStringTable::Load(kHostEditMenuTitle));
}

// Adds the entry on activation and deletes it on deactivation, so that F3 belongs to the active
// mailbox window alone. Repeated calls with the same value change nothing further.
void CMailboxCommands::OnActivateFrame(bool active)
{
    if (!active) {
        // Deleting the entry takes it out of the menu.
        delete m_findNext.data();
        // m_findNext becomes null by itself when the entry is deleted, so the next activation
        // creates a new one.
        return;
    }
    if (m_findNext)
        return;
    QMenu* menu = HostEditMenu();
    const int findPos = menu ? CVMenu::FindMenuItemPos(menu, QString(), kFind) : -1;
    // The entry is placed relative to Find; without that menu or that item none is added.
    if (findPos < 0)
        return;
    auto* entry = new QAction(CStringTable::Load(kFindNextText), this);
    entry->setData(kFindNext);
    entry->setShortcut(QKeySequence(Qt::Key_F3));
    // The string can hold several parts separated by line breaks; the status bar gets the first.
    entry->setStatusTip(CStringTable::Load(kFindNext).section(QLatin1Char('\n'), 0, 0));
    const QList<QAction*> entries = menu->actions();
    // Goes directly below Find. With Find at position 1 of 4, it is inserted before the entry at
    // 2; with Find last, the null makes insertAction append it.
    menu->insertAction(findPos + 1 < entries.size() ? entries[findPos + 1] : nullptr, entry);
    // Goes through OnCommand, so the rule is checked again even if the entry's state is out of
    // date.
    connect(entry, &QAction::triggered, this, [this] { OnCommand(kFindNext); });
    // The host updates its own entries as the menu opens; this one follows the list's state.
    connect(menu, &QMenu::aboutToShow, entry, [this] { UpdateFindNext(); });
    // Must be set before UpdateFindNext, which does nothing while it is null. The call gives the
    // entry its state at once, without waiting for the menu to open.
    m_findNext = entry;
    UpdateFindNext();
}

void CMailboxCommands::UpdateFindNext()
{
    if (m_findNext)
        m_findNext->setEnabled(IsEnabled(kFindNext));
}
