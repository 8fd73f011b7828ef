#pragma once

// Where a trend window looks. It follows (the span chosen up to the present,
// or a whole recording as it grows) until the user zooms or pans; then it
// holds that stretch of time. Home follows again; Back returns to the view
// before. Logic alone: the window hands in what it shows and where the
// pointer is, so that no clock or screen is needed to test it.

#include <QtGlobal>

#include <optional>
#include <vector>

// Milliseconds [from, to) on a trend's time axis.
struct TimeRange
{
    qint64 from = 0;
    qint64 to = 0;
    friend bool operator==(const TimeRange &, const TimeRange &) = default;
};

class TrendNavigation
{
public:
    // A view is at least a second and at most a thousand years wide, and
    // stays within ten thousand years of 1970, so that no arithmetic on it
    // overflows.
    static constexpr qint64 ShortestSpan = 1'000;
    static constexpr qint64 LongestSpan = qint64(1000) * 366 * 86'400'000;
    static constexpr qint64 FurthestTime = qint64(10'000) * 366 * 86'400'000;
    // Views Back can return to.
    static constexpr std::size_t Remembered = 100;

    // What to show when following would show `followed`.
    TimeRange View(TimeRange followed) const { return Held.value_or(followed); }
    bool Following() const { return !Held; }

    // Zooms `shown` by `factor` (below 1 closer, above 1 further) around the
    // point `at` of it (0 its left edge, 1 its right), which stays where it is.
    void Zoom(TimeRange shown, double at, double factor);
    // Moves `shown` by `fraction` of its width, later for a positive one.
    // A drag moves the view it started from and is remembered once, at its
    // start: `remember` false for its later steps.
    void Move(TimeRange shown, double fraction, bool remember = true);
    // Follows again.
    void Home();
    // The view before the last change; false when there is none.
    bool Back();

private:
    void Go(std::optional<TimeRange> next, bool remember);

    std::optional<TimeRange> Held;
    std::vector<std::optional<TimeRange>> Before;
};
