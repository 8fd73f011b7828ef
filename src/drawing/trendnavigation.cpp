/*
 * Turns zoom, pan, home and back requests into the held view, with Go as the one place that
 * changes it and stores the previous view for Back. Bounded clamps width and start so that every
 * held range stays within the class's limits.
 */
#include "drawing/trendnavigation.h"

#include <algorithm>
#include <cmath>

namespace {

TimeRange Bounded(double from, double span)
{
    span = std::clamp(span, double(TrendNavigation::ShortestSpan),
                      double(TrendNavigation::LongestSpan));
    from = std::clamp(from, -double(TrendNavigation::FurthestTime),
                      double(TrendNavigation::FurthestTime));
    const qint64 start = qint64(std::llround(from));
    return {start, start + qint64(std::llround(span))};
}

} // namespace

void TrendNavigation::Zoom(TimeRange shown, double at, double factor)
{
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    at = std::clamp(at, 0.0, 1.0);
    const double span = double(shown.to - shown.from);
    // The pivot keeps its fraction of the width: zooming 0..1000 by 2 at 0.25 pivots on 250 and
    // gives -250..1750.
    const double pivot = double(shown.from) + at * span;
    const double wider = std::clamp(span * factor, double(ShortestSpan), double(LongestSpan));
    Go(Bounded(pivot - at * wider, wider), true);
}

void TrendNavigation::Move(TimeRange shown, double fraction, bool remember)
{
    if (!std::isfinite(fraction))
        return;
    const double span = double(shown.to - shown.from);
    Go(Bounded(double(shown.from) + fraction * span, span), remember);
}

void TrendNavigation::Home()
{
    if (Held)
        Go(std::nullopt, true);
}

bool TrendNavigation::Back()
{
    if (Before.empty())
        return false;
    Held = Before.back();
    Before.pop_back();
    return true;
}

void TrendNavigation::Go(std::optional<TimeRange> next, bool remember)
{
    if (remember && next != Held) {
        // The oldest entry is dropped once Remembered are stored; a step that leaves the view
        // unchanged is not stored.
        if (Before.size() == Remembered)
            Before.erase(Before.begin());
        Before.push_back(Held);
    }
    Held = next;
}
