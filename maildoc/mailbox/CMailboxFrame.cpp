/*
 * Runs the mailbox window: it builds the folder tree, message list and preview, and turns the
 * messages they send into previews, counts, status-bar updates and engine operations. Create must
 * succeed before ShowInHost places and shows the window. Engine operations begin with a wait
 * cursor and end in OnEngineMessage, which may also select the row remembered at the start. The
 * ids of the previewed message are shared state: they say which message is open in the engine and
 * which one the mark-as-read timer acts on. Closing goes through AskToClose, PrepareToClose and
 * OnDestroy, which may each be reached by several roads and so guard against repeated work.
 */
#include "maildoc/mailbox/CMailboxFrame.h"

#include "config/CMail.h"
#include "maildoc/base/CMailDocTemplate.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/folders/FolderTreeMessages.h"
#include "maildoc/mailbox/CMailboxCommands.h"
#include "maildoc/mailbox/CMailboxDoc.h"
#include "maildoc/mailbox/CMailboxStatusBar.h"
#include "maildoc/mailbox/CMailboxToolBar.h"
#include "maildoc/mailbox/MailboxCommandPanes.h"
#include "maildoc/mailbox/MailboxWindow.h"
#include "maildoc/messagelist/MessageListMessages.h"
#include "maileng/CMailCommunicator.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "suite/CBaseMDIFrameWnd.h"
#include "suite/CProfileReg.h"
#include "suite/CSuiteApp.h"
#include "suite/VMessageBox.h"
#include "suite/VTips.h"
#include "suite/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <algorithm>

namespace {
// Names of the stored settings: WriteSizes writes them, and GenerateDefaultWindowPos, Create and
// ShowInHost read them back. If one is renamed, values stored earlier are no longer found and the
// defaults apply.
const QString kSection = QStringLiteral("MailDoc");
const QString kWidthKey = QStringLiteral("MbxFrame_Width");
const QString kHeightKey = QStringLiteral("MbxFrame_Height");
const QString kMaximizedKey = QStringLiteral("MbxFrame_Maximized");
const QString kPaneSizesKey = QStringLiteral("MbxFrame_PaneSizes");

// The margins kept free at the right and bottom of the MDI area when its windows are tabs.
constexpr int kTabbedMarginX = 15;
constexpr int kTabbedMarginY = 25;
// The gap kept on all four sides of a placed window; it is also the window's left and top
// position.
constexpr int kEdge = 5;

CProfileReg settings()
{
    // The profile name is asked for on each call and not kept, so a read or write goes to the
    // profile that is the default at that moment.
    return CProfileReg(CProfileReg::GetDefaultProfileName());
}

// Null when there is no application object or no main window yet; callers then do without a stored
// position and without sub-window borders.
QMdiArea* hostMdiArea()
{
    CSuiteApp* app = CSuiteApp::Instance();
    CBaseMDIFrameWnd* main = app ? app->GetMainWnd() : nullptr;
    return main ? main->GetMdiArea() : nullptr;
}

// What an MDI sub-window adds around its widget: borders and the caption.
QSize subWindowDecoration()
{
    QStyle* style = QApplication::style();
    QStyleOptionTitleBar option;
    option.titleBarFlags = Qt::SubWindow;
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr);
    const int caption = style->pixelMetric(QStyle::PM_TitleBarHeight, &option);
    // The border counts twice across, but only once in height, because the caption takes the place
    // of the top one. With a border of 4 and a caption of 30 this gives 8 by 34.
    return QSize(2 * border, caption + border);
}
} // namespace

// The three lambdas go to the base before m_factories is initialised, so they must not run until
// construction is over. Each stores the pane's interface together with its widget; a missing
// factory or a null pane gives a null widget.
CMailboxFrame::CMailboxFrame(CBaseDocument* doc, const TMailboxPaneFactories& panes, QWidget* parent)
    : CMDI3WaySplitWnd(
          doc,
          [this](CBaseDocument* d, QWidget* p) -> QWidget* {
              m_tree = m_factories.tree ? m_factories.tree(d, p) : nullptr;
              m_treeWidget = m_tree ? m_tree->GetWidget() : nullptr;
              return m_treeWidget;
          },
          [this](CBaseDocument* d, QWidget* p) -> QWidget* {
              m_list = m_factories.list ? m_factories.list(d, p) : nullptr;
              m_listWidget = m_list ? m_list->GetWidget() : nullptr;
              return m_listWidget;
          },
          [this](CBaseDocument* d, QWidget* p) -> QWidget* {
              m_preview = m_factories.preview ? m_factories.preview(d, p) : nullptr;
              m_previewWidget = m_preview ? m_preview->GetWidget() : nullptr;
              return m_previewWidget;
          },
          parent),
      m_factories(panes), m_markAsReadTimer(new QTimer(this)), m_progressTimer(new QTimer(this)),
      m_countTimer(new QTimer(this))
{
    SetHelpFileName(QStringLiteral("MAILBOX.HLP"));
    setObjectName(QStringLiteral("MailboxFrame"));
    m_markAsReadTimer->setObjectName(QString::number(kMarkAsReadTimer));
    // Single shot, because one preview marks its message at most once; the other two timers repeat
    // until stopped.
    m_markAsReadTimer->setSingleShot(true);
    m_progressTimer->setObjectName(QString::number(kProgressTimer));
    m_progressTimer->setInterval(kProgressPeriodMs);
    m_countTimer->setObjectName(QString::number(kCountTimer));
    m_countTimer->setInterval(kCountPeriodMs);
    connect(m_markAsReadTimer, &QTimer::timeout, this, &CMailboxFrame::OnMarkAsReadTimer);
    connect(m_progressTimer, &QTimer::timeout, this, &CMailboxFrame::OnProgressTimer);
    connect(m_countTimer, &QTimer::timeout, this, &CMailboxFrame::RefreshCounts);
}

CMailboxFrame::~CMailboxFrame()
{
    // Does nothing if the close road already ran it; otherwise the sizes are written here.
    OnDestroy();
    // A window that goes without the close road (its host window went first) still must not leave
    // a message open in the engine.
    ClosePreviewedMessage();
    // PrepareToClose clears this flag, so the window is not unregistered a second time after a
    // normal close.
    if (m_registeredWithCommunicator)
        if (CMailCommunicator* comm = GetMailCommunicator())
            (void)comm->UnregisterNotificationWnd(this); // false: not registered, nothing to undo
    // Operations whose completion will no longer reach this frame still hold a wait cursor each.
    // They are given back here, or the application would keep showing the wait cursor.
    while (m_waitCursors > 0)
        EndWait();
}

// ---- Creation ----------------------------------------------------------------------------------

QRect CMailboxFrame::ClampWindowRect(const QSize& stored, const QSize& area, bool tabbed)
{
    const int mx = tabbed ? kTabbedMarginX : 0;
    const int my = tabbed ? kTabbedMarginY : 0;
    // Shrinks a stored size to fit the area and leaves a smaller one as it is. For 800 by 600 in
    // an area of 700 by 500, right is min(805, 695) = 695 and bottom min(605, 495) = 495, so the
    // window becomes 690 by 490. With tabs the margins make it 675 by 465.
    const int right = std::min(kEdge + stored.width(), area.width() - kEdge - mx);
    const int bottom = std::min(kEdge + stored.height(), area.height() - kEdge - my);
    // An area too small for any window still gives a real rectangle; the frame's least size takes
    // over from there.
    return QRect(kEdge, kEdge, std::max(1, right - kEdge), std::max(1, bottom - kEdge));
}

// A size that was never stored reads as 0 and gives no rectangle. Create then takes three quarters
// of the MDI area for its layout, and ShowInHost sets only a size, not a position.
std::optional<QRect> CMailboxFrame::GenerateDefaultWindowPos() const
{
    const CProfileReg reg = settings();
    const int width = reg.GetProfileInt(kSection, kWidthKey, 0);
    const int height = reg.GetProfileInt(kSection, kHeightKey, 0);
    QMdiArea* area = hostMdiArea();
    // A negative size can only come from a damaged setting: treated as none.
    if (width <= 0 || height <= 0 || !area)
        return std::nullopt;
    return ClampWindowRect(QSize(width, height), area->viewport()->size(),
                           area->viewMode() == QMdiArea::TabbedView);
}

// The order of the steps matters, as noted below. False means the panes could not be created;
// m_created is then still false, so deleting the frame does not overwrite the stored sizes.
bool CMailboxFrame::Create()
{
    m_firstRect = GenerateDefaultWindowPos();

    // The panes are laid out for the client area the window will have: the size it is given
    // (or three quarters of the MDI area) less the sub-window's caption and borders.
    QSize outer;
    if (m_firstRect)
        outer = m_firstRect->size();
    else if (QMdiArea* area = hostMdiArea())
        outer = area->viewport()->size() * 3 / 4;
    // Without a host there are no sub-window borders to take off. The lower bound of 1 by 1 keeps
    // the size valid when the decoration is larger than the window.
    if (outer.isValid() && !outer.isEmpty())
        resize((outer - (hostMdiArea() ? subWindowDecoration() : QSize())).expandedTo(QSize(1, 1)));

    m_statusBar = new CMailboxStatusBar(this);
    // Before the panes, so their client area is measured with the toolbar in place.
    m_mailboxToolBar = new CMailboxToolBar(this);

    const std::uint32_t paneSizes =
        static_cast<std::uint32_t>(settings().GetProfileInt(kSection, kPaneSizesKey, 0));
    // Undoes the packing in WriteSizes: the left pane's width is in the upper 16 bits, the upper
    // pane's height in the lower 16. A stored 13107500 (0x00C8012C) gives 200 and 300. Zero means
    // nothing was stored, and the base's own sizes stay. This has to come before CreatePanes,
    // which lays the panes out.
    if (paneSizes != 0)
        SetInitialSizes(static_cast<int>(paneSizes >> 16), static_cast<int>(paneSizes & 0xFFFF));
    if (!CreatePanes())
        return false;
    InitializePanes();
    // Before the window is shown, so its first activation inserts Find Next.
    m_commands = new CMailboxCommands(this, std::make_unique<CMailboxFramePanes>(this));

    // The result is kept so that only a registration that succeeded is undone later.
    if (CMailCommunicator* comm = GetMailCommunicator())
        m_registeredWithCommunicator = comm->RegisterNotificationWnd(this);
    // A transfer may already be running, so the line and its timer are brought up to date now
    // instead of at the next state message.
    RefreshCommunicationLine();
    m_countTimer->start();
    // Set last: from here on OnDestroy may store this window's sizes.
    m_created = true;
    return true;
}

void CMailboxFrame::InitializePanes()
{
    if (IMailboxTreePane* tree = GetFolderTreeView())
        tree->Initialize(this);
    if (IMailboxListPane* list = GetMessageListView())
        list->Initialize(this);
    if (IMailboxPreviewPane* preview = GetPreviewPane())
        preview->UseHTMLDisplay();
}

bool CMailboxFrame::ShowInHost(bool makeVisible)
{
    CSuiteApp* app = CSuiteApp::Instance();
    CBaseMDIFrameWnd* main = app ? app->GetMainWnd() : nullptr;
    // Maximized when the other windows are, or when it was closed maximized.
    const bool maximized =
        (main && main->IsChildrenMaximized()) || settings().GetProfileInt(kSection, kMaximizedKey, 0) != 0;
    // Placed before it is shown, so it appears where it belongs.
    if (!CMDI3WaySplitWnd::ShowInHost(false))
        return false;
    QMdiSubWindow* sub = GetMdiSubWindow();
    // m_firstRect is an outer rectangle and is used as it stands. Without one, the frame has the
    // client size set in Create, so the decoration taken off there is added back.
    if (sub && m_firstRect)
        sub->setGeometry(*m_firstRect);
    else if (sub)
        sub->resize(size() + subWindowDecoration());
    // The normal geometry is already set at this point, so a window shown maximized has a size to
    // be restored to.
    if (makeVisible) {
        QWidget* outer = GetOuterWindow();
        if (maximized)
            outer->showMaximized();
        else
            outer->show();
        // Becoming the active child is also what puts Find Next into the host's Edit menu.
        if (sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        // A note sits beside the window, so it is asked for once the window has its place.
        ShowVTips(this, QStringLiteral("VantoricMailBox"));
    }
    return true;
}

// ---- Panes -------------------------------------------------------------------------------------

IMailboxTreePane* CMailboxFrame::GetFolderTreeView() const
{
    // The interface is handed out only while the widget pointer is set, so callers need to test
    // just one pointer. The list and the preview follow the same rule.
    return m_treeWidget ? m_tree : nullptr;
}
IMailboxListPane* CMailboxFrame::GetMessageListView() const
{
    return m_listWidget ? m_list : nullptr;
}
IMailboxPreviewPane* CMailboxFrame::GetPreviewPane() const
{
    return m_previewWidget ? m_preview : nullptr;
}

void CMailboxFrame::LoadNewSettings()
{
    if (IMailboxListPane* list = GetMessageListView())
        list->Refresh();
    if (IMailboxPreviewPane* preview = GetPreviewPane())
        preview->Refresh();
    // Check and Send follow the accounts now, not at the next tick.
    UpdateCommandUI();
}

// ---- Previewing --------------------------------------------------------------------------------

void CMailboxFrame::PreviewMessage(const CMessageInfo* info)
{
    // Selecting the message already on show again changes nothing. A locked message, or one that
    // could not be opened, is not remembered, so selecting it again makes a new attempt.
    if (!info || (info->GetFolderID() == m_previewedFolder && info->GetMessageID() == m_previewedMessage))
        return;
    // Comes before all the early returns below, so the old message is closed and its mark-as-read
    // timer stopped even when the new one cannot be shown.
    ClosePreviewedMessage();
    if (info->GetHasAttachments())
        ShowVTips(this, QStringLiteral("Attachment"));
    IMailboxPreviewPane* preview = GetPreviewPane();
    CMessageMgr* messages = GetMessageMgr();
    if (!preview || !messages)
        return;
    const FolderID folder = info->GetFolderID();
    const MessageID message = info->GetMessageID();
    if (info->GetState() == MS_LOCKED) {
        // No header of the message shown before may stay above the notice.
        preview->ClearHeader();
        preview->UseHTMLDisplay();
        preview->ShowLockedNotice();
        return;
    }
    preview->SetHeader(info);
    std::string path;
    bool opened = false;
    {
        const CWaitCursor wait;
        opened = messages->OpenMessage(folder, message, path);
    }
    if (!opened) {
        preview->ShowEmpty();
        return;
    }
    // Remembered only after a successful open, so ClosePreviewedMessage closes exactly what was
    // opened here.
    m_previewedFolder = folder;
    m_previewedMessage = message;
    // The display is chosen before the file is shown in it; any body type other than 1 is shown as
    // plain text.
    if (messages->GetMessageBodyType(folder, message) == 1)
        preview->UseHTMLDisplay();
    else
        preview->UsePlainDisplay();
    preview->ShowFile(QString::fromStdString(path));
    if (info->GetUnread())
        StartMarkAsReadTimer();
}

void CMailboxFrame::ClosePreviewedMessage()
{
    // Stopped first, so a message the user has already left is not marked as read later.
    m_markAsReadTimer->stop();
    if (m_previewedFolder != INVALID_FOLDER_ID && m_previewedMessage != INVALID_MESSAGE_ID)
        if (CMessageMgr* messages = GetMessageMgr())
            // Closing only gives back the open copy; false means it was not open: nothing to undo.
            (void)messages->CloseMessage(m_previewedFolder, m_previewedMessage);
    // With the ids cleared, a second call closes nothing, and selecting the same message again
    // opens it afresh.
    m_previewedFolder = INVALID_FOLDER_ID;
    m_previewedMessage = INVALID_MESSAGE_ID;
}

void CMailboxFrame::StartMarkAsReadTimer()
{
    const CMail* mail = GetMailProfile();
    if (!mail || !mail->GetMarkAsRead())
        return;
    m_markAsReadTimer->stop();
    // The setting is in seconds and the timer in milliseconds: 5 becomes 5000. A setting of 0
    // marks the message as soon as the event loop runs again.
    m_markAsReadTimer->start(mail->GetMarkAsReadSeconds() * 1000);
}

void CMailboxFrame::OnMarkAsReadTimer()
{
    m_markAsReadTimer->stop();
    // Works from the remembered ids and not from the list's selection, so the message marked is
    // the one in the preview.
    if (m_previewedFolder != INVALID_FOLDER_ID && m_previewedMessage != INVALID_MESSAGE_ID)
        if (CMessageMgr* messages = GetMessageMgr())
            (void)messages->MarkMessage(m_previewedFolder, m_previewedMessage,
                                        false); // gone: nothing to mark
}

bool CMailboxFrame::IsMarkAsReadTimerRunning() const
{
    return m_markAsReadTimer->isActive();
}
bool CMailboxFrame::IsProgressTimerRunning() const
{
    return m_progressTimer->isActive();
}
bool CMailboxFrame::IsCountTimerRunning() const
{
    return m_countTimer->isActive();
}

// ---- Status bar --------------------------------------------------------------------------------

void CMailboxFrame::RefreshCounts()
{
    // The resize in Create can bring a resizeEvent here before the status bar exists.
    if (!m_statusBar)
        return;
    IMailboxListPane* list = GetMessageListView();
    m_statusBar->RefreshCounts(list ? list->GetFolderID() : INVALID_FOLDER_ID,
                               list ? list->GetSelectedCount() : 0);
}

void CMailboxFrame::RefreshCommunicationLine()
{
    if (!m_statusBar)
        return;
    switch (m_statusBar->RefreshCommunicationLine()) {
    case EProgressTimer::Start:
        // Starting a running QTimer begins its period anew. Since this is also reached from
        // resizing and state messages, frequent calls would keep pushing the next tick back.
        if (!m_progressTimer->isActive())
            m_progressTimer->start();
        break;
    case EProgressTimer::Stop:
        m_progressTimer->stop();
        break;
    case EProgressTimer::Keep:
        break;
    }
}

void CMailboxFrame::OnProgressTimer()
{
    // Refreshed before the check, so the last tick still draws the final state once the
    // communication has ended.
    RefreshCommunicationLine();
    CMailCommunicator* comm = GetMailCommunicator();
    if (!comm || !comm->IsCommunicating())
        m_progressTimer->stop();
}

// ---- Messages ----------------------------------------------------------------------------------

bool CMailboxFrame::IsFindNextInserted() const
{
    return m_commands && m_commands->IsFindNextInserted();
}

std::uint32_t CMailboxFrame::GetPendingConnectAction() const
{
    return m_commands ? m_commands->GetPendingConnectAction() : 0;
}

bool CMailboxFrame::OnCommand(std::uint32_t id)
{
    // The toolbar is asked first; an id it takes does not reach the commands.
    return (m_mailboxToolBar && m_mailboxToolBar->OnCommand(id)) || (m_commands && m_commands->OnCommand(id));
}

void CMailboxFrame::OnUpdateCmdUI(CCmdUI& ui)
{
    if (m_commands)
        m_commands->OnUpdateCmdUI(ui);
}

std::intptr_t CMailboxFrame::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    std::intptr_t handled = 0;
    // The commands see each message first; one they take is answered with the value they left in
    // handled, and neither the switch nor the base sees it.
    if (m_commands && m_commands->OnWindowMessage(msg, wParam, lParam, handled))
        return handled;
    switch (msg) {
    case WM_MBX_FOLDER_SELECTED:
        // The open message belongs to the folder being left, so it is closed before the list
        // changes folder.
        ClosePreviewedMessage();
        if (IMailboxListPane* list = GetMessageListView())
            list->ShowFolder(static_cast<FolderID>(lParam));
        RefreshCounts();
        return 0;
    case WM_MBX_UNREAD_CHANGED:
        // Only a change in the folder selected in the tree refreshes the counts at once; for
        // others the count timer does it.
        if (IMailboxTreePane* tree = GetFolderTreeView())
            if (tree->GetSelectedFolderID() == static_cast<FolderID>(lParam))
                RefreshCounts();
        return 0;
    case WM_MBX_FOLDERS_LOADED:
        return 0;
    case WM_MBX_MESSAGE_SELECTED:
        // lParam carries a pointer that must be valid during the call; null is ignored. The frame
        // itself keeps only the folder and message ids.
        PreviewMessage(reinterpret_cast<const CMessageInfo*>(lParam));
        return 0;
    case WM_MBX_NO_SELECTION:
        ClosePreviewedMessage();
        if (IMailboxPreviewPane* preview = GetPreviewPane()) {
            preview->ClearHeader();
            preview->ShowEmpty();
        }
        return 0;
    case WM_MBX_OPEN_SELECTION:
        if (IMailboxListPane* list = GetMessageListView())
            list->OpenSelected();
        return 0;
    case WM_MBX_MESSAGES_LOADED:
        OnMessagesLoaded();
        return 0;
    default:
        return CMDI3WaySplitWnd::OnWindowMessage(msg, wParam, lParam);
    }
}

void CMailboxFrame::OnMessagesLoaded()
{
    if (m_firstListLoadSeen)
        return;
    // Set before the conditions are tested: the automatic check gets one chance per window, and
    // later list loads do not try again.
    m_firstListLoadSeen = true;
    const CMail* mail = GetMailProfile();
    CMailCommunicator* comm = GetMailCommunicator();
    // An automatic check: when it cannot start now, the next one will.
    if (mail && comm && mail->GetClient() == 0 && !comm->IsCommunicating())
        (void)comm->ReceiveNow(false, false);
}

std::intptr_t CMailboxFrame::OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t)
{
    switch (msg) {
    // The operations below name this frame as receiver. These completions are handled alike,
    // whichever operation ended, and each gives back one wait cursor.
    case WM_ME_MOVE_MESSAGES_DONE:
    case WM_ME_COPY_MESSAGES_DONE:
    case WM_ME_DELETE_MESSAGES_DONE:
    case WM_ME_JUNK_MESSAGES_DONE:
    case WM_ME_MARK_MESSAGES_DONE:
        OnOperationDone();
        break;
    case WM_ME_COMMUNICATION_STATE:
        UpdateCommandUI();
        RefreshCommunicationLine();
        break;
    default:
        break;
    }
    return 0;
}

void CMailboxFrame::OnOperationDone()
{
    // 0xFFFFFFFF means no row is to be selected; a rowAfter of -1 turns into the same value in the
    // cast. The row is cleared before SelectOnly, so a later completion does not select it again.
    if (m_selectAfterOperation != 0xFFFFFFFFu) {
        const int row = static_cast<int>(m_selectAfterOperation);
        m_selectAfterOperation = 0xFFFFFFFFu;
        if (IMailboxListPane* list = GetMessageListView())
            list->SelectOnly(row);
    }
    EndWait();
}

// ---- Operations for the panes ------------------------------------------------------------------

void CMailboxFrame::BeginWait()
{
    CWaitCursor::Begin();
    // Counted per frame, so EndWait cannot end a cursor another part of the program began, and the
    // destructor knows how many are left.
    ++m_waitCursors;
}

void CMailboxFrame::EndWait()
{
    // A completion without a matching BeginWait ends here and leaves the application's cursor
    // alone.
    if (m_waitCursors <= 0)
        return;
    --m_waitCursors;
    CWaitCursor::End();
}

void CMailboxFrame::OnEmptyTrash()
{
    CMessageMgr* messages = GetMessageMgr();
    if (!messages)
        return;
    BeginWait();
    if (!messages->EmptyTrash(this))
        EndWait(); // nothing started: no completion will come
}

void CMailboxFrame::JunkMessages(FolderID folder, const std::vector<MessageID>& ids, int rowAfter)
{
    CMessageMgr* messages = GetMessageMgr();
    if (!messages)
        return;
    BeginWait();
    // The row is remembered only when the operation started; the completion then selects it and
    // ends the wait. On failure the wait ends here. Deleting and moving work the same way.
    if (messages->JunkMultipleMessages(folder, ids, this))
        m_selectAfterOperation = static_cast<std::uint32_t>(rowAfter);
    else
        EndWait();
}

void CMailboxFrame::MarkMessages(FolderID folder, const std::vector<MessageID>& ids, bool unread)
{
    CMessageMgr* messages = GetMessageMgr();
    if (!messages)
        return;
    BeginWait();
    // Marking leaves the messages in the list, so no row is remembered for afterwards.
    if (!messages->MarkMultipleMessages(folder, ids, unread, this))
        EndWait();
}

void CMailboxFrame::DeleteMessages(FolderID folder, const std::vector<MessageID>& ids, int rowAfter)
{
    CMessageMgr* messages = GetMessageMgr();
    if (!messages)
        return;
    BeginWait();
    if (messages->DeleteMultipleMessages(folder, ids, this))
        m_selectAfterOperation = static_cast<std::uint32_t>(rowAfter);
    else
        EndWait();
}

void CMailboxFrame::MoveMessages(FolderID folder, const std::vector<MessageID>& ids, FolderID target,
                                 int rowAfter)
{
    CMessageMgr* messages = GetMessageMgr();
    if (!messages)
        return;
    BeginWait();
    if (messages->MoveMultipleMessages(folder, ids, target, this))
        m_selectAfterOperation = static_cast<std::uint32_t>(rowAfter);
    else
        EndWait();
}

void CMailboxFrame::CopyMessages(FolderID folder, const std::vector<MessageID>& ids, FolderID target)
{
    CMessageMgr* messages = GetMessageMgr();
    if (!messages)
        return;
    BeginWait();
    // The source folder keeps its messages, so as with marking there is no row to select.
    if (!messages->CopyMultipleMessages(folder, ids, target, this))
        EndWait();
}

// ---- Closing -----------------------------------------------------------------------------------

bool CMailboxFrame::AskToClose()
{
    // An answer already given counts as agreement, whichever it was, so asking again before the
    // window closes does not repeat the question. PrepareToClose uses the answer up.
    if (m_alreadyPrepared || m_closeAnswer)
        return true;
    const CMail* mail = GetMailProfile();
    CMessageMgr* messages = GetMessageMgr();
    bool emptyTrash = false;
    if (mail && messages && mail->GetEmptyTrash() && !messages->TrashIsEmpty()) {
        const int answer = MailMessageBox(this, 7734, MB_YESNOCANCEL | MB_ICONQUESTION) & 0xFF;
        // Cancelling stores no answer, so the next attempt to close asks again.
        if (answer != IDYES && answer != IDNO)
            return false;
        emptyTrash = answer == IDYES;
    }
    m_closeAnswer = emptyTrash;
    return true;
}

bool CMailboxFrame::PrepareToClose()
{
    if (m_alreadyPrepared)
        return true;
    if (!AskToClose())
        return false;
    // After AskToClose returned true with m_alreadyPrepared unset, an answer is certain to be
    // there. It is taken out at once, so it serves this one close.
    const bool emptyTrash = *m_closeAnswer;
    m_closeAnswer.reset();
    const CMail* mail = GetMailProfile();
    CMessageMgr* messages = GetMessageMgr();
    // Closed before the Trash is emptied and the Inbox cleaned, since the message on show may be
    // among those affected.
    ClosePreviewedMessage();
    if (CMailCommunicator* comm = GetMailCommunicator(); comm && m_registeredWithCommunicator)
        (void)comm->UnregisterNotificationWnd(this); // false: not registered, nothing to undo
    // Cleared even when there is no communicator any more, so the destructor does not try again.
    m_registeredWithCommunicator = false;
    // Queued on the engine's worker; the cleaning below is ordered after it by the engine, so the
    // old read mail ends in the emptied Trash.
    if (emptyTrash)
        OnEmptyTrash();
    // Housekeeping on the way out: what could not be moved stays in the Inbox for the next close.
    if (mail && messages && mail->GetRemoveReadMail())
        (void)messages->CleanInbox(mail->GetRemoveReadMailDays());
    return true;
}

void CMailboxFrame::CloseWithoutQuestions()
{
    // Stands in for a "no" to the Trash question, so AskToClose shows no box and the Trash is left
    // alone. An answer the user has already given is kept.
    if (!m_alreadyPrepared && !m_closeAnswer)
        m_closeAnswer = false;
    PrepareToClose();
    // The document's close calls PrepareToClose once more after this; with the flag set it returns
    // true at once and the work is not repeated.
    m_alreadyPrepared = true;
}

void CMailboxFrame::ClosePrepared()
{
    // Set before CloseFrame, so a further PrepareToClose on the way out neither asks nor cleans
    // again.
    m_alreadyPrepared = true;
    CloseFrame();
}

bool CMailboxFrame::CanCloseFrame()
{
    return PrepareToClose();
}

void CMailboxFrame::closeEvent(QCloseEvent* e)
{
    CMDI3WaySplitWnd::closeEvent(e);
    // The window is gone for the user now; what it leaves behind is written while it is whole
    // (it is deleted later, maybe after the profile changed).
    if (e->isAccepted())
        OnDestroy();
}

void CMailboxFrame::resizeEvent(QResizeEvent* e)
{
    CMDI3WaySplitWnd::resizeEvent(e);
    if (m_statusBar)
        m_statusBar->Relayout();
    RefreshCounts();
    RefreshCommunicationLine();
}

void CMailboxFrame::OnDestroy()
{
    if (m_destroyed)
        return;
    // Reached from the document's close, from closeEvent and from the destructor; the first call
    // does the work while the outer window is still there to be measured. A minimized window
    // stores nothing, as its size is not one to return to.
    m_destroyed = true;
    m_countTimer->stop();
    EndVTips(this);
    // A frame that never came to be has no sizes worth keeping.
    if (m_created && !IsIconic())
        WriteSizes();
}

void CMailboxFrame::WriteSizes() const
{
    CProfileReg reg = settings();
    const QWidget* window = GetOuterWindow();
    reg.WriteProfileInt(kSection, kMaximizedKey, window->isMaximized() ? 1 : 0);
    // A maximized window's size is the MDI area's; the size kept is the one it is restored to.
    if (!window->isMaximized()) {
        // The outer window's size, the same kind of size ClampWindowRect later fits into the MDI
        // area.
        const QRect outer = window->geometry();
        reg.WriteProfileInt(kSection, kWidthKey, outer.width());
        reg.WriteProfileInt(kSection, kHeightKey, outer.height());
    }
    // Two sizes in one setting: 200 wide and 300 high become 200 * 65536 + 300 = 13107500. The
    // mask keeps the height from spilling into the width's bits.
    const std::uint32_t panes = (static_cast<std::uint32_t>(GetLeftPaneWidth()) << 16) |
                                (static_cast<std::uint32_t>(GetUpperPaneHeight()) & 0xFFFFu);
    reg.WriteProfileInt(kSection, kPaneSizesKey, static_cast<int>(panes));
}

// ---- Template ----------------------------------------------------------------------------------

void RegisterMailboxWindow()
{
    MailDocFactories::Register(
        600, [] { return new CMailboxDoc; },
        [](CBaseDocument* doc) -> CBaseMDIChildWnd* {
            // The pane factories are looked up when a frame is made, not at registration. A frame
            // is made in two steps because only Create can report failure; a half-made one is
            // deleted here and the caller gets null.
            auto* frame = new CMailboxFrame(doc, MailboxPanes::Current());
            if (!frame->Create()) {
                delete frame;
                return nullptr;
            }
            return frame;
        });
}
