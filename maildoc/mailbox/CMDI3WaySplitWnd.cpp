/*
 * Builds a frame of three panes from two nested splitters and keeps the window around it from
 * getting smaller than they need. CreatePanes calls the three factories and publishes the
 * splitters in m_outer and m_inner only when everything exists, so the getters give null or 0
 * until then. ShowInHost finds the window that really carries the frame and installs an event
 * filter on it. Each move or resize of that window then runs KeepMinimumSize, which compares it
 * with the last accepted geometry and corrects it if needed.
 */
#include "maildoc/mailbox/CMDI3WaySplitWnd.h"

#include "maildoc/mailbox/CFocusedSplitterWnd.h"
#include "maildoc/mailbox/SplitMath.h"
#include "suite/CBaseDocument.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <memory>

CMDI3WaySplitWnd::CMDI3WaySplitWnd(CBaseDocument* doc, PaneFactory leftPane, PaneFactory upperRightPane,
                                   PaneFactory lowerRightPane, QWidget* parent)
    : CBaseMDIChildWnd(doc, parent), m_makeLeft(std::move(leftPane)),
      m_makeUpperRight(std::move(upperRightPane)), m_makeLowerRight(std::move(lowerRightPane))
{
}

// m_watched is a QPointer, so it is null here if the watched window was destroyed first.
CMDI3WaySplitWnd::~CMDI3WaySplitWnd()
{
    if (m_watched)
        m_watched->removeEventFilter(this);
}

void CMDI3WaySplitWnd::SetInitialSizes(int leftWidth, int upperHeight)
{
    m_initialLeftWidth = leftWidth;
    m_initialUpperHeight = upperHeight;
}

QSize CMDI3WaySplitWnd::GetClientAreaSize()
{
    if (m_outer)
        return m_outer->size();
    // Let the main window's layout place an empty central widget: what it gets is the client
    // area, whatever tool and status bars the frame has.
    if (!centralWidget())
        setCentralWidget(new QWidget);
    // Runs the layout at once, so the size is right even before the frame has been shown.
    layout()->setGeometry(rect());
    return centralWidget()->size();
}

bool CMDI3WaySplitWnd::CreatePanes()
{
    return CreatePanes(GetClientAreaSize());
}

bool CMDI3WaySplitWnd::CreatePanes(const QSize& clientSize)
{
    // A second call would replace panes that are in use, so it is refused.
    if (m_outer)
        return false;
    const int w = clientSize.width();
    const int h = clientSize.height();
    const int leftWidth = SplitMath::InitialLeftWidth(m_initialLeftWidth, w);
    const int upperHeight = SplitMath::InitialUpperHeight(m_initialUpperHeight, h);
    CBaseDocument* doc = GetActiveDocument();

    // Owned here until the whole layout exists; a failure takes every pane made so far with it.
    auto outer = std::make_unique<CFocusedSplitterWnd>(1, 2);
    outer->setObjectName(QStringLiteral("outerSplitter"));
    outer->resize(w, h);
    // The factory gets the splitter as parent, so a view made as its child is deleted with it on
    // an early return.
    QWidget* left = m_makeLeft ? m_makeLeft(doc, outer.get()) : nullptr;
    if (!left || !outer->SetPane(0, 0, left))
        return false;
    left->resize(leftWidth, h);
    outer->SetColumnInfo(0, leftWidth, kLeftColumnMinimum);
    outer->SetRowInfo(0, h, kOuterRowMinimum);

    // A raw pointer is enough: the inner splitter is a child of the outer one, which the
    // unique_ptr holds.
    auto* inner = new CFocusedSplitterWnd(2, 1, outer.get());
    inner->setObjectName(QStringLiteral("innerSplitter"));
    inner->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    if (!outer->SetPane(0, 1, inner))
        return false;
    outer->SetColumnInfo(1, 0, kRightColumnMinimum);

    QWidget* upper = m_makeUpperRight ? m_makeUpperRight(doc, inner) : nullptr;
    if (!upper || !inner->SetPane(0, 0, upper))
        return false;
    // In a client area of 1000 by 600 with a left width of 200 and an upper height of 300, both
    // right panes start at 800 by 300.
    upper->resize(w - leftWidth, upperHeight);
    inner->SetRowInfo(0, upperHeight, kUpperRowMinimum);
    QWidget* lower = m_makeLowerRight ? m_makeLowerRight(doc, inner) : nullptr;
    if (!lower || !inner->SetPane(1, 0, lower))
        return false;
    lower->resize(w - leftWidth, h - upperHeight);
    inner->SetRowInfo(1, h - upperHeight, kLowerRowMinimum);

    m_inner = inner;
    // Ownership passes from the unique_ptr to the frame, as setCentralWidget takes the splitter
    // over and drops the placeholder that GetClientAreaSize may have set.
    m_outer = outer.release();
    setCentralWidget(m_outer);
    return true;
}

QWidget* CMDI3WaySplitWnd::GetLeftPane() const
{
    return m_outer ? m_outer->GetPane(0, 0) : nullptr;
}
QWidget* CMDI3WaySplitWnd::GetUpperRightPane() const
{
    return m_inner ? m_inner->GetPane(0, 0) : nullptr;
}
QWidget* CMDI3WaySplitWnd::GetLowerRightPane() const
{
    return m_inner ? m_inner->GetPane(1, 0) : nullptr;
}

QWidget* CMDI3WaySplitWnd::GetActivePane() const
{
    if (!m_outer)
        return nullptr;
    QWidget* pane = m_outer->GetActivePane();
    const QWidget* focus = QApplication::focusWidget();
    // The outer splitter's right pane is the inner splitter, never a view: the views there are
    // the inner splitter's to name.
    if (pane && pane != m_inner && focus && (pane == focus || pane->isAncestorOf(focus)))
        return pane;
    return m_inner ? m_inner->GetActivePane() : nullptr;
}

void CMDI3WaySplitWnd::SetActivePane(QWidget* pane)
{
    // Any other widget, the inner splitter included, is ignored, and so is null.
    if (pane && (pane == GetLeftPane() || pane == GetUpperRightPane() || pane == GetLowerRightPane()))
        pane->setFocus(Qt::OtherFocusReason);
}

int CMDI3WaySplitWnd::GetLeftPaneWidth() const
{
    int current = 0, minimum = 0;
    return m_outer && m_outer->GetColumnInfo(0, current, minimum) ? current : 0;
}

int CMDI3WaySplitWnd::GetUpperPaneHeight() const
{
    int current = 0, minimum = 0;
    return m_inner && m_inner->GetRowInfo(0, current, minimum) ? current : 0;
}

QSize CMDI3WaySplitWnd::GetMinimumWindowSize() const
{
    // The splitters say what they need (their minimumSizeHint); the frame's layout adds its bars
    // and the MDI sub-window its caption and borders.
    const QWidget* outer = GetOuterWindow();
    // Takes the larger of the two in each direction, so a minimum set explicitly on the window
    // counts too.
    return outer->minimumSizeHint().expandedTo(outer->minimumSize());
}

bool CMDI3WaySplitWnd::ShowInHost(bool makeVisible)
{
    // The base call comes first, because it may change which window carries the frame.
    const bool shown = CBaseMDIChildWnd::ShowInHost(makeVisible);
    WatchOuterWindow();
    return shown;
}

void CMDI3WaySplitWnd::WatchOuterWindow()
{
    QWidget* outer = GetOuterWindow();
    if (m_watched == outer)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    // The start geometry is recorded before the first check, so that KeepMinimumSize has something
    // to compare with.
    m_watched = outer;
    outer->installEventFilter(this);
    m_lastGeometry = outer->geometry();
    KeepMinimumSize();
}

bool CMDI3WaySplitWnd::eventFilter(QObject* watched, QEvent* e)
{
    // The event is only observed; it goes on to the base class and is not swallowed here.
    if (watched == m_watched && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
        KeepMinimumSize();
    return CBaseMDIChildWnd::eventFilter(watched, e);
}

void CMDI3WaySplitWnd::KeepMinimumSize()
{
    // The toolkit has no "position changing" step: the geometry is checked as soon as it has
    // changed, before anything is painted, and put right then.
    QWidget* outer = m_watched;
    // setGeometry below can send move and resize events before it returns, and m_adjusting stops
    // those from entering again. A minimized window is skipped, since its geometry says nothing
    // about the size the panes get.
    if (!outer || m_adjusting || outer->isMinimized())
        return;
    const QRect requested = outer->geometry();
    // Unchanged geometry is not enough to stop here: the minimum may have grown since the last
    // check, so the size must also still cover it.
    if (requested == m_lastGeometry &&
        requested.size().expandedTo(GetMinimumWindowSize()) == requested.size())
        return;
    const QRect kept = SplitMath::KeepMinimumSize(m_lastGeometry, requested, GetMinimumWindowSize());
    if (kept != requested) {
        m_adjusting = true;
        outer->setGeometry(kept);
        m_adjusting = false;
    }
    // The corrected rectangle is stored, not the requested one, so the next comparison starts from
    // an accepted place.
    m_lastGeometry = kept;
}
