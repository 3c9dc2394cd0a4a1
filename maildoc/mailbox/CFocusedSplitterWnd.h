#pragma once
// The splitter of the mailbox window. Dragging a bar keeps the keyboard focus where it was when
// the drag started, never moves a bar past the minimum size of a pane, and the splitter never asks
// for less room than its panes need (CSplitterWnd::minimumSizeHint).
// Thread: UI thread only.

#include "maildoc/mailbox/SplitterWnd.h"

#include <QPointer>

class CFocusedSplitterWnd : public CSplitterWnd
{
    Q_OBJECT
public:
    CFocusedSplitterWnd(int rows, int columns, QWidget* parent = nullptr);

    // A drag of the bar between pane `bar` and pane `bar + 1`, with pointer positions along the
    // splitter's axis in its own coordinates. The bars' mouse handling calls these; a frame may
    // too (keyboard sizing).
    void StartTracking(int bar, int pointer);
    void TrackTo(int pointer);
    // accept = false leaves the bar where it was before the drag (only matters without live
    // resizing, where the bar moves on release).
    void StopTracking(bool accept);

    bool IsTracking() const { return m_trackBar >= 0; }
    // Set when a drag has ended; cleared when the next one starts.
    bool HasDragEnded() const { return m_dragEnded; }

private:
    bool m_dragEnded = false;
    // The window that had the focus when the current drag started.
    QPointer<QWidget> m_focusAtStart;
    int m_trackBar = -1;
    // Where on the bar the pointer took hold, so the bar does not jump under it.
    int m_grabOffset = 0;
    int m_pendingPos = -1;
};
