/*
 * Runs are kept in a bounded deque, with a second deque holding the extremes of every BlockRuns
 * consecutive runs. Both are indexed by run number less what was dropped, so letting runs go at
 * the front shifts neither. Add keeps the two deques in step. ExtremesOf reads whole blocks and
 * only the ragged ends run by run. TrendColumns walks the columns left to right, finding each
 * column's end by a short scan or a FirstFrom search, then asks ExtremesOf for its extremes.
 */
#include "history/trend.h"

#include <algorithm>
#include <climits>
#include <cmath>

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
        // Once Gone reaches a multiple of BlockRuns, every run of the oldest block has been
        // dropped, so that block goes too.
        if (++Gone % BlockRuns == 0)
            Blocks.pop_front();
    }
    // Added() counts the runs before this one, so it is this run's number: run 512 opens block 2,
    // and run 513 widens it.
    if (Added() % BlockRuns == 0) {
        Blocks.push_back({point.mean, point.mean, point.min, point.max});
    } else {
        Block &block = Blocks.back();
        block.meanLow = std::min(block.meanLow, point.mean);
        block.meanHigh = std::max(block.meanHigh, point.mean);
        block.low = std::min(block.low, point.min);
        block.high = std::max(block.high, point.max);
    }
    Points.push_back(point);
}

TrendHistory::Extremes TrendHistory::ExtremesOf(std::size_t first, std::size_t end) const
{
    Q_ASSERT(first < end && end <= Points.size());
    // Infinite starting values make the first run or block taken replace all four.
    Extremes result{HUGE_VALF, -HUGE_VALF, HUGE_VALF, -HUGE_VALF};
    auto take = [&result](const Extremes &some) {
        result.meanLow = std::min(result.meanLow, some.meanLow);
        result.meanHigh = std::max(result.meanHigh, some.meanHigh);
        result.low = std::min(result.low, some.low);
        result.high = std::max(result.high, some.high);
    };
    auto one = [&](std::size_t index) {
        const TrendPoint &point = Points[index];
        take({point.mean, point.mean, point.min, point.max});
    };
    // Kept run i is run number Gone + i, in block (Gone + i) / BlockRuns; a
    // block is taken whole only when all its runs are kept and in range.
    const std::uint64_t firstNumber = Gone + first, endNumber = Gone + end;
    // With Gone 100, first 0 and end 700, numbers run 100..799: firstWhole 1 and endWhole 3, so
    // runs 100..255 are read singly, blocks 1 and 2 whole, then runs 768..799.
    const std::uint64_t firstWhole = (firstNumber + BlockRuns - 1) / BlockRuns;
    const std::uint64_t endWhole = endNumber / BlockRuns;
    // No whole block lies in the range, as when it falls inside one block, so every run is read.
    if (firstWhole >= endWhole) {
        for (std::size_t i = first; i < end; ++i)
            one(i);
        return result;
    }
    // A block's place in Blocks is its number less that of the oldest block with a kept run.
    const std::uint64_t firstKeptBlock = Gone / BlockRuns;
    for (std::uint64_t n = firstNumber; n < firstWhole * BlockRuns; ++n)
        one(std::size_t(n - Gone));
    for (std::uint64_t k = firstWhole; k < endWhole; ++k)
        take(Blocks[std::size_t(k - firstKeptBlock)]);
    for (std::uint64_t n = endWhole * BlockRuns; n < endNumber; ++n)
        one(std::size_t(n - Gone));
    return result;
}

const TrendPoint &TrendHistory::At(std::size_t index) const
{
    Q_ASSERT(index < Points.size());
    return Points[index];
}

std::size_t TrendHistory::KeptBelow(std::uint64_t upTo) const
{
    // Runs numbered below Gone are gone; the rest count up to the number kept.
    return upTo <= Gone ? 0 : std::size_t(std::min<std::uint64_t>(upTo - Gone, Points.size()));
}

std::size_t TrendHistory::FirstFrom(qint64 at, std::size_t count) const
{
    // The binary search needs at to be non-decreasing, which Add keeps by clamping.
    const auto end = Points.begin() + std::ptrdiff_t(std::min(count, Points.size()));
    return std::size_t(
        std::lower_bound(Points.begin(), end, at,
                         [](const TrendPoint &point, qint64 time) { return point.at < time; })
        - Points.begin());
}

std::vector<TrendColumn> TrendColumns(const TrendHistory &trend, std::size_t count, qint64 from,
                                      qint64 to, int columns)
{
    // A zero width or empty time range gives that many zeroed columns (none when negative).
    std::vector<TrendColumn> result(std::size_t(std::max(columns, 0)));
    if (columns <= 0 || to <= from)
        return result;
    // With from 0, to 1000 and 3 columns, column 0 ends at ceil(333.3) = 334, column 1 at 667, and
    // the last exactly at to.
    const double perColumn = double(to - from) / columns;
    count = std::min(count, trend.Size());
    // Column c holds the runs that ended in [from + c * perColumn, ...): its
    // first is found by a search, so that a column costs its blocks, not its
    // runs.
    std::size_t first = trend.FirstFrom(from, count);
    // Once the runs run out, the remaining columns stay zeroed.
    for (int c = 0; c < columns && first < count; ++c) {
        const qint64 columnEnd
            = c + 1 == columns ? to : from + qint64(std::ceil(perColumn * (c + 1)));
        std::size_t end = first;
        // Most columns of a close view hold a run or two: look before searching.
        while (end < count && end - first < 4 && trend.At(end).at < columnEnd)
            ++end;
        // Four runs found and maybe more: the column's end is found by binary search instead.
        if (end - first == 4)
            end = trend.FirstFrom(columnEnd, count);
        // An empty column keeps runs 0, and first stays put for the next column.
        if (end == first)
            continue;
        const TrendPoint &firstRun = trend.At(first), &lastRun = trend.At(end - 1);
        const TrendHistory::Extremes extremes = trend.ExtremesOf(first, end);
        TrendColumn &column = result[std::size_t(c)];
        column.runs = int(std::min<std::size_t>(end - first, INT_MAX));
        column.meanLow = extremes.meanLow;
        column.meanHigh = extremes.meanHigh;
        column.low = extremes.low;
        column.high = extremes.high;
        column.meanFirst = firstRun.mean;
        column.meanLast = lastRun.mean;
        column.firstAt = firstRun.at;
        column.lastAt = lastRun.at;
        // The wall-minus-monotonic offsets at both ends let labels follow a wall clock that
        // stepped within the column.
        column.firstOffset = firstRun.wall - firstRun.at;
        column.lastOffset = lastRun.wall - lastRun.at;
        first = end;
    }
    return result;
}
