/*
 * Hosts the message list with its no-account notice and turns keys, menu commands and double
 * clicks into operations on the selected messages. Commands arrive through OnWindowMessage or the
 * context menu and meet in OnCommand. An operation takes ids or copies out of the selected rows,
 * asks its questions, and passes the result to the operation handler, the message manager or the
 * window services. Selection signals keep a count of selected messages per state, from which the
 * menu decides what to grey. The current folder, those counts and the folder picking mode are the
 * state the methods share.
 */
#include "maildoc/messagelist/CMessageListView.h"

#include "config/CMail.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/comm/AccountSetup.h"
#include "maildoc/display/CTempFileCreator.h"
#include "maildoc/messagelist/CMessageListModel.h"
#include "maildoc/messagelist/CMessageListViewOperationHandler.h"
#include "maildoc/messagelist/CMessageListViewServices.h"
#include "maildoc/messagelist/CNoAccountNotice.h"
#include "maildoc/messagelist/MessageListMessages.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "suite/CStringTable.h"
#include "suite/PopupMenu.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"
#include "suite/WaitCursor.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {
constexpr std::uint32_t kCaptionHost = 53028;
constexpr std::uint32_t kOpenManyText = 7580, kReplyManyText = 7581, kForwardManyText = 7656,
                        kPrintManyText = 7691, kJunkText = 7666, kJunkOwnText = 7730, kTrashText = 7579,
                        kOpenJunkText = 7739, kOpenDeleteText = 7740, kOpenMoveText = 7741,
                        kMoveCaption = 7576, kMovePrompt = 7575, kCopyCaption = 7578, kCopyPrompt = 7577;

// Only Yes counts; every other result reads as a refusal.
bool askYes(QWidget* parent, std::uint32_t textId)
{
    return MailMessageBox(parent, textId, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// True only when To, Cc and Bcc are all empty. OpenSelected passes this along when it opens a
// draft.
bool noRecipients(const CMessageInfo& info)
{
    return !info.GetRecipientCount(RL_TO) && !info.GetRecipientCount(RL_CC) &&
           !info.GetRecipientCount(RL_BCC);
}

QString appTitle()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? CStringTable::Load(kCaptionHost) : name;
}
} // namespace

CMessageListView::CMessageListView(CBaseDocument* doc, QWidget* parent)
    : CBaseView(doc, parent), m_list(new CMessageListCtrl(this)), m_noAccount(new CNoAccountNotice(m_list))
{
    m_printer.Create(this);
    setObjectName(QStringLiteral("MessageListView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    // Focus given to this view goes on to the list, which handles the keys.
    setFocusProxy(m_list);
    m_list->SetStateChangeListener(this);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CMessageListView::OnSelectionChanged);
    // Goes to the notified window just as the Enter key does, so both ways of opening take the
    // same path.
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { Notify(WM_MBX_OPEN_SELECTION); });
    // The notice goes with the first row and comes back with an emptied folder.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_list->GetModel(), signal, m_noAccount, &CNoAccountNotice::Update);
    // Connected apart from the two above: modelReset has no row arguments, so its member pointer
    // has another type and cannot join their list.
    connect(m_list->GetModel(), &QAbstractItemModel::modelReset, m_noAccount, &CNoAccountNotice::Update);
    // Saving the account reloads the settings, and the mailbox refreshes this view with them.
    connect(m_noAccount, &CNoAccountNotice::addAccountRequested, this,
            [this] { AccountSetup::AddAccount(window()); });
    // The model has sent no signal yet, so the notice gets its first state here.
    m_noAccount->Update();
}

void CMessageListView::RefreshAccountNotice()
{
    m_noAccount->Update();
}

CMessageListView::~CMessageListView()
{
    // The printer's windows go first, then the list, while this view can still hear what it says as it goes.
    m_printer.Destroy();
    // The list is a child widget, deleted by the QWidget base after this class's own members are
    // gone. From here on neither it nor its selection model may call back into the view.
    m_list->SetStateChangeListener(nullptr);
    disconnect(m_list->selectionModel(), nullptr, this, nullptr);
}

void CMessageListView::SetServices(CMessageListViewServices* services)
{
    m_services = services;
}

// Falls back to the default services while none are set, and again after SetServices(nullptr).
CMessageListViewServices& CMessageListView::Services() const
{
    return m_services ? *m_services : CMessageListViewServices::Default();
}

void CMessageListView::Notify(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (m_notify)
        SendWindowMessage(m_notify.data(), msg, wParam, lParam);
}

// ---- selection ----

int CMessageListView::GetSelectedCount() const
{
    return m_list->GetSelectedCount();
}

// Reads the running count, so asking costs the same for one selected row as for a whole folder. A
// state beyond the table gives 0.
int CMessageListView::GetSelectedCountInState(std::uint32_t state) const
{
    return state < m_counts.size() ? m_counts[state] : 0;
}

// Adds delta to the state count of every row in the ranges: +1 for newly selected rows, -1 for
// deselected ones. Rows whose state lies beyond the table are left out.
void CMessageListView::CountRows(const QItemSelection& sel, int delta)
{
    // Whole-row ranges; a row listed twice (overlapping ranges) counts once.
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& r : sel)
        ranges.emplace_back(r.top(), r.bottom());
    // Sorted by first row, so that one number, the last row counted, is enough to recognise an
    // overlap.
    std::sort(ranges.begin(), ranges.end());
    int last = -1;
    for (const auto& [top, bottom] : ranges) {
        // With ranges 2-5 and 4-7 the first leaves last at 5, so the second starts at 6 and six
        // rows are counted. A range inside an earlier one runs no step at all.
        for (int row = std::max(top, last + 1); row <= bottom; ++row) {
            // From what the list keeps of every row: a selection of a whole large folder reads nothing.
            const std::uint32_t state = m_list->GetStateAt(row);
            if (row < m_list->GetItemCount() && state < m_counts.size())
                m_counts[state] += delta;
            last = row;
        }
    }
}

void CMessageListView::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Deselected rows are still in the model here, also when they are being removed.
    CountRows(deselected, -1);
    CountRows(selected, +1);
    // Tells the notified window of an emptied selection, or of a single message newly picked.
    // Going from two rows to one by deselecting has an empty selected part and sends nothing, and
    // neither does a selection of several rows.
    const int count = m_list->GetSelectedCount();
    if (count == 0) {
        Notify(WM_MBX_NO_SELECTION);
    } else if (!selected.isEmpty() && count == 1) {
        const int row = m_list->FirstSelectedRow();
        Notify(WM_MBX_MESSAGE_SELECTED, 0, reinterpret_cast<std::intptr_t>(m_list->GetMessageInfo(row)));
    }
}

// Moves a selected row from one state count to the other, as a state change sends no selection
// signal. Without this, a draft that became waiting would later be subtracted from the waiting
// count it was never added to, and the draft count would stay one too high.
void CMessageListView::OnMessageStateChanged(int row, std::uint32_t oldState, std::uint32_t newState)
{
    if (!m_list->selectionModel()->isRowSelected(row, QModelIndex()))
        return;
    if (oldState < m_counts.size())
        --m_counts[oldState];
    if (newState < m_counts.size())
        ++m_counts[newState];
}

void CMessageListView::SelectOnly(int row)
{
    // A row past the end becomes the last one: with 10 rows left, row 10 selects row 9. This
    // matters when the rows at the bottom have just been removed. For an empty list the number
    // goes through unchanged.
    const int n = m_list->GetItemCount();
    if (n && row >= n)
        row = n - 1;
    m_list->SelectOnly(row);
}

void CMessageListView::SetListFocus()
{
    m_list->setFocus(Qt::OtherFocusReason);
}

// ---- messages ----

std::intptr_t CMessageListView::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam,
                                                std::intptr_t lParam)
{
    // Returns 1 for a message dealt with here and 0 for one it does not know. Delete is carried
    // out by this view, while Enter is passed on as a request to open the selection.
    switch (msg) {
    case WM_MBX_LIST_ENTER_KEY:
        Notify(WM_MBX_OPEN_SELECTION);
        return 1;
    case WM_MBX_LIST_DELETE_KEY:
        DeleteSelected();
        return 1;
    case WM_MBX_LIST_EMPTY:
        Notify(WM_MBX_NO_SELECTION);
        return 1;
    case WM_MBX_MESSAGES_LOADED:
        // Passed on with its parameters untouched.
        Notify(WM_MBX_MESSAGES_LOADED, wParam, lParam);
        return 1;
    case WM_MBX_LIST_DEBUG_KEY:
        RunImportHook();
        return 1;
    case WM_COMMAND:
        OnCommand(static_cast<std::uint32_t>(wParam));
        return 1;
    default:
        return 0;
    }
}

// Menu actions and WM_COMMAND both end here, so a command does the same from either side. Unknown
// ids are ignored.
void CMessageListView::OnCommand(std::uint32_t id)
{
    using namespace MessageListCmd;
    switch (id) {
    case kRead:
        OpenSelected();
        break;
    case kPrint:
        PrintSelected();
        break;
    case kReply:
        ReplyToSelected(false);
        break;
    case kReplyAll:
        ReplyToSelected(true);
        break;
    case kForward:
        ForwardSelected();
        break;
    case kJunk:
        JunkSelected();
        break;
    case kMarkRead:
        MarkSelected(false);
        break;
    case kMarkUnread:
        MarkSelected(true);
        break;
    case kCopyTo:
        CopySelected();
        break;
    case kMoveTo:
        MoveSelected();
        break;
    case kDelete:
        DeleteSelected();
        break;
    case kViewSource:
        ViewSourceOfSelected();
        break;
    default:
        break;
    }
}

// ---- context menu ----

std::unique_ptr<QMenu> CMessageListView::CreateContextMenu()
{
    // Without an operation handler there is no menu; contextMenuEvent checks the same thing before
    // it asks for one.
    if (!m_handler)
        return nullptr;
    using namespace MessageListCmd;
    // One locked message in the selection is enough to grey every command that depends on this,
    // even if all the others are ordinary.
    const bool locked = m_counts[MS_LOCKED] > 0;
    // Stricter than locked: a draft or waiting message also rules out replying and junking, but
    // not forwarding, printing, moving or deleting.
    const bool notOrdinary = m_counts[MS_DRAFT] + m_counts[MS_WAITING] + m_counts[MS_LOCKED] > 0;
    const bool canJunk = GetMessageMgr() && GetMessageMgr()->CanJunkMessagesInFolder(m_folder);
    std::unique_ptr<QMenu> menu = PopupMenu::Make();
    auto add = [&](std::uint32_t cmd, std::uint32_t text, bool grayed) {
        QAction* a = menu->addAction(CStringTable::Load(text));
        a->setData(cmd);
        a->setEnabled(!grayed);
        // Takes cmd by value, because the action fires long after this call of add has returned.
        connect(a, &QAction::triggered, this, [this, cmd] { OnCommand(cmd); });
    };
    add(kRead, 7526, locked);
    add(kPrint, 7527, locked);
    menu->addSeparator();
    add(kReply, 7528, notOrdinary);
    add(kReplyAll, 7529, notOrdinary);
    add(kForward, 7530, locked);
    add(kJunk, 7531, !canJunk || notOrdinary);
    menu->addSeparator();
    add(kMarkRead, 7532, locked);
    add(kMarkUnread, 7533, locked);
    menu->addSeparator();
    add(kCopyTo, 7534, locked);
    add(kMoveTo, 7535, locked);
    add(kDelete, 7536, locked);
    // Both tests are needed: exactly one message is selected, and that one is ordinary. Otherwise
    // the entry is absent, not greyed.
    if (GetSelectedCount() == 1 && m_counts[MS_ORDINARY] == 1) {
        menu->addSeparator();
        add(kViewSource, 7717, false);
    }
    return menu;
}

void CMessageListView::contextMenuEvent(QContextMenuEvent* e)
{
    // Accepted even if no menu follows, so the event does not travel on to the parent widget.
    e->accept();
    if (!m_handler)
        return;
    // The event's position is relative to this view, while indexAt expects viewport coordinates.
    // Below the last row there is no index and so no menu.
    const QPoint at = m_list->viewport()->mapFrom(this, e->pos());
    if (!m_list->indexAt(at).isValid())
        return;
    PopupMenu::Exec(CreateContextMenu(), e->globalPos(), this);
}

// ---- the already-open check and the row afterwards ----

CMessageListView::EOpenCheck CMessageListView::CheckAlreadyOpen(const CMessageInfo& info,
                                                                std::uint32_t textId)
{
    // Decides for one message. One that is not open proceeds without a question. Yes closes its
    // window and proceeds, but cancels if the window does not close; No leaves out just this
    // message; any other answer cancels the whole operation.
    CMessageListViewServices& services = Services();
    if (!services.IsMessageOpen(info.GetFolderID(), info.GetMessageID()))
        return EOpenCheck::Proceed;
    const QString subject = QString::fromUtf8(info.GetSubject().data(), qsizetype(info.GetSubject().size()));
    const QString text = CStringTable::Load(textId).replace(QLatin1String("%s"), subject);
    const int r = VMessageBox(this, text, CStringTable::Load(kCaptionHost), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (r == IDYES)
        return services.CloseMessageWindow(info.GetFolderID(), info.GetMessageID()) ? EOpenCheck::Proceed
                                                                                    : EOpenCheck::Cancel;
    return r == IDNO ? EOpenCheck::Skip : EOpenCheck::Cancel;
}

// Fills ids with the messages the operation may go on with. False comes only from a cancel and
// leaves ids empty; true can also come with empty ids, when each message was skipped, so callers
// test both.
bool CMessageListView::CollectUnopened(const std::vector<int>& rows, std::uint32_t textId,
                                       std::vector<MessageID>& ids)
{
    // Ids first: answering a question lets notifications in, which may take rows away. Only a
    // message open in a window needs its record (for the question's subject).
    std::vector<MessageID> rowIds;
    for (int row : rows)
        if (const MessageID id = m_list->GetMessageIDAt(row); id != INVALID_MESSAGE_ID)
            rowIds.push_back(id);
    CMessageListViewServices& services = Services();
    for (const MessageID id : rowIds) {
        if (!services.IsMessageOpen(m_folder, id)) {
            ids.push_back(id);
            continue;
        }
        std::unique_ptr<CMessageInfo> info =
            GetMessageMgr() ? GetMessageMgr()->GetMessageInfo(m_folder, id) : nullptr;
        // The message has left the store meanwhile. A bare record with its two ids still lets the
        // question be asked, only without a subject.
        if (!info) {
            info = std::make_unique<CMessageInfo>();
            info->SetFolderID(m_folder);
            info->SetMessageID(id);
        }
        switch (CheckAlreadyOpen(*info, textId)) {
        case EOpenCheck::Proceed:
            ids.push_back(id);
            break;
        case EOpenCheck::Skip:
            break;
        case EOpenCheck::Cancel:
            ids.clear();
            return false;
        }
    }
    return true;
}

// ---- operations ----

void CMessageListView::ShowFolder(FolderID folder)
{
    m_folder = folder;
    // The counts start over with the folder: when a model is reset, Qt clears the selection
    // without a selectionChanged that would count the old rows down.
    m_counts.fill(0);
    m_list->SetFolder(folder);
    // With no rows, no selection change may follow, so the notified window is told here that
    // nothing is selected.
    if (!m_list->GetItemCount())
        Notify(WM_MBX_NO_SELECTION);
}

void CMessageListView::OpenSelected()
{
    const std::vector<int> rows = m_list->SelectedRows();
    if (rows.size() > 1 && !askYes(this, kOpenManyText))
        return;
    // Copies, not pointers: a pointer from the list ends when its row goes or a few hundred other
    // rows are asked for, and both can happen before a long selection has been opened.
    std::vector<CMessageInfo> infos;
    for (int row : rows)
        if (const CMessageInfo* info = m_list->GetMessageInfo(row))
            infos.push_back(*info);
    CMessageListViewServices& services = Services();
    for (const CMessageInfo& info : infos) {
        // Locked messages are passed over silently, and the rest still open.
        if (info.GetState() == MS_LOCKED)
            continue;
        if (info.GetState() == MS_DRAFT) {
            // A draft goes to the compose side and is not marked read. If its window does not
            // open, the remaining messages are not tried.
            if (!services.OpenDraftWindow(info.GetFolderID(), info.GetMessageID(), false, noRecipients(info)))
                return;
            continue;
        }
        if (!services.OpenReadWindow(info))
            return;
        // Marked read only after its window has opened, so a message that failed to open stays
        // unread.
        if (info.GetUnread() && GetMessageMgr())
            (void)GetMessageMgr()->MarkMessage(info.GetFolderID(), info.GetMessageID(),
                                               false); // shown anyway
    }
}

void CMessageListView::ReplyToSelected(bool all)
{
    // DraftsFromSelection does the asking, marking and opening; the function passed in only
    // creates one draft and stores its id. The forward command below works the same way.
    DraftsFromSelection(
        kReplyManyText, false,
        [all](CMessageMgr& mgr, FolderID folder, MessageID message, FolderID drafts, MessageID& id) {
            return mgr.CreateEmptyReplyInFolder(folder, message, drafts, all, id);
        });
}

void CMessageListView::ForwardSelected()
{
    DraftsFromSelection(
        kForwardManyText, true,
        [](CMessageMgr& mgr, FolderID folder, MessageID message, FolderID drafts, MessageID& id) {
            return mgr.CreateEmptyForwardInFolder(folder, message, drafts, id);
        });
}

// Creates one draft per selected message in the drafts folder and opens each. The question is
// asked once, and only for more than one message. Without a message manager or folder tree nothing
// happens.
void CMessageListView::DraftsFromSelection(std::uint32_t askManyTextId, bool forward,
                                           const TCreateDraft& create)
{
    const std::vector<int> rows = m_list->SelectedRows();
    if (rows.size() > 1 && !askYes(this, askManyTextId))
        return;
    CMessageMgr* mgr = GetMessageMgr();
    CMailFolderTree* tree = GetMailFolderTree();
    if (!mgr || !tree)
        return;
    const FolderID drafts = tree->GetDraftsFolderID();
    // Ids are gathered before the first draft is made, since creating drafts, marking and opening
    // windows may change the list and with it the row numbers.
    std::vector<std::pair<FolderID, MessageID>> messages;
    for (int row : rows)
        if (const MessageID id = m_list->GetMessageIDAt(row); id != INVALID_MESSAGE_ID)
            messages.emplace_back(m_folder, id);
    for (const auto& [folder, message] : messages) {
        MessageID newId = INVALID_MESSAGE_ID;
        // A message whose draft cannot be created is left out, unmarked; the others go on.
        if (!create(*mgr, folder, message, drafts, newId))
            continue;
        (void)mgr->MarkMessage(folder, message, false); // read or gone: the draft opens anyway
        // The last argument is the one OpenSelected fills with noRecipients: true for a forward,
        // which has nobody to go to yet, and false for a reply.
        Services().OpenDraftWindow(drafts, newId, true, forward);
    }
}

void CMessageListView::PrintSelected()
{
    const std::vector<int> rows = m_list->SelectedRows();
    if (rows.size() > 1 && !askYes(this, kPrintManyText))
        return;
    std::vector<std::pair<FolderID, MessageID>> messages;
    // Locked messages are dropped here. Id and state both come from what the list keeps for each
    // row, so no record is read for a large selection.
    for (int row : rows)
        if (const MessageID id = m_list->GetMessageIDAt(row);
            id != INVALID_MESSAGE_ID && m_list->GetStateAt(row) != MS_LOCKED)
            messages.emplace_back(m_folder, id);
    for (const auto& [folder, message] : messages)
        m_printer.Print(folder, message);
}

void CMessageListView::JunkSelected()
{
    const std::vector<int> rows = m_list->SelectedRows();
    if (!m_handler || rows.empty() || !askYes(this, kJunkText))
        return;
    // The profile's name is compared, ignoring case, with each sender's address to notice the
    // user's own mail. An empty name matches nothing, so that question is then not asked.
    const CMail* profile = GetMailProfile();
    const QString own = profile ? QString::fromStdString(profile->GetName()).trimmed() : QString();
    // Row numbers and copied records are taken together before any question, as the pointers may
    // not outlast the answers.
    std::vector<std::pair<int, CMessageInfo>> selected;
    for (int row : rows)
        if (const CMessageInfo* info = m_list->GetMessageInfo(row))
            selected.emplace_back(row, *info);
    bool ownConfirmed = false;
    std::vector<MessageID> ids;
    std::vector<int> junkedRows;
    for (const auto& [row, info] : selected) {
        const std::string_view address = info.GetSenderView().address;
        const bool fromUser =
            info.HasSender() && !own.isEmpty() &&
            QString::fromUtf8(address.data(), qsizetype(address.size())).compare(own, Qt::CaseInsensitive) ==
                0;
        // Yes settles the matter for all further own messages, No skips only this one, and
        // anything else ends the operation. Of three own messages answered No and then Yes, the
        // first stays and the other two go, without a third question.
        if (fromUser && !ownConfirmed) {
            const int r = MailMessageBox(this, kJunkOwnText, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (r == IDNO)
                continue;
            if (r != IDYES)
                return;
            ownConfirmed = true;
        }
        const EOpenCheck check = CheckAlreadyOpen(info, kOpenJunkText);
        // Nothing has been junked so far, as the handler is called only at the end. Windows closed
        // for earlier messages stay closed, though.
        if (check == EOpenCheck::Cancel)
            return;
        if (check == EOpenCheck::Skip)
            continue;
        ids.push_back(info.GetMessageID());
        junkedRows.push_back(row);
    }
    if (ids.empty())
        return;
    // The row to select next is worked out from the rows that really go, so a message that was
    // skipped can be selected afterwards.
    m_handler->JunkMessages(m_folder, ids, m_list->RowToSelectAfter(junkedRows));
}

void CMessageListView::DeleteSelected()
{
    const std::vector<int> rows = m_list->SelectedRows();
    CMessageMgr* mgr = GetMessageMgr();
    if (!m_handler || !mgr || rows.empty())
        return;
    // Asked only if the messages would be gone for good from this folder.
    if (mgr->MessageDeletionWillBePermanent(m_folder) && !askYes(this, kTrashText))
        return;
    // Worked out before the questions about open windows, while the row numbers still fit the
    // list.
    const int after = m_list->RowToSelectAfter(rows);
    std::vector<MessageID> ids;
    // Stops on a cancel and also when every message was skipped, so the handler is not called with
    // an empty list.
    if (!CollectUnopened(rows, kOpenDeleteText, ids) || ids.empty())
        return;
    m_handler->DeleteMessages(m_folder, ids, after);
}

void CMessageListView::MoveSelected()
{
    if (!m_handler || m_list->SelectedRows().empty())
        return;
    // Set just while the picker is up: it is given this view, whose CanSelectFolder judges folders
    // by this mode.
    m_folderMode = EFolderMode::Move;
    const FolderID target = Services().PickFolder(CStringTable::Load(kMoveCaption),
                                                  CStringTable::Load(kMovePrompt), m_folder, this, this);
    m_folderMode = EFolderMode::None;
    if (target == INVALID_FOLDER_ID)
        return;
    // Read again after the picker closes, because the selection may have changed while it was
    // open; the check at the top only avoids showing it for nothing.
    const std::vector<int> rows = m_list->SelectedRows();
    const int after = m_list->RowToSelectAfter(rows);
    std::vector<MessageID> ids;
    if (!CollectUnopened(rows, kOpenMoveText, ids) || ids.empty())
        return;
    m_handler->MoveMessages(m_folder, ids, target, after);
}

void CMessageListView::CopySelected()
{
    if (!m_handler || m_list->SelectedRows().empty())
        return;
    m_folderMode = EFolderMode::Copy;
    const FolderID target = Services().PickFolder(CStringTable::Load(kCopyCaption),
                                                  CStringTable::Load(kCopyPrompt), m_folder, this, this);
    m_folderMode = EFolderMode::None;
    if (target == INVALID_FOLDER_ID)
        return;
    // No question about open windows here and no row to select afterwards, because the originals
    // stay where they are.
    std::vector<MessageID> ids;
    for (int row : m_list->SelectedRows())
        if (const MessageID id = m_list->GetMessageIDAt(row); id != INVALID_MESSAGE_ID)
            ids.push_back(id);
    if (!ids.empty())
        m_handler->CopyMessages(m_folder, ids, target);
}

// Tells whether a folder may be the target of the move or copy in progress. Without a message
// manager none may; outside a move or copy every folder is allowed.
bool CMessageListView::CanSelectFolder(FolderID folderId)
{
    CMessageMgr* mgr = GetMessageMgr();
    switch (m_folderMode) {
    case EFolderMode::Move:
        return mgr && mgr->CanMoveMessagesIntoFolder(m_folder, folderId);
    case EFolderMode::Copy:
        return mgr && mgr->CanCopyMessagesIntoFolder(m_folder, folderId);
    default:
        return true;
    }
}

void CMessageListView::MarkSelected(bool unread)
{
    if (!m_handler)
        return;
    std::vector<MessageID> ids;
    // Takes only messages whose flag would change, so marking a selection that is already read
    // makes no call to the handler.
    for (int row : m_list->SelectedRows())
        if (row < m_list->GetItemCount() && m_list->GetUnreadAt(row) != unread)
            ids.push_back(m_list->GetMessageIDAt(row));
    if (!ids.empty())
        m_handler->MarkMessages(m_folder, ids, unread);
}

void CMessageListView::ViewSourceOfSelected()
{
    const std::vector<int> rows = m_list->SelectedRows();
    CMessageMgr* mgr = GetMessageMgr();
    const CMessageInfo* info = rows.size() == 1 ? m_list->GetMessageInfo(rows.front()) : nullptr;
    if (!info || !mgr)
        return;
    // Both ids are copied out because the record belongs to the list's cache and may be gone once
    // the message is opened or the source window is up.
    const FolderID folder = info->GetFolderID();
    const MessageID message = info->GetMessageID();
    std::string path;
    {
        // The inner block ends the wait cursor before the source window appears, and on the early
        // return as well.
        CWaitCursor wait;
        if (!mgr->OpenMessage(folder, message, path))
            return;
        // Replaces the path that OpenMessage gave. The message stays open until the source window
        // call returns, and only then is it closed.
        path = mgr->GetCompleteMessageSourceFile(folder, message);
    }
    Services().ShowMessageSource(QString::fromStdString(path), this);
    // Closing only gives back the open copy; false means it was not open: nothing to undo.
    (void)mgr->CloseMessage(folder, message);
}

// ---- import hook ----

void CMessageListView::RunImportHook()
{
    // Yes to the first question imports every file of the hook directory; any other answer leads
    // to a dialog for a single file. In both cases the filter question is asked once and holds for
    // all that is imported.
    const QString title = appTitle();
    if (VMessageBox(this, QStringLiteral("Import lots of messages?"), title, MB_YESNO) == IDYES) {
        const bool filters =
            VMessageBox(this, QStringLiteral("Apply all of the filters, etc.?"), title, MB_YESNO) == IDYES;
        const QString folder = m_list->AttachmentHookDirectory();
        if (folder.isEmpty())
            return;
        const QDir dir(folder);
        // Links are left alone: the folder is ours, but a link in it could lead anywhere.
        for (const QString& name :
             dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name))
            ImportFile(dir.filePath(name), filters);
        return;
    }
    const QString path =
        VFileDialog::GetOpenFileName(this, QString(), QString(), QStringLiteral("All Files (*)"));
    if (path.isEmpty())
        return;
    const bool filters =
        VMessageBox(this, QStringLiteral("Apply all of the filters, etc.?"), title, MB_YESNO) == IDYES;
    ImportFile(path, filters);
}

// Imports one file in one of two ways: straight into the current folder, or as newly received mail
// that runs through the filters. A failure shows its own message box and does not stop a caller
// that imports several files.
void CMessageListView::ImportFile(const QString& path, bool applyFilters)
{
    CMessageMgr* mgr = GetMessageMgr();
    if (!mgr)
        return;
    const QString title = appTitle();
    if (!applyFilters) {
        MessageID newId = INVALID_MESSAGE_ID;
        if (!mgr->AddMessageToFolder(QFile::encodeName(path).toStdString(), m_folder, newId)) {
            VMessageBox(this, QStringLiteral("Failed to add message."), title, MB_OK | MB_ICONWARNING);
            return;
        }
        // Shown at once; the engine's own notification for it then finds the row already there.
        auto* record = new TChangeRecord{m_folder, newId};
        m_list->OnEngineMessage(WM_ME_MESSAGE_ADDED, 0, reinterpret_cast<std::intptr_t>(record));
        return;
    }
    // The filters may move or delete what they are given: they get a copy, which goes afterwards.
    QTemporaryFile copy(QDir(CTempFileCreator::TempDirectory()).filePath(QStringLiteral("mbximport-XXXXXX")));
    QFile source(path);
    // The byte count written must equal the source's size, which catches a failed write, reported
    // as -1, as well as a short read. The flush matters because the engine opens the copy by name
    // and would miss data still in this object's buffer.
    if (!copy.open() || !source.open(QIODevice::ReadOnly) || copy.write(source.readAll()) != source.size() ||
        !copy.flush()) {
        VMessageBox(this, QStringLiteral("Failed to copy temp file."), title, MB_OK | MB_ICONWARNING);
        return;
    }
    if (!mgr->MessageReceived(QFile::encodeName(copy.fileName()).toStdString()))
        VMessageBox(this, QStringLiteral("Failed to add message."), title, MB_OK | MB_ICONWARNING);
}
