/*
 * Shows the rules as rows that own copies, and changes only those copies until WriteRulesBack
 * rebuilds the collection from them in row order. A click on the state image switches a rule right
 * here, while Insert, Space, Delete and a double-click on the rest of a row only send a request to
 * the owner. The owner answers by calling AddRule, ReplaceSelectedRule or DeleteSelectedRule.
 * These, the moves and the switching emit RulesChanged once the rows are in their new state;
 * FillRules does not.
 */
#include "maildoc/filters/CFilterRuleListCtrl.h"

#include "maildoc/base/BitmapTable.h"
#include "maildoc/filters/FilterMessages.h"
#include "maileng/CFilterRules.h"
#include "suite/VTips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

namespace {
constexpr std::uint32_t kStateBitmapId = 6049;
}

// A row owns its rule copy, so taking a row out and putting it back elsewhere keeps the rule.
class CFilterRuleListCtrl::CRuleItem : public QTreeWidgetItem
{
public:
    explicit CRuleItem(const CFilterRule& rule) : m_rule(std::make_unique<CFilterRule>(rule)) { Refresh(); }

    const CFilterRule& Rule() const { return *m_rule; }
    CFilterRule& Rule() { return *m_rule; }
    void SetRule(const CFilterRule& rule)
    {
        // The new copy is made before the old one is released, so the argument may even be this
        // row's own rule. The item itself stays, and with it the row's place and selection.
        m_rule = std::make_unique<CFilterRule>(rule);
        Refresh();
    }
    // Text and icon are snapshots of the rule, so whoever changes it through the non-const Rule()
    // must call this afterwards.
    void Refresh()
    {
        setText(0, QString::fromStdString(m_rule->GetRuleName()));
        setIcon(0, StateImage(m_rule->GetState()));
    }

private:
    std::unique_ptr<CFilterRule> m_rule;
};

CFilterRuleListCtrl::CFilterRuleListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(kStateImageWidth, kStateImageWidth));
    setAllColumnsShowFocus(true);
    KeepSelectionVisible();
}

void CFilterRuleListCtrl::KeepSelectionVisible()
{
    // The selection stays visible when the focus moves to a button.
    m_settingPalette = true;
    QPalette p = palette();
    p.setBrush(QPalette::Inactive, QPalette::Highlight, p.brush(QPalette::Active, QPalette::Highlight));
    p.setBrush(QPalette::Inactive, QPalette::HighlightedText,
               p.brush(QPalette::Active, QPalette::HighlightedText));
    // setPalette can send PaletteChange before it returns; the raised flag keeps changeEvent from
    // calling this method again without end.
    setPalette(p);
    m_settingPalette = false;
}

void CFilterRuleListCtrl::changeEvent(QEvent* e)
{
    QTreeWidget::changeEvent(e);
    // A copy of the theme's colours must follow when the desktop switches themes.
    if (e->type() == QEvent::PaletteChange && !m_settingPalette)
        KeepSelectionVisible();
}

CFilterRuleListCtrl::~CFilterRuleListCtrl()
{
    // ToggleRuleState shows its tips on behalf of this list, so they are ended while the list
    // still exists.
    EndVTips(this);
}

QIcon CFilterRuleListCtrl::StateImage(std::uint32_t state)
{
    // The strip's cells: check mark, empty box, prohibition sign.
    const int cell = state == FRS_ENABLED ? 0 : state == FRS_NEEDS_FOLDER ? 2 : 1;
    // Cells lie side by side, 16 pixels each: a rule waiting for its folder uses cell 2, cut from
    // x = 32. Without the strip the icon is empty and the row shows its name alone.
    const QPixmap strip = BitmapTable::Load(BitmapTable::ResolveId(kStateBitmapId));
    if (strip.isNull())
        return {};
    return QIcon(BitmapTable::Cell(strip, cell * kStateImageWidth, 0, kStateImageWidth, kStateImageWidth));
}

// The cast relies on rows being added through InsertRow, which takes only CRuleItem. A row out of
// range gives null, so the -1 of GetSelectedRow may be passed in directly.
CFilterRuleListCtrl::CRuleItem* CFilterRuleListCtrl::Row(int row) const
{
    return static_cast<CRuleItem*>(topLevelItem(row));
}

void CFilterRuleListCtrl::FillRules(CFilterRules* rules)
{
    // Deletes the old rows with their rule copies, so pointers got earlier from GetRule end here.
    clear();
    m_rules = rules;
    if (!rules)
        return;
    for (const auto& rule : rules->GetRules())
        InsertRow(topLevelItemCount(), new CRuleItem(*rule));
}

void CFilterRuleListCtrl::WriteRulesBack()
{
    if (!m_rules)
        return;
    // Clearing first loses nothing, as the rows hold copies of their own. The collection must
    // still exist at this point: only a plain pointer to it is kept.
    m_rules->ClearRules();
    for (int row = 0; row < topLevelItemCount(); ++row)
        m_rules->AddRule(Row(row)->Rule());
}

void CFilterRuleListCtrl::InsertRow(int row, CRuleItem* item)
{
    insertTopLevelItem(row, item);
    SelectRow(row);
    scrollToItem(item);
}

// A row that does not exist, -1 included, clears the current item instead.
void CFilterRuleListCtrl::SelectRow(int row)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        setCurrentItem(nullptr);
}

int CFilterRuleListCtrl::GetSelectedRow() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? -1 : indexOfTopLevelItem(items.first());
}

const CFilterRule* CFilterRuleListCtrl::GetRule(int row) const
{
    const CRuleItem* item = Row(row);
    return item ? &item->Rule() : nullptr;
}

const CFilterRule* CFilterRuleListCtrl::GetSelectedRule() const
{
    return GetRule(GetSelectedRow());
}

bool CFilterRuleListCtrl::CanEditSelected() const
{
    const CFilterRule* rule = GetSelectedRule();
    return rule && rule->MayBeEdited();
}

bool CFilterRuleListCtrl::CanDeleteSelected() const
{
    const CFilterRule* rule = GetSelectedRule();
    return rule && rule->MayBeDeleted();
}

bool CFilterRuleListCtrl::CanMoveUp() const
{
    return GetSelectedRow() > 0;
}

// With four rows, row 2 can move down (2 < 3) but row 3 cannot; the first test rules out -1, which
// would otherwise pass.
bool CFilterRuleListCtrl::CanMoveDown() const
{
    const int row = GetSelectedRow();
    return row >= 0 && row < topLevelItemCount() - 1;
}

void CFilterRuleListCtrl::AddRule(const CFilterRule& rule)
{
    InsertRow(topLevelItemCount(), new CRuleItem(rule));
    emit RulesChanged();
}

void CFilterRuleListCtrl::ReplaceSelectedRule(const CFilterRule& rule)
{
    if (CRuleItem* item = Row(GetSelectedRow())) {
        item->SetRule(rule);
        emit RulesChanged();
    }
}

void CFilterRuleListCtrl::DeleteSelectedRule()
{
    const int row = GetSelectedRow();
    if (!CanDeleteSelected())
        return;
    // takeTopLevelItem hands the item over to the caller, so it must be deleted here; its rule
    // copy goes with it.
    delete takeTopLevelItem(row);
    // The row that moved up into the gap is selected, or the new last one. Of three rows, deleting
    // row 0 selects the new row 0 and deleting row 2 selects row 1; deleting the only row gives -1
    // and selects nothing.
    SelectRow(row < topLevelItemCount() ? row : row - 1);
    emit RulesChanged();
}

// Callers check CanMoveUp or CanMoveDown first; there is no range check here. The target counts
// rows after the removal: moving row 1 of four down leaves three rows, and inserting at 2 puts it
// behind its former successor.
void CFilterRuleListCtrl::MoveSelected(int by)
{
    const int row = GetSelectedRow();
    auto* item = static_cast<CRuleItem*>(takeTopLevelItem(row));
    InsertRow(row + by, item);
    emit RulesChanged();
}

void CFilterRuleListCtrl::MoveSelectedUp()
{
    if (CanMoveUp())
        MoveSelected(-1);
}

void CFilterRuleListCtrl::MoveSelectedDown()
{
    if (CanMoveDown())
        MoveSelected(1);
}

void CFilterRuleListCtrl::ToggleRuleState(int row)
{
    CRuleItem* item = Row(row);
    if (!item)
        return;
    CFilterRule& rule = item->Rule();
    switch (rule.GetState()) {
    case FRS_ENABLED:
        rule.SetState(FRS_DISABLED);
        break;
    case FRS_DISABLED:
        // Switching on a built-in junk rule is when its tip is worth reading.
        if (rule.GetFirstConditionPosition()) {
            // Only the first condition decides which tip is shown; the test above keeps front()
            // from being called on a rule without conditions.
            const std::uint32_t type = rule.GetConditions().front().GetType();
            if (type == FT_STANDARD_JUNK)
                ShowVTips(this, QStringLiteral("StandardFilter"));
            else if (type == FT_AGGRESSIVE_JUNK)
                ShowVTips(this, QStringLiteral("AggressiveFilter"));
        }
        rule.SetState(FRS_ENABLED);
        break;
    default:
        // Only a new folder or another action, chosen in the wizard, can switch it on again.
        return;
    }
    item->Refresh();
    emit RulesChanged();
}

bool CFilterRuleListCtrl::IsOnStateImage(const QPoint& pos) const
{
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return false;
    // The image sits after the style's item margin; the margin counts as part of it.
    const QRect row = visualItemRect(item);
    // With a style margin of 2 this is 3, so the 19 pixels from the row's left edge, offsets 0 to
    // 18, count as the image.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return pos.x() >= row.left() && pos.x() < row.left() + margin + kStateImageWidth;
}

void CFilterRuleListCtrl::Request(std::uint32_t msg, std::intptr_t lParam)
{
    // The QPointer turns null when a set owner is destroyed, and the parent then takes over. The
    // filter editor sets no owner and gets the requests as the parent.
    QObject* owner = m_owner ? m_owner.data() : parent();
    SendWindowMessage(owner, msg, 0, lParam);
}

void CFilterRuleListCtrl::keyPressEvent(QKeyEvent* e)
{
    // Insert, Space and Delete end here even when the rule may not be edited or deleted, so the
    // tree's own key handling does not act on them.
    switch (e->key()) {
    case Qt::Key_Insert:
        Request(WM_MBX_FILTER_ADD_REQUEST, 0);
        return;
    case Qt::Key_Space:
        if (CanEditSelected())
            Request(WM_MBX_FILTER_EDIT_REQUEST, GetSelectedRow());
        return;
    case Qt::Key_Delete:
        if (CanDeleteSelected())
            Request(WM_MBX_FILTER_DELETE_REQUEST, GetSelectedRow());
        return;
    default:
        QTreeWidget::keyPressEvent(e);
    }
}

void CFilterRuleListCtrl::mousePressEvent(QMouseEvent* e)
{
    // The base class goes first so that the clicked row is already selected when ToggleRuleState
    // emits RulesChanged.
    QTreeWidget::mousePressEvent(e);
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton && IsOnStateImage(pos))
        ToggleRuleState(indexOfTopLevelItem(itemAt(pos)));
}

void CFilterRuleListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second click of a double-click on the image is a second switch, as two single clicks are.
    const QPoint pos = e->position().toPoint();
    if (e->button() != Qt::LeftButton)
        return;
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return;
    const int row = indexOfTopLevelItem(item);
    if (IsOnStateImage(pos)) {
        ToggleRuleState(row);
        return;
    }
    // The row double-clicked is the one meant, even when no press before it selected it.
    if (row != GetSelectedRow())
        SelectRow(row);
    // Sent only after the selection is settled, since the editor changes the selected row.
    if (CanEditSelected())
        Request(WM_MBX_FILTER_EDIT_REQUEST, row);
}

void CFilterRuleListCtrl::resizeEvent(QResizeEvent* e)
{
    QTreeWidget::resizeEvent(e);
    // Never negative: a viewport 300 wide gives 284, one 10 wide gives 0.
    setColumnWidth(0, qMax(0, viewport()->width() - 16));
}
