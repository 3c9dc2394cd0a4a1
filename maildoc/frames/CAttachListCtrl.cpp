/*
 * Shows attachment records as list lines and lets the user add, remove, open and save them. Files
 * from the add dialog and from a drop meet in one routine that tests each file, makes its record
 * and announces it. A line carries only a raw pointer, so the record must live as long as the line
 * is in use; records given with ownership sit in a separate vector, and removing a line frees its
 * record after it. Menu commands and keys end in the same methods, of which opening, saving and
 * removing work on the selected lines.
 */
#include "maildoc/frames/CAttachListCtrl.h"

#include "maildoc/base/BitmapTable.h"
#include "maildoc/base/MailDocGlobals.h"
#include "maildoc/base/MailMessageBox.h"
#include "maildoc/display/AttachmentActions.h"
#include "maildoc/display/COpenAttachmentDlg.h"
#include "maildoc/display/FileFilter.h"
#include "maileng/CAttachmentInfo.h"
#include "maileng/CMessageMgr.h"
#include "suite/CStringTable.h"
#include "suite/PopupMenu.h"
#include "suite/VFileDialog.h"
#include "suite/VMessageBox.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QUrl>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int kInfoRole = Qt::UserRole + 1;
constexpr std::uint32_t kListBitmap = 6022;
constexpr std::uint32_t kCannotOpen = 7811;
constexpr std::uint32_t kGone = 7972;

QString documentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty answer, or a path that is not an existing folder, falls back to the home folder.
    return !docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

// A file can be attached when it is a plain file we may read and no other program holds an
// exclusive lock on it. A folder opens for reading too, but has no bytes to send.
bool canOpenExclusively(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A shared lock is refused while another program holds an exclusive one, and LOCK_NB makes the
    // call fail at once where it would otherwise wait. Closing the descriptor gives the lock up
    // again, so the answer holds for this moment only.
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return free;
}
} // namespace

CAttachListCtrl::CAttachListCtrl(QWidget* parent)
    : QListWidget(parent), m_addFolder(documentsFolder()), m_saveFolder(documentsFolder())
{
    setProperty("controlId", 7005);
    setAccessibleName(QStringLiteral("Attachments"));
    setAccessibleDescription(QStringLiteral("The files that go with the message"));
    setViewMode(QListView::ListMode);
    // Lines run from left to right and wrap to the next row; Adjust lays them out again when the
    // list changes size.
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
    setUniformItemSizes(false);
    setSpacing(1);
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (CAttachmentInfo* info = item ? Attachment(row(item)) : nullptr)
            OpenWithQuestion(info);
    });
}

CAttachListCtrl::~CAttachListCtrl() = default;

void CAttachListCtrl::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setAcceptDrops(!readOnly);
    // In a scroll area the viewport is the widget under the pointer, so it must take drops as well
    // as the list.
    viewport()->setAcceptDrops(!readOnly);
}

QIcon CAttachListCtrl::LineIcon() const
{
    // The first image of the attachment list's bitmap, in the colour depth of the display.
    const QPixmap strip = BitmapTable::Load(BitmapTable::ResolveId(kListBitmap));
    if (!strip.isNull())
        return QIcon(BitmapTable::Cell(strip, 0, 0, 16, 16));
    // Without the bitmap the icon is drawn from the SVG resource. A new pixmap has undefined
    // content, hence the transparent fill first.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QSvgRenderer(QStringLiteral(":/maildoc/icons/attach/attachment.svg")).render(&p, QRectF(0, 0, 16, 16));
    return QIcon(pm);
}

QString CAttachListCtrl::LineText(const CAttachmentInfo& info)
{
    // 5000 bytes give 5000 / 1024 = 4; 300 bytes give 0, which is raised to 1.
    const std::uint64_t kb = std::max<std::uint64_t>(1, info.GetSize() / 1024);
    return CStringTable::Load(7649)
        .replace(QLatin1String("%s"), QString::fromStdString(info.GetFileName()))
        .replace(QLatin1String("%lu"), QString::number(kb));
}

void CAttachListCtrl::AppendLine(CAttachmentInfo* info)
{
    // Made with the first line and shared by the later ones.
    if (m_icon.isNull())
        m_icon = LineIcon();
    auto* item = new QListWidgetItem(m_icon, LineText(*info), this);
    // The void* is made from a CAttachmentInfo*, and Attachment() must cast back to exactly that
    // type.
    item->setData(kInfoRole, QVariant::fromValue(static_cast<void*>(info)));
}

CAttachmentInfo* CAttachListCtrl::Attachment(int line) const
{
    // item() gives null for a line out of range, which becomes a null record.
    const QListWidgetItem* it = item(line);
    return it ? static_cast<CAttachmentInfo*>(it->data(kInfoRole).value<void*>()) : nullptr;
}

void CAttachListCtrl::AddAttachment(CAttachmentInfo* info)
{
    if (info)
        AppendLine(info);
}

void CAttachListCtrl::AddOwnedAttachment(std::unique_ptr<CAttachmentInfo> info)
{
    if (!info)
        return;
    // The line takes the address before the move. Moving the unique_ptr leaves the record where it
    // is, and so does growth of the vector, so the line's pointer stays good.
    AppendLine(info.get());
    m_owned.push_back(std::move(info));
}

void CAttachListCtrl::AddFile(const QString& path)
{
    if (m_readOnly)
        return;
    // No test of the file and no signal here: AddReadableFiles does both around this call.
    AddOwnedAttachment(std::make_unique<CNewAttachmentInfo>(path.toStdString()));
}

void CAttachListCtrl::AddFilesWithDialog()
{
    if (m_readOnly)
        return;
    // The folder the chooser showed last is kept also when the user cancels.
    const QStringList files = VFileDialog::GetOpenFileNames(
        this, QString(), m_addFolder, FileFilterFromTable(CStringTable::Load(7571)), nullptr, &m_addFolder);
    AddReadableFiles(files);
}

void CAttachListCtrl::AddDroppedFiles(const QStringList& paths)
{
    if (!m_readOnly)
        AddReadableFiles(paths);
}

void CAttachListCtrl::AddReadableFiles(const QStringList& paths)
{
    for (const QString& f : paths) {
        // Files before the first bad one stay attached: of a, b and c with b locked, a is added
        // and announced, the message appears, and c is not tried.
        if (!canOpenExclusively(f)) {
            MailMessageBox(this, kCannotOpen, MB_OK | MB_ICONWARNING);
            return;
        }
        AddFile(f);
        emit attachmentAdded();
    }
}

bool CAttachListCtrl::CheckStillReadable(const CAttachmentInfo& info)
{
    // The path is checked for CNewAttachmentInfo records only; a record of another kind passes.
    const auto* file = dynamic_cast<const CNewAttachmentInfo*>(&info);
    if (!file || QFileInfo(QString::fromStdString(file->GetPath())).isReadable())
        return true;
    MailMessageBox(this, kGone, MB_OK | MB_ICONWARNING);
    return false;
}

void CAttachListCtrl::dragEnterEvent(QDragEnterEvent* e)
{
    if (!m_readOnly && e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        e->ignore();
}

void CAttachListCtrl::dragMoveEvent(QDragMoveEvent* e)
{
    // Qt asks again as the pointer moves, so the test made on entry is repeated; the base class
    // would judge by the list's own item formats.
    if (!m_readOnly && e->mimeData()->hasUrls())
        e->acceptProposedAction();
    else
        e->ignore();
}

void CAttachListCtrl::dropEvent(QDropEvent* e)
{
    if (m_readOnly || !e->mimeData()->hasUrls()) {
        e->ignore();
        return;
    }
    QStringList paths;
    // Links that do not point to a local file are left out.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    e->acceptProposedAction();
    AddDroppedFiles(paths);
}

void CAttachListCtrl::RemoveSelected()
{
    if (m_readOnly)
        return;
    // Each round takes the topmost selected line and then looks again, because deleting a line
    // shifts the rows below it and changes the selection.
    while (!selectedItems().isEmpty()) {
        QListWidgetItem* first = nullptr;
        for (int i = 0; i < count() && !first; ++i)
            if (item(i)->isSelected())
                first = item(i);
        // The pointer must be read before the line that stores it is deleted.
        CAttachmentInfo* info = Attachment(row(first));
        delete first;
        // Frees the record if the list owns it; for one kept elsewhere nothing matches and it is
        // left alone.
        std::erase_if(m_owned, [info](const std::unique_ptr<CAttachmentInfo>& p) { return p.get() == info; });
        // Sent once for each line, after it is gone: three selected lines give three signals.
        emit attachmentRemoved();
    }
}

void CAttachListCtrl::GetAttachments(std::vector<CAttachmentInfo*>& list) const
{
    // The pointers come in line order and are only lent; an owned one is dead once its line is
    // removed.
    list.clear();
    for (int i = 0; i < count(); ++i)
        list.push_back(Attachment(i));
}

void CAttachListCtrl::RemoveAll()
{
    // Lines go first, so that none is left pointing at a freed record. attachmentRemoved is not
    // emitted here.
    clear();
    m_owned.clear();
}

void CAttachListCtrl::OpenSelected()
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            if (CAttachmentInfo* info = Attachment(i); info && CheckStillReadable(*info))
                AttachmentActions::OpenAttachment(*info, this, &m_saveFolder);
}

void CAttachListCtrl::SaveSelected()
{
    for (int i = 0; i < count(); ++i) {
        CAttachmentInfo* info = item(i)->isSelected() ? Attachment(i) : nullptr;
        // A line that is unselected or whose file is gone is skipped, but a cancelled save ends
        // the whole run.
        if (!info || !CheckStillReadable(*info))
            continue;
        if (AttachmentActions::SaveAttachment(*info, this, &m_saveFolder) ==
            AttachmentActions::ESaveResult::Cancelled)
            return;
    }
}

void CAttachListCtrl::OpenWithQuestion(CAttachmentInfo* info)
{
    COpenAttachmentDlg dlg(this);
    if (dlg.Run() != QDialog::Accepted)
        return;
    if (dlg.GetChoice() == COpenAttachmentDlg::kChoiceOpen) {
        if (CheckStillReadable(*info))
            AttachmentActions::OpenAttachment(*info, this, &m_saveFolder);
    } else if (dlg.GetChoice() == COpenAttachmentDlg::kChoiceSave) {
        // SaveSelected works on the selection, so that is first narrowed to this one record.
        for (int i = 0; i < count(); ++i)
            item(i)->setSelected(Attachment(i) == info);
        SaveSelected();
    }
}

std::unique_ptr<QMenu> CAttachListCtrl::CreateContextMenu(const QPoint& pos)
{
    QListWidgetItem* hit = itemAt(pos);
    // A click beside the lines leaves the selection as it was; the menu then offers adding or,
    // when read-only, nothing.
    if (hit) {
        clearSelection();
        hit->setSelected(true);
        setCurrentItem(hit);
    }
    std::unique_ptr<QMenu> menu = PopupMenu::Make();
    // The command id serves as the action's data, as the string number of its status tip and as
    // the argument to OnMenuCommand.
    auto add = [&](std::uint32_t textId, std::uint32_t command, bool enabled) {
        QAction* a = menu->addAction(CStringTable::Load(textId));
        a->setData(command);
        a->setStatusTip(CStringTable::Load(command));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, command] { OnMenuCommand(command); });
    };
    if (hit) {
        add(7566, ID_ATTACH_OPEN, true);
        add(7568, ID_ATTACH_SAVE_AS, selectedItems().size() <= 1);
    }
    if (!m_readOnly) {
        // The separator stands only between two groups; with no line hit the menu starts with the
        // add command.
        if (!menu->isEmpty())
            menu->addSeparator();
        add(7569, ID_ATTACH_ADD, true);
        if (hit)
            add(7570, ID_ATTACH_REMOVE, true);
    }
    if (menu->isEmpty())
        return nullptr;
    return menu;
}

void CAttachListCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    PopupMenu::Exec(CreateContextMenu(e->pos()), e->globalPos(), this);
}

void CAttachListCtrl::OnMenuCommand(std::uint32_t id)
{
    switch (id) {
    case ID_ATTACH_OPEN:
        OpenSelected();
        break;
    case ID_ATTACH_SAVE_AS:
        SaveSelected();
        break;
    case ID_ATTACH_ADD:
        AddFilesWithDialog();
        break;
    case ID_ATTACH_REMOVE:
        RemoveSelected();
        break;
    default:
        break;
    }
}

void CAttachListCtrl::keyPressEvent(QKeyEvent* e)
{
    // When read-only, Delete and Insert go on to the base class like other keys.
    if (!m_readOnly && e->key() == Qt::Key_Delete) {
        RemoveSelected();
        return;
    }
    if (!m_readOnly && e->key() == Qt::Key_Insert) {
        AddFilesWithDialog();
        return;
    }
    QListWidget::keyPressEvent(e);
}
