#pragma once

// The trend's drawing: each run's mean as a line over clock time, the lowest
// to highest of its readings as a band around it, a volts axis that follows
// what is in view and a time axis in clock times.

#include "measure/trend.h"

#include <QRect>
#include <QString>

#include <vector>

class QPainter;

// What a trend view shows: the first `count` runs of the trend (fewer than
// it holds while the view is paused), the last `span` milliseconds up to the
// latest of them, or all of them when `span` is 0.
struct TrendView
{
    std::size_t count = 0;
    qint64 span = 0;
};

// The time range of `view`: [from, to) in milliseconds since the epoch.
struct TrendTimes
{
    qint64 from = 0;
    qint64 to = 0;
};
TrendTimes TrendTimesOf(const RunTrend &trend, const TrendView &view);

// Ticks for an axis from `low` to `high`: 1, 2 or 5 times a power of ten
// apart, about `most` of them at most, and the decimals their labels need.
struct AxisTicks
{
    std::vector<double> values;
    int decimals = 0;
};
AxisTicks VoltTicks(double low, double high, int most);

// Clock-time ticks (milliseconds since the epoch, local time) from `from` to
// `to`, on whole seconds, minutes or hours, about `most` at most; and the
// pattern that labels them.
struct TimeTicks
{
    std::vector<qint64> values;
    QString pattern;
};
TimeTicks ClockTicks(qint64 from, qint64 to, int most);

// Draws `view` of `trend` filling `area`, on white.
void DrawTrend(QPainter &painter, const QRect &area, const RunTrend &trend, const TrendView &view);
