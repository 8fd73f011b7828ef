/*
 * Keeps a bounded, time-ordered history of trend points and folds a stretch of it into per-column
 * summaries for drawing. When full, TrendHistory drops its oldest point and counts the drop in
 * Gone, so KeptBelow can turn a count of points ever added into a count of those still kept.
 * TrendColumns starts at FirstFrom's binary search and walks forward until the end time.
 */
#include "drawing/trend.h"

#include <algorithm>

// A capacity of zero becomes one, so Add always has room once it has dropped a point.
TrendHistory::TrendHistory(std::size_t capacity)
    : Limit(std::max<std::size_t>(capacity, 1))
{}

void TrendHistory::Add(TrendPoint point)
{
    // Searches and columns rely on the order; a clock that went back must
    // not break it.
    if (!Points.empty())
        point.at = std::max(point.at, Points.back().at);
    if (Points.size() == Limit) {
        Points.pop_front();
        ++Gone;
    }
    Points.push_back(point);
}

const TrendPoint &TrendHistory::At(std::size_t index) const
{
    Q_ASSERT(index < Points.size());
    return Points[index];
}

std::size_t TrendHistory::KeptBelow(std::uint64_t upTo) const
{
    // upTo counts points ever added: with 5 dropped and 10 kept, upTo 12 gives 7 kept points and
    // upTo 3 gives 0.
    return upTo <= Gone ? 0 : std::size_t(std::min<std::uint64_t>(upTo - Gone, Points.size()));
}

std::size_t TrendHistory::FirstFrom(qint64 at, std::size_t count) const
{
    // Only the first `count` points are searched, relying on the order that Add keeps.
    const auto end = Points.begin() + std::ptrdiff_t(std::min(count, Points.size()));
    return std::size_t(
        std::lower_bound(Points.begin(), end, at,
                         [](const TrendPoint &point, qint64 time) { return point.at < time; })
        - Points.begin());
}

std::vector<TrendColumn> TrendColumns(const TrendHistory &trend, std::size_t count, qint64 from,
                                      qint64 to, int columns)
{
    std::vector<TrendColumn> result(std::size_t(std::max(columns, 0)));
    if (columns <= 0 || to <= from)
        return result;
    const double perColumn = double(to - from) / columns;
    count = std::min(count, trend.Size());
    for (std::size_t i = trend.FirstFrom(from, count); i < count; ++i) {
        const TrendPoint &point = trend.At(i);
        if (point.at >= to)
            break;
        // from <= at < to: the column is in range; clamped all the same, so
        // that no rounding can write outside.
        const int index = std::clamp(int(double(point.at - from) / perColumn), 0, columns - 1);
        Q_ASSERT(point.at >= from && double(point.at - from) / perColumn < columns + 1e-6);
        TrendColumn &column = result[std::size_t(index)];
        const qint64 offset = point.wall - point.at;
        // The first point in a column sets every field; later ones only widen the ranges, while
        // the last one always sets meanLast, lastAt and lastOffset.
        if (column.runs++ == 0) {
            column.meanLow = column.meanHigh = column.meanFirst = point.mean;
            column.low = point.min;
            column.high = point.max;
            column.firstAt = point.at;
            column.firstOffset = offset;
        } else {
            column.meanLow = std::min(column.meanLow, point.mean);
            column.meanHigh = std::max(column.meanHigh, point.mean);
            column.low = std::min(column.low, point.min);
            column.high = std::max(column.high, point.max);
        }
        column.meanLast = point.mean;
        column.lastAt = point.at;
        column.lastOffset = offset;
    }
    return result;
}
