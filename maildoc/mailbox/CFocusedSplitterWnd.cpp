/*
 * Replaces the built-in dragging of splitter bars with a tracking cycle that the splitter runs
 * itself. Each bar turns left-button events into positions along the splitter's axis and passes
 * them to StartTracking, TrackTo and StopTracking, in that order. m_trackBar is the state they
 * share: it is -1 outside a drag, and TrackTo and StopTracking then do nothing. With live resizing
 * the bar moves during TrackTo; otherwise a rubber band shows the place and the bar moves on
 * release.
 */
#include "maildoc/mailbox/CFocusedSplitterWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSplitterHandle>

namespace {
class CFocusedSplitterHandle : public QSplitterHandle
{
public:
    CFocusedSplitterHandle(Qt::Orientation orientation, CFocusedSplitterWnd* parent)
        : QSplitterHandle(orientation, parent), m_owner(parent)
    {
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            // NOLINTNEXTLINE(bugprone-parent-virtual-call): the splitter's own tracking replaces the handle's
            // drag
            QWidget::mousePressEvent(e);
            return;
        }
        // QSplitter puts handle i in front of widget i, so the handle between panes 0 and 1 has
        // index 1 and becomes bar 0.
        m_owner->StartTracking(m_owner->indexOf(this) - 1, Pointer(e));
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Only while this bar is tracked and the button that holds the capture is down.
        if (!m_owner->IsTracking() || !(e->buttons() & Qt::LeftButton)) {
            // NOLINTNEXTLINE(bugprone-parent-virtual-call): the splitter's own tracking replaces the handle's
            // drag
            QWidget::mouseMoveEvent(e);
            return;
        }
        m_owner->TrackTo(Pointer(e));
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || !m_owner->IsTracking()) {
            // NOLINTNEXTLINE(bugprone-parent-virtual-call): the splitter's own tracking replaces the handle's
            // drag
            QWidget::mouseReleaseEvent(e);
            return;
        }
        // The release point may differ from the last move, so it is tracked before the drag ends.
        m_owner->TrackTo(Pointer(e));
        m_owner->StopTracking(true);
        e->accept();
    }

private:
    int Pointer(const QMouseEvent* e) const
    {
        // Measured in the splitter's coordinates, because the bar itself moves under the pointer
        // during the drag.
        const QPoint p = m_owner->mapFromGlobal(e->globalPosition().toPoint());
        return orientation() == Qt::Horizontal ? p.x() : p.y();
    }
    CFocusedSplitterWnd* m_owner;
};
} // namespace

CFocusedSplitterWnd::CFocusedSplitterWnd(int rows, int columns, QWidget* parent)
    : CSplitterWnd(rows, columns, parent,
                   [this](Qt::Orientation o) { return new CFocusedSplitterHandle(o, this); })
{
}

void CFocusedSplitterWnd::StartTracking(int bar, int pointer)
{
    // A bar needs a pane on both sides: with 2 panes, bar 0 is accepted and bar 1 refused.
    if (bar < 0 || bar + 1 >= count())
        return;
    m_focusAtStart = QApplication::focusWidget();
    m_dragEnded = false;
    m_trackBar = bar;
    const QPoint at = handle(bar + 1)->pos();
    // A bar at 200 gripped at 203 gives an offset of 3; a pointer at 253 then puts the bar at 250,
    // unless a limit applies.
    m_grabOffset = pointer - (orientation() == Qt::Horizontal ? at.x() : at.y());
    m_pendingPos = -1;
}

void CFocusedSplitterWnd::TrackTo(int pointer)
{
    if (!IsTracking())
        return;
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    const int clamped =
        SplitMath::ClampTrackPoint(pointer, AxisPanes(), m_trackBar, GetGap(), GetBorder(), extent);
    const int pos = clamped - m_grabOffset;
    if (opaqueResize()) {
        moveSplitter(pos, m_trackBar + 1);
    } else {
        m_pendingPos = closestLegalPosition(pos, m_trackBar + 1);
        setRubberBand(m_pendingPos);
    }
}

void CFocusedSplitterWnd::StopTracking(bool accept)
{
    if (!IsTracking())
        return;
    if (!opaqueResize()) {
        setRubberBand(-1);
        // m_pendingPos is still -1 when no TrackTo came, and the bar then stays where it is.
        if (accept && m_pendingPos >= 0)
            moveSplitter(m_pendingPos, m_trackBar + 1);
    }
    // A pane may have taken the focus while it was resized; the user's place is where it was.
    if (m_focusAtStart && isAncestorOf(m_focusAtStart))
        m_focusAtStart->setFocus(Qt::OtherFocusReason);
    // The resets come last, since the code above still needs the bar, the position and the focus
    // widget.
    m_dragEnded = true;
    m_focusAtStart = nullptr;
    m_trackBar = -1;
    m_pendingPos = -1;
}
