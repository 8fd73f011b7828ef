#pragma once

// The means and spreads of the runs over time, for the trend. Adding a run
// costs a few bytes and no copying; a view asks for them a pixel column at a
// time, the lowest and highest of the runs each column holds, as an
// oscilloscope draws, so that drawing a day of runs costs no more than one
// pass over them.

#include <QtGlobal>

#include <cstddef>
#include <deque>
#include <vector>

struct CompletedRun;

// One run as the trend keeps it: when it ended (milliseconds since the
// epoch) and its mean, lowest and highest reading and standard deviation, in
// reading units.
struct TrendPoint
{
    qint64 at = 0;
    float mean = 0;
    float min = 0;
    float max = 0;
    float sd = 0;
};

TrendPoint TrendPointOf(const CompletedRun &run);

class RunTrend
{
public:
    // Six days of Auto (two runs a second), 24 MiB; past that the oldest
    // runs go, so that the program can run for ever.
    static constexpr std::size_t DefaultCapacity = std::size_t(1) << 20;

    explicit RunTrend(std::size_t capacity = DefaultCapacity);

    // Runs come in the order they ended.
    void Add(const TrendPoint &point);

    std::size_t Size() const { return Points.size(); }
    const TrendPoint &At(std::size_t index) const { return Points[index]; } // 0: the oldest kept
    std::size_t Capacity() const { return Limit; }
    // Runs let go to stay within the capacity.
    std::size_t Dropped() const { return Gone; }
    // What the kept runs take, in bytes.
    std::size_t MemoryBytes() const { return Points.size() * sizeof(TrendPoint); }

    // The index of the first run that ended at or after `at`, among the
    // first `count`.
    std::size_t FirstFrom(qint64 at, std::size_t count) const;

private:
    std::deque<TrendPoint> Points;
    std::size_t Limit;
    std::size_t Gone = 0;
};

// The runs that one pixel column of a view holds.
struct TrendColumn
{
    int runs = 0;                      // none: the column is empty
    float meanLow = 0, meanHigh = 0;   // the lowest and highest mean
    float meanFirst = 0, meanLast = 0; // the means of its first and last run
    float low = 0, high = 0;           // the lowest and highest reading
    qint64 firstAt = 0, lastAt = 0;
};

// The first `count` runs that ended in [from, to) over `columns` columns of
// equal time.
std::vector<TrendColumn> TrendColumns(const RunTrend &trend, std::size_t count, qint64 from,
                                      qint64 to, int columns);
