/*
 * Computes pane sizes, drag limits and least window sizes from plain numbers and rectangles,
 * keeping no state between calls. A drag goes through ClampTrackPoint, which takes its limits from
 * the two bound functions. First sizes go through InitialPaneSize, and window limits through
 * MinimumExtent and KeepMinimumSize.
 */
#include "maildoc/mailbox/SplitMath.h"

#include <algorithm>

namespace SplitMath {

int InitialPaneSize(int stored, int extent, int divisor)
{
    // A stored size equal to the extent is refused too, as it would leave the other pane nothing:
    // 1000 of 1000 with divisor 5 gives 200.
    if (stored >= 1 && stored < extent)
        return stored;
    return extent / divisor;
}

int InitialLeftWidth(int stored, int clientWidth)
{
    return InitialPaneSize(stored, clientWidth, 5);
}

int InitialUpperHeight(int stored, int clientHeight)
{
    return InitialPaneSize(stored, clientHeight, 2);
}

// With sizes 200 and 300, minimums 50 and 100, gap 4 and border 2, bar 1 gives 2 + 54 + 100 = 156.
int TrackLowerBound(const std::vector<TPaneInfo>& panes, int bar, int gap, int border)
{
    const int n = static_cast<int>(panes.size());
    if (bar < 0 || bar >= n)
        return border;
    const TPaneInfo& own = panes[bar];
    int bound = border;
    if (own.current == own.minimum) {
        for (int j = 0; j < bar; ++j)
            bound += panes[j].current + gap;
        bound += own.current;
    } else {
        for (int j = 0; j < bar; ++j)
            bound += panes[j].minimum + gap;
        bound += own.minimum;
    }
    return bound;
}

int TrackUpperBound(const std::vector<TPaneInfo>& panes, int bar, int gap, int border, int clientExtent)
{
    const int n = static_cast<int>(panes.size());
    int bound = clientExtent - border;
    if (bar < 0 || bar + 1 >= n)
        return bound;
    for (int j = bar + 2; j < n; ++j)
        bound -= panes[j].minimum + gap;
    bound -= panes[bar + 1].minimum;
    bound -= gap / 2;
    return bound;
}

int ClampTrackPoint(int point, const std::vector<TPaneInfo>& panes, int bar, int gap, int border,
                    int clientExtent)
{
    const int lower = TrackLowerBound(panes, bar, gap, border);
    const int upper = TrackUpperBound(panes, bar, gap, border, clientExtent);
    // The lower bound is applied last so that it wins; std::clamp would be undefined when lower
    // exceeds upper.
    return std::max(lower, std::min(point, upper));
}

int MinimumExtent(const std::vector<TPaneInfo>& panes, int gap, int border, int nonClientBefore)
{
    int extent = 2 * border + nonClientBefore;
    if (panes.empty())
        return extent;
    for (std::size_t j = 0; j + 1 < panes.size(); ++j)
        extent += panes[j].current + gap;
    return extent + panes.back().minimum;
}

QRect KeepMinimumSize(const QRect& current, const QRect& requested, const QSize& minimum)
{
    QRect r = requested;
    if (r.width() < minimum.width()) {
        const int missing = minimum.width() - r.width();
        const bool fromLeft = r.left() != current.left() && r.right() == current.right();
        r.setWidth(minimum.width());
        // setWidth keeps the left edge, so the shift restores the right one: a request for 250 to
        // 299 with minimum 120 becomes 180 to 299.
        if (fromLeft)
            r.moveLeft(requested.left() - missing);
    }
    if (r.height() < minimum.height()) {
        const int missing = minimum.height() - r.height();
        const bool fromTop = r.top() != current.top() && r.bottom() == current.bottom();
        r.setHeight(minimum.height());
        if (fromTop)
            r.moveTop(requested.top() - missing);
    }
    return r;
}

} // namespace SplitMath
