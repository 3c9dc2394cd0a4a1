/*
 * Lays out a fixed set of slots along one axis on top of QSplitter, starting with placeholder
 * widgets that SetPane swaps for real panes. Sizes are stored per row and per column: the list
 * along the axis drives the layout through ApplyIdealSizes, while the other feeds the minimum
 * across it. Changes of these sizes and bar moves end in SizesChanged, which makes the surrounding
 * layouts ask for minimumSizeHint again; that in turn asks any nested splitters. Focus changes are
 * recorded so that the active pane stays known after the focus leaves.
 */
#include "maildoc/mailbox/SplitterWnd.h"

#include <QApplication>
#include <algorithm>

namespace {
// A minimum of 0 would let the toolkit fall back to the pane widget's own size hint; the pane's
// declared minimum is meant to be the only limit, so the least explicit value is one pixel.
int ExplicitMinimum(int minimum)
{
    return std::max(1, minimum);
}
} // namespace

CSplitterWnd::CSplitterWnd(int rows, int columns, QWidget* parent) : CSplitterWnd(rows, columns, parent, {})
{
}

// The column count and both info lists are computed from members initialized earlier, so the
// declaration order in the class matters. If both counts exceed 1 and assertions are off, rows
// win: 2 by 3 becomes 2 by 1.
CSplitterWnd::CSplitterWnd(int rows, int columns, QWidget* parent, HandleFactory makeHandle)
    : QSplitter(parent), m_makeHandle(std::move(makeHandle)), m_rows(std::max(1, rows)),
      m_columns(m_rows > 1 ? 1 : std::max(1, columns)), m_rowInfo(static_cast<std::size_t>(m_rows)),
      m_columnInfo(static_cast<std::size_t>(m_columns))
{
    Q_ASSERT(rows == 1 || columns == 1);
    // This must come before the slots are added, because createHandle passes the current
    // orientation to the factory. A 1 by 1 splitter counts as horizontal.
    setOrientation(m_columns > 1 || m_rows == 1 ? Qt::Horizontal : Qt::Vertical);
    setChildrenCollapsible(false);
    const int n = std::max(m_rows, m_columns);
    for (int i = 0; i < n; ++i) {
        addWidget(new QWidget); // an empty slot until SetPane fills it
        // The last pane takes what the window gains or loses; the others keep their size.
        setStretchFactor(i, i == n - 1 ? 1 : 0);
    }
    m_panes.resize(static_cast<std::size_t>(n));
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    connect(this, &QSplitter::splitterMoved, this, &CSplitterWnd::SizesChanged);
}

void CSplitterWnd::SizesChanged()
{
    // The least size depends on the current sizes, here and in every splitter around this one.
    for (QWidget* w = this; w; w = w->parentWidget()) {
        w->updateGeometry();
        // The first ancestor of another kind is still notified before the walk ends, since it may
        // hold the layout around the outermost splitter.
        if (!qobject_cast<CSplitterWnd*>(w))
            break;
    }
}

CSplitterWnd::~CSplitterWnd()
{
    // The panes are destroyed after this destructor (by the widget base), and the focus moves as
    // they go: no focus change may reach a splitter that is no longer one.
    disconnect(m_focusConnection);
}

QSplitterHandle* CSplitterWnd::createHandle()
{
    // The public constructor passes an empty factory, which tests false here and selects the
    // toolkit's own bar.
    return m_makeHandle ? m_makeHandle(orientation()) : QSplitter::createHandle();
}

int CSplitterWnd::SlotIndex(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return -1;
    // The range check has already forced the index across the axis to 0, so the other one alone
    // names the slot.
    return orientation() == Qt::Horizontal ? column : row;
}

bool CSplitterWnd::SetPane(int row, int column, QWidget* pane)
{
    const int index = SlotIndex(row, column);
    if (index < 0 || !pane)
        return false;
    QWidget* old = widget(index);
    // Without this return, giving a slot the pane it already holds would delete that pane below.
    if (old == pane)
        return true;
    // A view made with the splitter as its parent has already been taken in at the end (the
    // toolkit's splitter adopts new children); inserting moves it into its slot.
    insertWidget(index, pane);
    if (widget(index) != pane)
        return false;
    // The old widget goes only after the new one is in place, which brings the later panes back to
    // their own indexes: A, B becomes P, A, B and then P, B.
    delete old;
    m_panes[static_cast<std::size_t>(index)] = pane;
    // QSplitter keeps the stretch factor in the widget's size policy, and the minimum belongs to
    // the widget as well, so both must be set again for each new pane.
    setStretchFactor(index, index == count() - 1 ? 1 : 0);
    const int minimum = ExplicitMinimum(AxisInfo()[static_cast<std::size_t>(index)].minimum);
    if (orientation() == Qt::Horizontal)
        pane->setMinimumWidth(minimum);
    else
        pane->setMinimumHeight(minimum);
    return true;
}

QWidget* CSplitterWnd::GetPane(int row, int column) const
{
    const int index = SlotIndex(row, column);
    return index < 0 ? nullptr : m_panes[static_cast<std::size_t>(index)].data();
}

QWidget* CSplitterWnd::GetActivePane() const
{
    if (QWidget* focus = QApplication::focusWidget()) {
        for (const QPointer<QWidget>& pane : m_panes) {
            if (pane && (pane == focus || pane->isAncestorOf(focus)))
                return pane;
        }
    }
    // This is a guarded pointer, so it reads as null once the remembered pane has been deleted.
    return m_lastActive;
}

// Neither a null widget nor one outside the panes clears the remembered pane; only focus inside
// another pane replaces it.
void CSplitterWnd::OnFocusChanged(QWidget* now)
{
    if (!now)
        return;
    for (const QPointer<QWidget>& pane : m_panes) {
        if (pane && (pane == now || pane->isAncestorOf(now))) {
            m_lastActive = pane;
            return;
        }
    }
}

std::vector<CSplitterWnd::TInfo>& CSplitterWnd::AxisInfo()
{
    return orientation() == Qt::Horizontal ? m_columnInfo : m_rowInfo;
}

const std::vector<CSplitterWnd::TInfo>& CSplitterWnd::AxisInfo() const
{
    return orientation() == Qt::Horizontal ? m_columnInfo : m_rowInfo;
}

// In a vertical splitter the values are only stored, for use as the minimum across the axis. In a
// horizontal one the whole axis returns to its ideal sizes, so widths set by dragging do not
// survive this call.
void CSplitterWnd::SetColumnInfo(int column, int ideal, int minimum)
{
    if (column < 0 || column >= m_columns)
        return;
    m_columnInfo[static_cast<std::size_t>(column)] = {ideal, minimum};
    if (orientation() == Qt::Horizontal) {
        widget(column)->setMinimumWidth(ExplicitMinimum(minimum));
        ApplyIdealSizes();
    }
    SizesChanged();
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
    if (row < 0 || row >= m_rows)
        return;
    m_rowInfo[static_cast<std::size_t>(row)] = {ideal, minimum};
    if (orientation() == Qt::Vertical) {
        widget(row)->setMinimumHeight(ExplicitMinimum(minimum));
        ApplyIdealSizes();
    }
    SizesChanged();
}

// Across the axis there is a single column, so its current size is the full contents width. On
// false the output arguments are left untouched.
bool CSplitterWnd::GetColumnInfo(int column, int& current, int& minimum) const
{
    if (column < 0 || column >= m_columns)
        return false;
    current = orientation() == Qt::Horizontal ? sizes().value(column) : contentsRect().width();
    minimum = m_columnInfo[static_cast<std::size_t>(column)].minimum;
    return true;
}

bool CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const
{
    if (row < 0 || row >= m_rows)
        return false;
    current = orientation() == Qt::Vertical ? sizes().value(row) : contentsRect().height();
    minimum = m_rowInfo[static_cast<std::size_t>(row)].minimum;
    return true;
}

// With contents 800 wide, a bar of 4, ideals 200 and 0 and minimums 50 and 100, the first pane
// gets 200 and the last max(0, 100, 596) = 596. If the wanted sizes do not add up to the extent,
// setSizes spreads the difference over the panes.
void CSplitterWnd::ApplyIdealSizes()
{
    const std::vector<TInfo>& info = AxisInfo();
    const int n = static_cast<int>(info.size());
    const QRect contents = contentsRect();
    const int extent = orientation() == Qt::Horizontal ? contents.width() : contents.height();
    QList<int> wanted;
    int used = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const int size =
            std::max(info[static_cast<std::size_t>(i)].ideal, info[static_cast<std::size_t>(i)].minimum);
        wanted << size;
        used += size + handleWidth();
    }
    const TInfo& last = info.back();
    wanted << std::max({last.ideal, last.minimum, extent - used});
    setSizes(wanted);
}

std::vector<SplitMath::TPaneInfo> CSplitterWnd::AxisPanes() const
{
    const std::vector<TInfo>& info = AxisInfo();
    const QList<int> current = sizes();
    std::vector<SplitMath::TPaneInfo> panes;
    for (int i = 0; i < count(); ++i) {
        SplitMath::TPaneInfo p{current.value(i), info[static_cast<std::size_t>(i)].minimum};
        // A nested splitter's need can grow as its own bars move, so it is asked each time: a
        // declared minimum of 100 becomes 154 if the nested one needs 154.
        if (const auto* nested = qobject_cast<const CSplitterWnd*>(widget(i))) {
            const QSize need = nested->minimumSizeHint();
            p.minimum = std::max(p.minimum, orientation() == Qt::Horizontal ? need.width() : need.height());
        }
        panes.push_back(p);
    }
    return panes;
}

int CSplitterWnd::CrossMinimum() const
{
    const std::vector<TInfo>& across = orientation() == Qt::Horizontal ? m_rowInfo : m_columnInfo;
    // The list across the axis has exactly one entry, so front() is the declared minimum; nested
    // splitters can only raise it.
    int minimum = across.front().minimum;
    for (int i = 0; i < count(); ++i) {
        if (const auto* nested = qobject_cast<const CSplitterWnd*>(widget(i))) {
            const QSize need = nested->minimumSizeHint();
            minimum = std::max(minimum, orientation() == Qt::Horizontal ? need.height() : need.width());
        }
    }
    return minimum;
}

// Horizontal example: border 0, gap 4, a first pane now 200 wide, a last pane with minimum 100 and
// a cross minimum of 150 give 304 by 150.
QSize CSplitterWnd::minimumSizeHint() const
{
    const int along = SplitMath::MinimumExtent(AxisPanes(), GetGap(), GetBorder());
    const int across = 2 * GetBorder() + CrossMinimum();
    return orientation() == Qt::Horizontal ? QSize(along, across) : QSize(across, along);
}
