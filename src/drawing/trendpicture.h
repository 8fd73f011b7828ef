#pragma once

// The trend's drawing: each run's mean as a line over clock time, the lowest
// to highest of its readings as a band around it, a volts axis that follows
// what is in view and a time axis in clock times.

#include "history/trend.h"

#include <QRect>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

class QFontMetrics;
class QPainter;

// What a trend view shows: the runs numbered below `upTo` (see
// TrendHistory::Added; fewer than the trend holds while the view is paused) that
// ended in [from, to) on the monotonic clock. A view names its runs and its
// times, not positions in the trend, so that runs let go at the front never
// move it.
struct TrendSpan
{
    std::uint64_t upTo = 0;
    qint64 from = 0;
    qint64 to = 0;
};

// The view of the runs numbered below `upTo` over the last `span`
// milliseconds up to `present` (on the trend's clock), or up to the latest
// of them without one; over all of them when `span` is 0. With none of them
// kept, an empty view of the shortest span.
TrendSpan TrendSpanOf(const TrendHistory &trend, std::uint64_t upTo, qint64 span,
                      std::optional<qint64> present = std::nullopt);

// Ticks for an axis from `low` to `high`: 1, 2 or 5 times a power of ten
// apart, about `most` of them at most, and the decimals their labels need.
struct AxisTicks
{
    std::vector<double> values;
    int decimals = 0;
};
AxisTicks VoltTicks(double low, double high, int most);

// Clock-time ticks (milliseconds since the epoch) from `from` to `to`, about
// `most` at most: on whole seconds, minutes or hours of `zone`'s time, also
// across its changes of offset (daylight saving), or on its midnights of
// days, Mondays, months or years; and the pattern that labels them, with the
// date once they span more than a day.
struct TimeTicks
{
    std::vector<qint64> values;
    QString pattern;
};
TimeTicks ClockTicks(qint64 from, qint64 to, int most,
                     const QTimeZone &zone = QTimeZone::systemTimeZone());

// A tick of the time axis: where it is on the monotonic clock, and the wall
// clock it is labelled with.
struct TimeAxisTick
{
    qint64 at;
    qint64 wall;
    QString pattern;
};

// The time axis's ticks over `view`, from the `columns` it shows across
// `width` pixels. Runs carry their wall clock: where it stepped between them
// (NTP, a hand-set clock), each stretch of the axis is labelled with its own
// runs' times. Ticks at least `labelWidth` pixels apart; none without a run
// in view.
std::vector<TimeAxisTick> TimeAxisTicks(const std::vector<TrendColumn> &columns,
                                        const TrendSpan &view, int width, int labelWidth);

// Where DrawTrend draws the runs within `area`, inside its axes' labels.
QRect TrendPlotArea(const QRect &area, const QFontMetrics &metrics);

// Draws `view` of `trend` filling `area`, on white. The time axis is
// labelled with the wall-clock times of the runs it marks.
void DrawTrend(QPainter &painter, const QRect &area, const TrendHistory &trend, const TrendSpan &view);
