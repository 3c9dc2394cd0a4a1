#pragma once
// The MDI child frame with three panes: one column on the left over the full height, and on the
// right two rows, one above the other. Two nested CFocusedSplitterWnd build it: the outer one
// (1 row, 2 columns) and the inner one (2 rows, 1 column) in the outer's column 1. The mailbox
// frame derives from it and gives the three views.
// Thread: UI thread only.

#include "suite/CBaseMDIChildWnd.h"

#include <QPointer>
#include <QRect>
#include <functional>

class CBaseDocument;
class CFocusedSplitterWnd;

class CMDI3WaySplitWnd : public CBaseMDIChildWnd
{
    Q_OBJECT
public:
    // Makes the view of one pane inside `parent`, joined to the frame's document (the frame's
    // creation context). Null when the view cannot be made.
    using PaneFactory = std::function<QWidget*(CBaseDocument* doc, QWidget* parent)>;

    // Pane minimums (pixels).
    static constexpr int kLeftColumnMinimum = 50;
    static constexpr int kRightColumnMinimum = 50;
    static constexpr int kOuterRowMinimum = 100;
    static constexpr int kUpperRowMinimum = 50;
    static constexpr int kLowerRowMinimum = 50;

    CMDI3WaySplitWnd(CBaseDocument* doc, PaneFactory leftPane, PaneFactory upperRightPane,
                     PaneFactory lowerRightPane, QWidget* parent = nullptr);
    ~CMDI3WaySplitWnd() override;

    // The sizes to start with (stored by the owner); -1 or 0 = the default (a fifth of the width,
    // half of the height). Only used by CreatePanes, and only when they fit the client area.
    void SetInitialSizes(int leftWidth, int upperHeight);
    int GetInitialLeftWidth() const { return m_initialLeftWidth; }
    int GetInitialUpperHeight() const { return m_initialUpperHeight; }

    // The client-creation step: builds both splitters and the three views in a client area of the
    // given size. False (and no panes) when a view cannot be made or the panes exist already.
    bool CreatePanes(const QSize& clientSize);
    // The same, in the client area the frame has now (its size less its tool and status bars).
    bool CreatePanes();
    QSize GetClientAreaSize();

    QWidget* GetLeftPane() const;
    QWidget* GetUpperRightPane() const;
    QWidget* GetLowerRightPane() const;
    // The outer splitter's active pane, or the inner splitter's when the outer one's is not the
    // one holding the focus.
    QWidget* GetActivePane() const;
    // Gives the keyboard focus to a pane (one of the three views).
    void SetActivePane(QWidget* pane);

    // The current width of the left column and height of the upper right row, for storing.
    int GetLeftPaneWidth() const;
    int GetUpperPaneHeight() const;

    CFocusedSplitterWnd* GetOuterSplitter() const { return m_outer; }
    CFocusedSplitterWnd* GetInnerSplitter() const { return m_inner; }

    // The least size of the window the user sees (the MDI sub-window, or the frame itself).
    QSize GetMinimumWindowSize() const;

    bool ShowInHost(bool makeVisible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void WatchOuterWindow();
    void KeepMinimumSize();

    PaneFactory m_makeLeft;
    PaneFactory m_makeUpperRight;
    PaneFactory m_makeLowerRight;
    QPointer<CFocusedSplitterWnd> m_outer;
    QPointer<CFocusedSplitterWnd> m_inner;
    int m_initialLeftWidth = -1;
    int m_initialUpperHeight = -1;

    QPointer<QWidget> m_watched;
    // Where the outer window was after the last check, to tell a resize from the left or top edge.
    QRect m_lastGeometry;
    bool m_adjusting = false;
};
