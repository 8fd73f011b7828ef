/*
 * Keeps runs as trend points in a bounded queue, oldest first, and reduces a time span of them to
 * pixel columns. Add drops the oldest point when the queue is full. FirstFrom binary-searches the
 * times, which works only because runs are added in the order they ended. TrendColumns then walks
 * once from that index.
 */
#include "measure/trend.h"

#include "measure/completedrun.h"

#include <algorithm>

TrendPoint TrendPointOf(const CompletedRun &run)
{
    return {run.end.toMSecsSinceEpoch(), run.average, float(run.spread.min), float(run.spread.max),
            float(run.spread.sd)};
}

RunTrend::RunTrend(std::size_t capacity)
    : Limit(std::max<std::size_t>(capacity, 1))
{}

void RunTrend::Add(const TrendPoint &point)
{
    if (Points.size() == Limit) {
        Points.pop_front();
        ++Gone;
    }
    Points.push_back(point);
}

std::size_t RunTrend::FirstFrom(qint64 at, std::size_t count) const
{
    const auto end = Points.begin() + std::ptrdiff_t(std::min(count, Points.size()));
    return std::size_t(
        std::lower_bound(Points.begin(), end, at,
                         [](const TrendPoint &point, qint64 time) { return point.at < time; })
        - Points.begin());
}

std::vector<TrendColumn> TrendColumns(const RunTrend &trend, std::size_t count, qint64 from,
                                      qint64 to, int columns)
{
    std::vector<TrendColumn> result(std::size_t(std::max(columns, 0)));
    // Negative columns give an empty vector; an empty or reversed span gives columns that hold no
    // runs.
    if (columns <= 0 || to <= from)
        return result;
    const double perColumn = double(to - from) / columns;
    count = std::min(count, trend.Size());
    for (std::size_t i = trend.FirstFrom(from, count); i < count; ++i) {
        const TrendPoint &point = trend.At(i);
        if (point.at >= to)
            break;
        // For example, with from 0, to 1000 and 10 columns, perColumn is 100 and a run at 250
        // lands in column 2; the clamp keeps a quotient that rounds up at the span's end in the
        // last column.
        TrendColumn &column
            = result[std::size_t(std::min(columns - 1, int(double(point.at - from) / perColumn)))];
        if (column.runs++ == 0) {
            column.meanLow = column.meanHigh = column.meanFirst = point.mean;
            column.low = point.min;
            column.high = point.max;
            column.firstAt = point.at;
        } else {
            column.meanLow = std::min(column.meanLow, point.mean);
            column.meanHigh = std::max(column.meanHigh, point.mean);
            column.low = std::min(column.low, point.min);
            column.high = std::max(column.high, point.max);
        }
        column.meanLast = point.mean;
        column.lastAt = point.at;
    }
    return result;
}
