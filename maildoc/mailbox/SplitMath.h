#pragma once
// The arithmetic of the split windows, free of widgets so it can be checked case by case.
// Positions are along one axis (x for columns, y for rows) in the splitter's own coordinates.

#include <QRect>
#include <QSize>
#include <vector>

namespace SplitMath {

// One column (or row) of a splitter: its current size and the least it may be dragged to.
struct TPaneInfo
{
    int current = 0;
    int minimum = 0;
    bool operator==(const TPaneInfo&) const = default;
};

// The first size of a pane: the stored size when it is a real size that fits the client extent,
// otherwise extent / divisor. -1 and 0 mean "nothing stored"; any other size below 1 is treated
// the same, since it can only come from a damaged setting and would give a pane of negative size.
int InitialPaneSize(int stored, int extent, int divisor);
// Left column: a fifth of the client width. Upper right row: half of the client height.
int InitialLeftWidth(int stored, int clientWidth);
int InitialUpperHeight(int stored, int clientHeight);

// Where the pointer may go while it drags the bar between pane `bar` and pane `bar + 1`.
// Lower: the panes before `bar` keep their current sizes; pane `bar` cannot shrink if it is
// already at its minimum, otherwise every pane up to it may be pushed down to its minimum.
int TrackLowerBound(const std::vector<TPaneInfo>& panes, int bar, int gap, int border);
// Upper: every pane after the bar keeps at least its minimum (with the gaps between them), and
// half a gap is kept because the pointer sits in the middle of the bar.
int TrackUpperBound(const std::vector<TPaneInfo>& panes, int bar, int gap, int border, int clientExtent);
// The pointer clamped into both bounds. When the window is too small for both, the lower bound
// wins, so the panes before the bar are never squeezed by a drag.
int ClampTrackPoint(int point, const std::vector<TPaneInfo>& panes, int bar, int gap, int border,
                    int clientExtent);

// The least extent of a splitter along an axis: both borders, every pane but the last at its
// current size with its gap, the last at its minimum; plus what sits above the first pane
// (a frame's caption and bars; 0 for a splitter).
int MinimumExtent(const std::vector<TPaneInfo>& panes, int gap, int border, int nonClientBefore = 0);

// A window's requested geometry raised to its minimum size. When the left (top) edge is the one
// that moved and the right (bottom) edge stayed, the window grows back to the left (top), so the
// opposite edge stays where it was; otherwise the top-left corner stays.
QRect KeepMinimumSize(const QRect& current, const QRect& requested, const QSize& minimum);

} // namespace SplitMath
