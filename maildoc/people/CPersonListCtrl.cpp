/*
 * Keeps a tree of rows in step with an engine person list, each row carrying its person's id
 * beside the shown texts. User commands ask the owner by window message for a new or changed
 * person, then go through AddEntry, EditEntry or DeleteEntry, which change the engine first and
 * the row after. These unsubscribe around their own change, while changes made elsewhere arrive in
 * OnEngineMessage. AddRow and RemoveRow carry both paths. Row numbers shift with each insertion,
 * removal or rename, so the id is what identifies a person over time.
 */
#include "maildoc/people/CPersonListCtrl.h"

#include "maildoc/people/PersonMessages.h"
#include "maileng/CPersonList.h"
#include "maileng/Notifications.h"
#include "suite/CStringTable.h"
#include "suite/PopupMenu.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>
#include <memory>

namespace {
constexpr int kPersonIdRole = Qt::UserRole;

// Rows sort by display name as people read them: without regard to case first.
class CPersonItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Case decides only between names that are otherwise equal, which gives them a fixed order:
    // "Anna" comes before "anna", since 'A' is 65 and 'a' is 97. The comparison reads column 0
    // whatever column the tree sorts by.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const QString a = text(0), b = other.text(0);
        if (const int c = a.compare(b, Qt::CaseInsensitive))
            return c < 0;
        return a < b;
    }
};

PersonID RowPersonID(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kPersonIdRole).value<PersonID>() : INVALID_PERSON_ID;
}
} // namespace

CPersonListCtrl::CPersonListCtrl(CPersonList* list, QWidget* parent) : QTreeWidget(parent), m_list(list)
{
    setObjectName(QStringLiteral("PersonListCtrl"));
    setColumnCount(2);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With sorting on, the tree itself puts an added item in its place. The header takes no
    // clicks, so the user cannot change the order set here.
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    header()->setSectionsClickable(false);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(true);
}

// Unsubscribing comes first so that the engine holds no pointer to a control that is going away.
// While subscribed, this calls into the person list, which must therefore outlive the control.
CPersonListCtrl::~CPersonListCtrl()
{
    Unsubscribe();
    RemoveAllRows();
}

void CPersonListCtrl::InitializeList(int nameWidthPercent, int addressWidthPercent, bool readOnly)
{
    m_readOnly = readOnly;
    setHeaderLabels({CStringTable::Load(7500), CStringTable::Load(7501)});
    m_namePercent = nameWidthPercent;
    m_addressPercent = addressWidthPercent;
    ApplyColumnWidths();
    // An address share of zero means a list of names only.
    if (addressWidthPercent == 0)
        hideColumn(1);
    FillRows();
    Subscribe();
}

// Until InitializeList sets the shares, m_namePercent is -1 and an early resize leaves the columns
// alone. A width of 416 leaves 400 to share, so 40 and 60 percent give 160 and 240. A control
// narrower than 16 pixels counts as zero, not as negative.
void CPersonListCtrl::ApplyColumnWidths()
{
    if (m_namePercent < 0)
        return;
    const int width = std::max(0, this->width() - 16);
    setColumnWidth(0, width * m_namePercent / 100);
    setColumnWidth(1, width * m_addressPercent / 100);
}

void CPersonListCtrl::resizeEvent(QResizeEvent* e)
{
    QTreeWidget::resizeEvent(e);
    // A dialog's list gets its real size only once the dialog is laid out and shown, after
    // InitializeList; the columns keep their shares of it.
    ApplyColumnWidths();
}

void CPersonListCtrl::SetMultipleSelection(bool multiple)
{
    setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// The flag takes the engine's answer, so a failed subscription is tried again at the next call,
// and a second call while subscribed does not register the control twice.
void CPersonListCtrl::Subscribe()
{
    if (m_list && !m_subscribed)
        m_subscribed = m_list->AddNotificationWnd(this);
}

void CPersonListCtrl::Unsubscribe()
{
    if (m_list && m_subscribed)
        m_list->RemoveNotificationWnd(this);
    m_subscribed = false;
}

// Both columns are cut at the larger of the two limits. This touches the shown text only; GetEntry
// and the edit path read the full values from the engine.
QString CPersonListCtrl::Cut(const std::string& text) const
{
    const int limit =
        static_cast<int>(std::max(CPerson::GetMaxDisplayNameLength(), CPerson::GetMaxAddressLength()));
    return QString::fromStdString(text).left(limit);
}

void CPersonListCtrl::FillRows()
{
    RemoveAllRows();
    if (!m_list)
        return;
    // Ids may have gaps, so each one up to the maximum is tried and those without a person are
    // passed over.
    const PersonID max = m_list->GetMaxPersonID();
    for (PersonID id = 0; id <= max; ++id) {
        CPerson person;
        if (m_list->GetPerson(id, person))
            AddRow(person, false);
        if (id == max) // the walk must end even when max is the largest id there is
            break;
    }
}

// Texts and id are set before the item joins the tree, because joining is what sorts it. The
// returned row is looked up afterwards, as the name decides it: adding "Bob" between "Adam" and
// "Carl" returns 1.
int CPersonListCtrl::AddRow(const CPerson& person, bool ensureVisible)
{
    auto* item = new CPersonItem;
    item->setText(0, Cut(person.GetDisplayName()));
    item->setText(1, Cut(person.GetAddress()));
    item->setData(0, kPersonIdRole, QVariant::fromValue(person.GetPersonID()));
    addTopLevelItem(item);
    if (ensureVisible)
        scrollToItem(item);
    return indexOfTopLevelItem(item);
}

// With moveSelection the selection and focus go to the row below, or to the row above when the
// last one is removed. Of rows 0 to 3, removing 1 hands on to 2, and removing 3 hands on to 2 as
// well. Without it, the removed row's selection and focus go to no other row.
void CPersonListCtrl::RemoveRow(int row, bool moveSelection)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    // Qt hands the current item (and in single selection the selection) on by rules of its own when
    // a row goes; the list's rule is ours, so the states are noted first and put back afterwards.
    QList<QTreeWidgetItem*> selected = selectedItems();
    // The item is deleted below, so it must not stay among the pointers that are selected again at
    // the end.
    selected.removeAll(item);
    QTreeWidgetItem* focused = currentItem();
    if (moveSelection && (item->isSelected() || focused == item)) {
        QTreeWidgetItem* next = nullptr;
        if (row + 1 < topLevelItemCount())
            next = topLevelItem(row + 1);
        else if (topLevelItemCount() > 1)
            next = topLevelItem(row - 1);
        if (next && item->isSelected() && !selected.contains(next))
            selected << next;
        if (focused == item)
            focused = next;
    } else if (focused == item) {
        focused = nullptr;
    }
    // Taking the item out passes its ownership here, hence the delete. The other item pointers
    // noted above stay valid, though their row numbers may have moved.
    delete takeTopLevelItem(row);
    QItemSelectionModel* model = selectionModel();
    // NoUpdate moves only the current row. The selection is then cleared and rebuilt from the
    // noted items, which drops whatever Qt selected during the removal.
    model->setCurrentIndex(focused ? indexFromItem(focused) : QModelIndex(), QItemSelectionModel::NoUpdate);
    model->clearSelection();
    for (QTreeWidgetItem* keep : selected)
        keep->setSelected(true);
}

// m_owner turns null when its object is destroyed, and the requests then go to the parent again.
QObject* CPersonListCtrl::Owner() const
{
    return m_owner ? m_owner.data() : parent();
}

bool CPersonListCtrl::AddEntry(const QString& displayName, const QString& address)
{
    if (m_readOnly || !m_list)
        return false;
    // Unsubscribed for our own change, so it is applied once, here, and scrolled to.
    Unsubscribe();
    PersonID id = INVALID_PERSON_ID;
    const bool ok = m_list->AddPerson(displayName.toStdString(), address.toStdString(), id);
    // Subscribing again comes before the result is looked at, so a refused change does not leave
    // the control deaf to the engine.
    Subscribe();
    CPerson person;
    if (!ok || !m_list->GetPerson(id, person))
        return false;
    // The row is built from the person read back from the engine, with the id it assigned, rather
    // than from the texts passed in.
    AddRow(person, true);
    return true;
}

bool CPersonListCtrl::EditEntry(int row, const QString& displayName, const QString& address)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (m_readOnly || !m_list || !item)
        return false;
    // Id, selection and focus are read now, since RemoveRow deletes the item they come from.
    const PersonID id = RowPersonID(item);
    const bool selected = item->isSelected();
    const bool focused = currentItem() == item;
    Unsubscribe();
    const bool ok = m_list->EditPerson(id, displayName.toStdString(), address.toStdString());
    Subscribe();
    CPerson person;
    if (!ok || !m_list->GetPerson(id, person))
        return false;
    // The edited person keeps the selection wherever its new name sorts it to, rather than handing
    // it to a neighbour the user did not touch.
    RemoveRow(row, false);
    const int newRow = AddRow(person, true);
    if (QTreeWidgetItem* moved = topLevelItem(newRow)) {
        if (focused)
            selectionModel()->setCurrentIndex(indexFromItem(moved), QItemSelectionModel::NoUpdate);
        moved->setSelected(selected);
    }
    return true;
}

// The row goes only after the engine has deleted the person, so a refusal leaves list and rows
// agreeing.
bool CPersonListCtrl::DeleteEntry(int row, bool moveSelection)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (m_readOnly || !m_list || !item)
        return false;
    Unsubscribe();
    const bool ok = m_list->DeletePerson(RowPersonID(item));
    Subscribe();
    if (!ok)
        return false;
    RemoveRow(row, moveSelection);
    return true;
}

// With rows 1 and 3 of 0 to 4 selected, the first pass deletes row 1 and the old row 3 becomes row
// 2. The second pass deletes row 2 and hands the selection to the old row 4. The rows are read
// anew in each pass because of this shift.
void CPersonListCtrl::DeleteSelectedEntries()
{
    if (m_readOnly)
        return;
    // Counted first: the last deletion hands the selection to a neighbour, which must survive.
    for (qsizetype left = GetSelectedRows().size(); left > 0; --left) {
        const QList<int> rows = GetSelectedRows();
        if (rows.isEmpty())
            return;
        // Only the last one hands its selection on; the others would select what is deleted next.
        if (!DeleteEntry(rows.first(), left == 1))
            topLevelItem(rows.first())->setSelected(false); // refused: the row stays, unselected
    }
}

// When the engine no longer has the person, the texts of the row stand in, and these may have been
// cut.
CPerson CPersonListCtrl::GetEntry(int row) const
{
    CPerson person;
    if (QTreeWidgetItem* item = topLevelItem(row))
        if (!m_list || !m_list->GetPerson(RowPersonID(item), person))
            person = CPerson(RowPersonID(item), item->text(0).toStdString(), item->text(1).toStdString());
    return person;
}

int CPersonListCtrl::FindRow(PersonID id) const
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (RowPersonID(topLevelItem(row)) == id)
            return row;
    return -1;
}

QList<int> CPersonListCtrl::GetSelectedRows() const
{
    QList<int> rows;
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            rows << row;
    return rows;
}

int CPersonListCtrl::GetFirstSelectedRow() const
{
    const QList<int> rows = GetSelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

int CPersonListCtrl::GetFocusedRow() const
{
    return currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
}

void CPersonListCtrl::SelectAllRows()
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        topLevelItem(row)->setSelected(true);
}

void CPersonListCtrl::RemoveAllRows()
{
    clear();
}

void CPersonListCtrl::SelectRow(int row, bool clearOthers)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    if (clearOthers)
        clearSelection();
    // The current row moves without touching the selection, so with clearOthers false the rows
    // selected before stay selected.
    selectionModel()->setCurrentIndex(indexFromItem(item), QItemSelectionModel::NoUpdate);
    item->setSelected(true);
}

bool CPersonListCtrl::IsRowSelected(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->isSelected();
}

QVariantList CPersonListCtrl::GetSelectedPeople() const
{
    QVariantList ids;
    for (int row : GetSelectedRows())
        ids << QVariant::fromValue(RowPersonID(topLevelItem(row)));
    return ids;
}

// Each id found becomes the current row in turn, so the last one found ends up with the focus.
void CPersonListCtrl::SelectPeople(const QVariantList& ids)
{
    clearSelection();
    for (const QVariant& id : ids)
        if (const int row = FindRow(id.value<PersonID>()); row >= 0)
            SelectRow(row, false);
}

bool CPersonListCtrl::CanEditOne() const
{
    return !m_readOnly && GetSelectedRows().size() == 1;
}

bool CPersonListCtrl::CanDeleteSome() const
{
    return !m_readOnly && !GetSelectedRows().isEmpty();
}

// The owner replies with a pointer to a new CPerson, passed as an integer, or with 0 when the user
// gave none. Ownership comes with the reply, and the unique_ptr frees the object once its texts
// have been used.
void CPersonListCtrl::OnAdd()
{
    const std::unique_ptr<CPerson> person(
        reinterpret_cast<CPerson*>(SendWindowMessage(Owner(), WM_MBX_PERSON_ADD_REQUEST)));
    if (person)
        AddEntry(QString::fromStdString(person->GetDisplayName()),
                 QString::fromStdString(person->GetAddress()));
}

void CPersonListCtrl::OnEdit()
{
    const QList<int> rows = GetSelectedRows();
    if (rows.size() != 1)
        return;
    // The row travels as lParam so that the owner can fetch the person's present values with
    // GetEntry.
    const std::unique_ptr<CPerson> person(
        reinterpret_cast<CPerson*>(SendWindowMessage(Owner(), WM_MBX_PERSON_EDIT_REQUEST, 0, rows.first())));
    if (person)
        EditEntry(rows.first(), QString::fromStdString(person->GetDisplayName()),
                  QString::fromStdString(person->GetAddress()));
}

void CPersonListCtrl::OnDelete()
{
    // An owner that does not answer yields 0, and then nothing is deleted.
    if (SendWindowMessage(Owner(), WM_MBX_PERSON_DELETE_QUERY) != 0)
        DeleteSelectedEntries();
}

void CPersonListCtrl::FillContextMenu(QMenu& menu)
{
    QAction* edit = menu.addAction(CStringTable::Load(7504), this, &CPersonListCtrl::OnEdit);
    edit->setData(ID_PERSON_EDIT);
    edit->setEnabled(CanEditOne());
    QAction* del = menu.addAction(CStringTable::Load(7505), this, &CPersonListCtrl::OnDelete);
    del->setData(ID_PERSON_DELETE);
    del->setEnabled(CanDeleteSome());
    menu.addSeparator();
    menu.addAction(CStringTable::Load(7506), this, &CPersonListCtrl::OnAdd)->setData(ID_PERSON_ADD);
}

void CPersonListCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    // Accepted even when read-only, so the event does not travel on to the parent widget.
    e->accept();
    if (m_readOnly)
        return;
    std::unique_ptr<QMenu> menu = PopupMenu::Make();
    FillContextMenu(*menu);
    PopupMenu::Exec(std::move(menu), e->globalPos(), this);
}

void CPersonListCtrl::keyPressEvent(QKeyEvent* e)
{
    // The numeric pad's Insert and Delete carry KeypadModifier and must count as plain keys. A
    // handled key returns even when its command is not available, which keeps it from the tree,
    // where Space can change the selection. With Ctrl, Shift or Alt held, the keys go to the tree
    // as usual.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        switch (e->key()) {
        case Qt::Key_Delete:
            if (CanDeleteSome())
                OnDelete();
            return;
        case Qt::Key_Space:
            if (CanEditOne())
                OnEdit();
            return;
        case Qt::Key_Insert:
            if (CanAdd())
                OnAdd();
            return;
        default:
            break;
        }
    }
    QTreeWidget::keyPressEvent(e);
}

void CPersonListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    // A double click on empty space below the rows is not reported.
    if (itemAt(e->position().toPoint()))
        SendWindowMessage(Owner(), WM_MBX_PERSON_DBLCLK);
}

// The person's id arrives in lParam. An added person who already has a row is ignored, which
// prevents duplicates. A changed one is taken out and added again, because a new name may sort
// elsewhere, and keeps selection and focus. A deleted one hands them to a neighbour, as a deletion
// by the user does.
std::intptr_t CPersonListCtrl::OnEngineMessage(std::uint32_t msg, std::uintptr_t, std::intptr_t lParam)
{
    if (!m_list)
        return 0;
    const auto id = static_cast<PersonID>(lParam);
    CPerson person;
    switch (msg) {
    case WM_ME_PERSON_ADDED:
        if (FindRow(id) < 0 && m_list->GetPerson(id, person))
            AddRow(person, false);
        break;
    case WM_ME_PERSON_CHANGED:
        if (const int row = FindRow(id); row >= 0 && m_list->GetPerson(id, person)) {
            QTreeWidgetItem* item = topLevelItem(row);
            const bool selected = item->isSelected();
            const bool focused = currentItem() == item;
            RemoveRow(row, false);
            const int newRow = AddRow(person, false);
            QTreeWidgetItem* moved = topLevelItem(newRow);
            if (focused)
                selectionModel()->setCurrentIndex(indexFromItem(moved), QItemSelectionModel::NoUpdate);
            moved->setSelected(selected);
        }
        break;
    case WM_ME_PERSON_DELETED:
        if (const int row = FindRow(id); row >= 0)
            RemoveRow(row, true);
        break;
    default:
        break;
    }
    return 0;
}

std::intptr_t CPersonListCtrl::OnWindowMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (msg == WM_COMMAND) {
        switch (wParam) {
        case ID_PERSON_ADD:
            OnAdd();
            break;
        case ID_PERSON_EDIT:
            OnEdit();
            break;
        case ID_PERSON_DELETE:
            OnDelete();
            break;
        default:
            break;
        }
    }
    (void)lParam;
    return 0;
}

bool CPersonListCtrl::event(QEvent* e)
{
    // A window message that was dispatched stops here; other events get the tree's normal
    // handling.
    return DispatchWindowMessage(this, e) || QTreeWidget::event(e);
}
