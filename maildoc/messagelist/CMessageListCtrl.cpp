#include "maildoc/messagelist/CMessageListCtrl.h"

#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/dragdrop/MessageDrag.h"
#include "maildoc/messagelist/CFindMessageDlg.h"
#include "maildoc/messagelist/CMessageListDelegate.h"
#include "maildoc/messagelist/CMessageListModel.h"
#include "maildoc/messagelist/CVFlatHeaderCtrl.h"
#include "maildoc/messagelist/MessageListMessages.h"
#include "maileng/CAttachmentInfo.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageInfo.h"
#include "maileng/CMessageMgr.h"
#include "maileng/Notifications.h"
#include "suite/CBaseMDIChildWnd.h"
#include "suite/CCustomStatusBar.h"
#include "suite/CProfileReg.h"
#include "suite/CStringTable.h"
#include "suite/KeyboardContextMenu.h"
#include "suite/VMessageBox.h"
#include "suite/WaitCursor.h"
#include "suite/WindowMessages.h"

#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kSection = QStringLiteral("MailDoc");
const QString kSortFieldKey = QStringLiteral("MessageListCtrl_SortField");
const QString kSortAscendingKey = QStringLiteral("MessageListCtrl_SortAscending");
QString widthKey(int column)
{
    return QStringLiteral("MessageListCtrl_Col%1Width").arg(column);
}

constexpr std::uint32_t kNoMessagesText = 7799;
constexpr std::uint32_t kContinueText = 7670;
constexpr std::uint32_t kNoMatchText = 7671;
constexpr std::uint32_t kSearchProgressText = 7900;
constexpr std::uint32_t kSearchCancelText = 7901;
// How often the status bar shows how far a running search got.
constexpr int kSearchProgressMs = 100;

CProfileReg settings()
{
    return CProfileReg(CProfileReg::GetDefaultProfileName());
}

// The folder's kind, or FK_ORDINARY when its record cannot be read (incoming, with columns).
std::uint32_t folderKind(FolderID folder)
{
    TFolderInfo info;
    CMailFolderTree* tree = GetMailFolderTree();
    if (tree && tree->GetFolderInfo(folder, info))
        return info.kind;
    return FK_ORDINARY;
}
} // namespace

CMessageListCtrl::CMessageListCtrl(QWidget* parent)
    : QTableView(parent), m_model(new CMessageListModel(this)), m_delegate(new CMessageListDelegate(this)),
      m_header(new CVFlatHeaderCtrl(this)), m_searchTimer(new QTimer(this))
{
    m_searchTimer->setInterval(kSearchProgressMs);
    connect(m_searchTimer, &QTimer::timeout, this, &CMessageListCtrl::ShowSearchProgress);
    setObjectName(QStringLiteral("MessageListCtrl"));
    setProperty("controlId", int(IDC_MESSAGE_LIST));
    setModel(m_model);
    setItemDelegate(m_delegate);
    setHorizontalHeader(m_header);
    m_header->setFont(m_delegate->NormalFont());
    m_header->SetUpFlatHeader(false);
    // The last column takes what the others leave, so the columns always fill the pane.
    m_header->setStretchLastSection(true);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(m_header, &QHeaderView::sectionClicked, this, &CMessageListCtrl::OnColumnClick);

    // Every row the same height, so the view never measures rows: scrolling a large folder costs
    // the visible rows only.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(m_delegate->RowHeight());

    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setDefaultDropAction(Qt::MoveAction);
    // The menu key opens the view's menu for the current message, where a right-click on it would.
    InstallKeyboardContextMenu(this, [this] {
        const QRect r = visualRect(currentIndex());
        return viewport()->mapTo(this, r.isValid() ? r.center() : QPoint(0, 0));
    });

    LoadSortSettings();
}

CMessageListCtrl::~CMessageListCtrl()
{
    CancelSearch();
    if (m_registered && GetMessageMgr())
        (void)GetMessageMgr()->RemoveNotificationWnd(m_folder, this); // false: not registered
    SaveSortSettings();
    SaveColumnWidths();
}

// ---- settings ----

void CMessageListCtrl::LoadSortSettings()
{
    const CProfileReg reg = settings();
    const int field = reg.GetProfileInt(kSection, kSortFieldKey, 2);
    m_sortField = field == 0 || field == 1 ? field : 2;
    m_ascending = reg.GetProfileInt(kSection, kSortAscendingKey, 0) != 0;
    m_model->SetSortOrder(MessageSort::KeyFromField(m_sortField, IsOutgoing()), !m_ascending);
}

void CMessageListCtrl::SaveSortSettings() const
{
    CProfileReg reg = settings();
    reg.WriteProfileInt(kSection, kSortFieldKey, m_sortField);
    reg.WriteProfileInt(kSection, kSortAscendingKey, m_ascending ? 1 : 0);
}

void CMessageListCtrl::SaveColumnWidths() const
{
    CProfileReg reg = settings();
    for (int c = 0; c < m_model->columnCount(); ++c)
        reg.WriteProfileInt(kSection, widthKey(c), m_header->sectionSize(c));
}

int CMessageListCtrl::DefaultColumnWidth(int column, int clientWidth)
{
    const int w = clientWidth - 16;
    return column == 1 ? w * 2 / 5 : w * 3 / 10;
}

void CMessageListCtrl::ApplySortArrow()
{
    m_header->SetSortColumn(m_model->HasFolder() ? m_sortField : -1, m_ascending);
}

MessageSort::EKey CMessageListCtrl::GetSortKey() const
{
    return m_model->SortKey();
}

bool CMessageListCtrl::IsSortDescending() const
{
    return m_model->IsDescending();
}

bool CMessageListCtrl::IsOutgoing() const
{
    return m_model->IsOutgoing();
}

// ---- folder ----

void CMessageListCtrl::SetFolder(FolderID folder)
{
    CancelSearch();
    m_movedAway.reset();
    CMessageMgr* mgr = GetMessageMgr();
    SaveSortSettings();
    SaveColumnWidths();
    if (m_registered && mgr)
        (void)mgr->RemoveNotificationWnd(m_folder, this); // false: not registered
    m_registered = false;
    m_folder = folder;
    if (mgr && folder != INVALID_FOLDER_ID)
        m_registered = mgr->AddNotificationWnd(folder, this);

    bool hasFolder = false, outgoing = false;
    if (folder != INVALID_FOLDER_ID) {
        const std::uint32_t kind = folderKind(folder);
        hasFolder = kind != FK_ROOT;
        outgoing = IsOutgoingFolderKind(kind);
    }
    m_model->Reset(mgr, folder, hasFolder, outgoing);
    m_delegate->SetOutgoing(outgoing);
    const CProfileReg reg = settings();
    const int client = viewport()->width();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_header->resizeSection(c, reg.GetProfileInt(kSection, widthKey(c), DefaultColumnWidth(c, client)));
    LoadSortSettings();
    ApplySortArrow();
    // The rows are read once the event loop turns, as the engine's records always arrived: the
    // caller finishes showing the folder first. Only the last folder asked for is read.
    const int ticket = ++m_loadTicket;
    if (mgr && folder != INVALID_FOLDER_ID)
        QMetaObject::invokeMethod(
            this,
            [this, ticket] {
                if (ticket == m_loadTicket)
                    LoadRows();
            },
            Qt::QueuedConnection);
}

void CMessageListCtrl::OnColumnClick(int column)
{
    if (!m_model->HasFolder())
        return;
    const bool ascending = column == m_header->GetSortColumn() ? !m_header->IsSortAscending() : true;
    m_header->SetSortColumn(column, ascending);
    m_sortField = column;
    m_ascending = ascending;
    Resort();
}

void CMessageListCtrl::Resort()
{
    m_model->SetSortOrder(MessageSort::KeyFromColumn(m_sortField, IsOutgoing()), !m_ascending);
    // The selection and the focus follow their rows (the model moves persistent indexes).
    m_model->Sort();
}

// ---- rows ----

const CMessageInfo* CMessageListCtrl::GetMessageInfo(int row) const
{
    return m_model->Record(row);
}

MessageID CMessageListCtrl::GetMessageIDAt(int row) const
{
    return m_model->MessageIdAt(row);
}

std::uint32_t CMessageListCtrl::GetStateAt(int row) const
{
    return m_model->StateAt(row);
}

bool CMessageListCtrl::GetUnreadAt(int row) const
{
    return m_model->UnreadAt(row);
}

int CMessageListCtrl::GetItemCount() const
{
    return m_model->Count();
}

int CMessageListCtrl::FindRow(FolderID folder, MessageID message) const
{
    return m_model->FindRow(folder, message);
}

void CMessageListCtrl::SelectAll()
{
    if (m_model->Count() && m_model->columnCount())
        selectionModel()->select(
            QItemSelection(m_model->index(0, 0),
                           m_model->index(m_model->Count() - 1, m_model->columnCount() - 1)),
            QItemSelectionModel::Select);
}

void CMessageListCtrl::SelectNone()
{
    selectionModel()->clearSelection();
}

void CMessageListCtrl::SelectOnly(int row)
{
    if (row < 0 || row >= m_model->Count() || !m_model->columnCount())
        return;
    const QModelIndex i = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

std::vector<int> CMessageListCtrl::SelectedRows() const
{
    std::vector<int> rows;
    const QItemSelection sel = selectionModel()->selection();
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& r : sel)
        ranges.emplace_back(r.top(), r.bottom());
    std::sort(ranges.begin(), ranges.end());
    int last = -1;
    for (const auto& [top, bottom] : ranges)
        for (int row = std::max(top, last + 1); row <= bottom; ++row) {
            rows.push_back(row);
            last = row;
        }
    return rows;
}

int CMessageListCtrl::FirstSelectedRow() const
{
    int first = -1;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        if (first < 0 || r.top() < first)
            first = r.top();
    return first;
}

int CMessageListCtrl::GetSelectedCount() const
{
    // Ranges of whole rows may overlap only when columns were selected apart, which the list
    // never does; SelectedRows() copes either way.
    return static_cast<int>(SelectedRows().size());
}

// ---- engine notifications ----

std::intptr_t CMessageListCtrl::OnEngineMessage(std::uint32_t msg, std::uintptr_t wParam,
                                                std::intptr_t lParam)
{
    switch (msg) {
    case WM_ME_MESSAGE_ADDED:
    case WM_ME_MESSAGE_REMOVED:
    case WM_ME_MESSAGE_STATE_CHANGED:
    case WM_ME_MESSAGE_UNREAD_CHANGED: {
        // The record is ours to free, whatever happens below.
        const std::unique_ptr<TChangeRecord> r(reinterpret_cast<TChangeRecord*>(lParam));
        if (!r || r->folderId != m_folder)
            break;
        if (msg == WM_ME_MESSAGE_ADDED)
            OnAdded(*r);
        else if (msg == WM_ME_MESSAGE_REMOVED)
            OnRemoved(*r);
        else if (msg == WM_ME_MESSAGE_STATE_CHANGED)
            OnStateChanged(*r, static_cast<std::uint32_t>(wParam));
        else
            OnUnreadChanged(*r, wParam != 0);
        break;
    }
    case WM_ME_ATTACHMENT_ENUMERATED: {
        const std::unique_ptr<CAttachmentInfo> a(reinterpret_cast<CAttachmentInfo*>(lParam));
        if (a)
            OnAttachmentEnumerated(*a);
        break;
    }
    default:
        break;
    }
    return 0;
}

void CMessageListCtrl::LoadRows()
{
    if (!m_model->Load())
        return;
    if (m_model->Count()) {
        Resort();
        const QModelIndex first = m_model->index(0, 0);
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        scrollToTop();
    } else {
        SendToParent(WM_MBX_LIST_EMPTY);
    }
    SendToParent(WM_MBX_MESSAGES_LOADED);
}

void CMessageListCtrl::OnAdded(const TChangeRecord& r)
{
    CMessageInfo* info = nullptr;
    if (!GetMessageMgr() || !GetMessageMgr()->GetMessageInfo(r.folderId, r.messageId, info) || !info)
        return;
    m_model->InsertSorted(std::unique_ptr<CMessageInfo>(info));
}

void CMessageListCtrl::OnRemoved(const TChangeRecord& r)
{
    m_model->RemoveRow(m_model->FindRow(r.folderId, r.messageId));
    if (m_movedAway) {
        m_movedAway->left.erase(r.messageId);
        SelectAfterMoveWhenGone();
    }
}

void CMessageListCtrl::OnStateChanged(const TChangeRecord& r, std::uint32_t state)
{
    const int row = m_model->FindRow(r.folderId, r.messageId);
    if (row < 0)
        return;
    const std::uint32_t old = m_model->StateAt(row);
    m_model->SetStateAt(row, state);
    if (m_listener)
        m_listener->OnMessageStateChanged(row, old, state);
    m_model->RowChanged(row);
}

void CMessageListCtrl::OnUnreadChanged(const TChangeRecord& r, bool unread)
{
    const int row = m_model->FindRow(r.folderId, r.messageId);
    if (row < 0 || m_model->UnreadAt(row) == unread)
        return;
    m_model->SetUnreadAt(row, unread);
    m_model->RowChanged(row);
}

// ---- keys and the attachment hook ----

void CMessageListCtrl::SendToParent(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    SendWindowMessage(parent(), msg, wParam, lParam);
}

void CMessageListCtrl::keyPressEvent(QKeyEvent* e)
{
    m_movedAway.reset();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrlAlt = (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SendToParent(WM_MBX_LIST_ENTER_KEY);
        e->accept();
        return;
    case Qt::Key_Delete:
        SendToParent(WM_MBX_LIST_DELETE_KEY);
        e->accept();
        return;
    case Qt::Key_F11:
        if (ctrlAlt)
            RunAttachmentHook();
        e->accept();
        return;
    case Qt::Key_F12:
        if (ctrlAlt)
            SendToParent(WM_MBX_LIST_DEBUG_KEY);
        e->accept();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        // With or without Ctrl the key goes to the first or last message and selects it alone, as a
        // list of mail does; the table would move to a column, and with Ctrl move without selecting.
        // Shift extends the selection there through moveCursor.
        if (!(mods & (Qt::ShiftModifier | Qt::AltModifier))) {
            SelectOnly(e->key() == Qt::Key_Home ? 0 : m_model->Count() - 1);
            e->accept();
            return;
        }
        QTableView::keyPressEvent(e);
        return;
    default:
        QTableView::keyPressEvent(e);
    }
}

QModelIndex CMessageListCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if ((action == MoveHome || action == MoveEnd) && m_model->Count() > 0 && m_model->columnCount() > 0) {
        const int column = std::max(currentIndex().column(), 0);
        return m_model->index(action == MoveHome ? 0 : m_model->Count() - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

namespace {
// A folder of the user's own (runtime folder, else cache): in a shared temporary folder another
// local user could plant files for the import hook to read or links for a save to follow. Empty
// when it cannot be made, or is not plainly ours (a link, another owner, open to others); the
// hooks then do nothing.
QString PrivateHookDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty() || !QDir().mkpath(base))
        return {};
    QString dir = QDir(base).filePath(QStringLiteral("AttachmentTest"));
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat sb
    {
    };
    if (::lstat(path.constData(), &sb) != 0 || !S_ISDIR(sb.st_mode) || sb.st_uid != ::getuid() ||
        (sb.st_mode & 077))
        return {};
    return dir;
}
} // namespace

QString CMessageListCtrl::AttachmentHookDirectory() const
{
    return m_attachmentDir.isEmpty() ? PrivateHookDirectory() : m_attachmentDir;
}

void CMessageListCtrl::RunAttachmentHook()
{
    const CMessageInfo* info = m_model->Record(FirstSelectedRow());
    CMessageMgr* mgr = GetMessageMgr();
    if (!info || !mgr)
        return;
    std::string path;
    // Left open, as the hook always did: the engine closes what is open when the profile closes.
    if (mgr->OpenMessage(info->GetFolderID(), info->GetMessageID(), path))
        // False for a message gone meanwhile: no attachments to list then.
        (void)mgr->EnumerateAttachmentsInMessage(info->GetFolderID(), info->GetMessageID(), this);
}

void CMessageListCtrl::OnAttachmentEnumerated(const CAttachmentInfo& a)
{
    CMessageMgr* mgr = GetMessageMgr();
    const QString dir = AttachmentHookDirectory();
    if (!mgr || dir.isEmpty() || !QDir().mkpath(dir))
        return;
    // Only the last part of the mail's file name: nothing it says can lead out of the folder.
    const QString name = QFileInfo(QString::fromStdString(a.GetFileName())).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    a.SaveAttachmentToFile(QDir(dir).filePath(name).toStdString(), true, *mgr);
}

// ---- find ----

void CMessageListCtrl::Find()
{
    if (!m_model->Count()) {
        MailMessageBox(this, kNoMessagesText, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CFindMessageDlg dlg(m_searchText, this);
    if (!dlg.Run())
        return;
    m_searchText = dlg.GetText();
    const int first = FirstSelectedRow();
    Search(first < 0 || first + 1 >= m_model->Count() ? 0 : first + 1);
}

void CMessageListCtrl::FindNext()
{
    const int first = FirstSelectedRow();
    if (m_searchText.isEmpty() || first < 0) {
        Find();
        return;
    }
    if (!m_model->Count())
        return;
    if (first == m_model->Count() - 1) {
        if (MailMessageBox(this, kContinueText, MB_YESNO | MB_ICONQUESTION) == IDYES)
            Search(0);
        return;
    }
    Search(first + 1);
}

// One search on the worker: what it walks, and what it has read so far (for the status bar).
struct CMessageListCtrl::TSearchRun
{
    FolderID folder = INVALID_FOLDER_ID;
    std::string text;
    std::vector<MessageID> ids; // the rows walked, in the list's order
    int from = 0;
    bool wrapped = false;
    std::atomic<bool> cancel{false};
    std::atomic<std::size_t> read{0};
    std::atomic<std::size_t> toRead{0};
};

void CMessageListCtrl::Search(int from, bool wrapped)
{
    CMessageMgr* mgr = GetMessageMgr();
    CancelSearch();
    const int count = m_model->Count();
    if (!mgr || from < 0 || from > count || (!wrapped && from >= count))
        return;
    auto run = std::make_shared<TSearchRun>();
    run->folder = m_folder;
    run->text = m_searchText.toStdString();
    run->from = from;
    run->wrapped = wrapped;
    // A copy of the ids: rows may come and go while the worker walks.
    for (int row = wrapped ? 0 : from; row < (wrapped ? from : count); ++row)
        run->ids.push_back(m_model->MessageIdAt(row));
    m_search = run;
    QPointer<CMessageListCtrl> self(this);
    m_searchThread = std::thread([run, mgr, self] {
        const std::ptrdiff_t found = mgr->FindFirstMessage(run->folder, run->text, run->ids, &run->cancel,
                                                           [&run](std::size_t read, std::size_t toRead) {
                                                               run->read = read;
                                                               run->toRead = toRead;
                                                           });
        // The list joins this thread before it goes, so it is alive when the call is queued; a
        // call left in the queue of a list being destroyed is dropped with it.
        QMetaObject::invokeMethod(
            self.data(),
            [self, run, found] {
                if (self)
                    self->OnSearchDone(run, found);
            },
            Qt::QueuedConnection);
    });
    viewport()->setCursor(Qt::BusyCursor);
    ShowSearchProgress();
    m_searchTimer->start();
}

void CMessageListCtrl::CancelSearch()
{
    if (m_search)
        m_search->cancel = true;
    EndSearch();
}

// UI thread. The worker is told to stop (or has stopped); it reads at most one more message.
void CMessageListCtrl::EndSearch()
{
    if (m_searchThread.joinable())
        m_searchThread.join();
    m_search.reset();
    m_searchTimer->stop();
    viewport()->unsetCursor();
    if (m_searchBar)
        m_searchBar->deleteLater();
    m_searchBar = nullptr;
}

void CMessageListCtrl::ShowSearchProgress()
{
    if (!m_search)
        return;
    if (!m_searchBar) {
        CCustomStatusBar* bar = nullptr;
        for (QWidget* w = parentWidget(); w && !bar; w = w->parentWidget())
            if (auto* frame = qobject_cast<CBaseMDIChildWnd*>(w))
                bar = frame->GetCustomStatusBar();
        if (!bar)
            return;
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("SearchProgress"));
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(box);
        label->setObjectName(QStringLiteral("SearchProgressText"));
        auto* cancel = new QPushButton(CStringTable::Load(kSearchCancelText), box);
        cancel->setObjectName(QStringLiteral("SearchCancel"));
        connect(cancel, &QPushButton::clicked, this, &CMessageListCtrl::CancelSearch);
        layout->addWidget(label);
        layout->addWidget(cancel);
        bar->addPermanentWidget(box);
        m_searchBar = box;
    }
    if (auto* label = m_searchBar->findChild<QLabel*>(QStringLiteral("SearchProgressText")))
        label->setText(CStringTable::Load(kSearchProgressText)
                           .arg(QLocale().toString(qulonglong(m_search->read.load())),
                                QLocale().toString(qulonglong(m_search->toRead.load()))));
}

void CMessageListCtrl::OnSearchDone(const std::shared_ptr<TSearchRun>& run, std::ptrdiff_t found)
{
    if (run != m_search)
        return; // a search cancelled or replaced meanwhile
    EndSearch();
    if (found == CMessageMgr::kFindCancelled)
        return;
    if (found >= 0) {
        // By id: rows may have moved while the worker walked.
        const int row = m_model->FindRow(run->folder, run->ids[static_cast<std::size_t>(found)]);
        if (row >= 0) {
            SelectOnly(row);
            return;
        }
    }
    if (run->wrapped || run->from == 0) {
        MailMessageBox(this, kNoMatchText, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (MailMessageBox(this, kContinueText, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Rows may have gone while the question was open.
    if (!m_model->Count() || run->folder != m_folder)
        return;
    Search(std::min(run->from, m_model->Count()), true);
}

// ---- drawing ----

void CMessageListCtrl::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || !m_model->columnCount())
        return;
    // The focus rectangle goes round the whole row, as the selection does.
    const QRect first = visualRect(m_model->index(current.row(), 0));
    const QRect last = visualRect(m_model->index(current.row(), m_model->columnCount() - 1));
    QRect r(first.left(), first.top(), 0, first.height());
    r.setRight(last.right());
    if (!r.isValid())
        return;
    QStylePainter p(viewport());
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = r;
    o.backgroundColor = palette().color(QPalette::Highlight);
    p.drawPrimitive(QStyle::PE_FrameFocusRect, o);
}

void CMessageListCtrl::focusInEvent(QFocusEvent* e)
{
    QTableView::focusInEvent(e);
    viewport()->update();
}

void CMessageListCtrl::focusOutEvent(QFocusEvent* e)
{
    QTableView::focusOutEvent(e);
    viewport()->update();
}

// ---- drag and drop ----

void CMessageListCtrl::mousePressEvent(QMouseEvent* e)
{
    m_movedAway.reset(); // the user chooses again
    m_pressRow = indexAt(e->position().toPoint()).row();
    QTableView::mousePressEvent(e);
}

bool CMessageListCtrl::PrepareDragRecord(int row, MessageDrag::TMessagesRecord& record)
{
    if (row < 0 || row >= m_model->Count())
        return false;
    if (!selectionModel()->isRowSelected(row, QModelIndex()))
        SelectOnly(row);
    record = MessageDrag::TMessagesRecord{};
    record.folder = m_folder;
    for (int r : SelectedRows())
        record.ids.push_back(m_model->MessageIdAt(r));
    return true;
}

int CMessageListCtrl::RowToSelectAfter(const std::vector<int>& rows) const
{
    if (rows.empty())
        return -1;
    const int lowest = *std::min_element(rows.begin(), rows.end());
    return lowest == GetItemCount() - 1 ? lowest - 1 : lowest;
}

void CMessageListCtrl::startDrag(Qt::DropActions)
{
    MessageDrag::TMessagesRecord record;
    if (!PrepareDragRecord(m_pressRow >= 0 ? m_pressRow : currentIndex().row(), record))
        return;
    const int after = RowToSelectAfter(SelectedRows());
    // The list changes only through the engine's notifications after the drop target acted.
    auto* drag = new QDrag(this);
    drag->setMimeData(MessageDrag::MakeMimeData(record));
    const QPointer<CMessageListCtrl> self(this);
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (self) // the window may have closed while the drag ran
        self->OnDragFinished(record, after, result);
}

void CMessageListCtrl::OnDragFinished(const MessageDrag::TMessagesRecord& record, int rowAfter,
                                      Qt::DropAction result)
{
    m_movedAway.reset();
    if (result != Qt::MoveAction || record.folder != m_folder || record.ids.empty() || rowAfter < 0)
        return;
    // Only those still here are waited for: the drop target may have finished before the drag
    // loop returned.
    TMovedAway moved{record.folder, {}, rowAfter};
    for (MessageID id : record.ids)
        if (m_model->FindRow(m_folder, id) >= 0)
            moved.left.insert(id);
    m_movedAway = std::move(moved);
    SelectAfterMoveWhenGone();
}

void CMessageListCtrl::SelectAfterMoveWhenGone()
{
    if (!m_movedAway)
        return;
    if (m_movedAway->folder != m_folder) {
        m_movedAway.reset();
        return;
    }
    if (!m_movedAway->left.empty())
        return;
    const int row = std::min(m_movedAway->rowAfter, m_model->Count() - 1);
    m_movedAway.reset();
    SelectOnly(row);
}

void CMessageListCtrl::dragEnterEvent(QDragEnterEvent* e)
{
    e->setDropAction(e->modifiers() & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
    e->accept();
}

void CMessageListCtrl::dragMoveEvent(QDragMoveEvent* e)
{
    MessageDrag::TMessagesRecord record;
    TFolderInfo info;
    CMailFolderTree* tree = GetMailFolderTree();
    const bool ok = MessageDrag::ReadMimeData(e->mimeData(), record) && tree &&
                    tree->GetFolderInfo(m_folder, info) && info.kind != FK_ROOT && record.folder != m_folder;
    if (!ok) {
        e->ignore();
        return;
    }
    e->setDropAction(e->modifiers() & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction);
    e->accept();
}

void CMessageListCtrl::dropEvent(QDropEvent* e)
{
    // Feedback only: nothing is done with messages dropped on the list.
    e->ignore();
}
