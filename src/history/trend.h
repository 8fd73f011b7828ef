#pragma once

// The means and spreads of the runs over time, for the trend. Adding a run
// costs a few bytes and no copying; a view asks for them a pixel column at a
// time, the lowest and highest of the runs each column holds, as an
// oscilloscope draws, so that drawing a day of runs costs no more than one
// pass over them.
//
// Every BlockRuns runs also keep their lowest and highest, so that a column
// over a month of runs reads a few thousand of these, not its runs.
//
// Runs are placed by a monotonic clock, which never steps: the wall clock
// does (NTP, a hand-set clock, a resumed machine), and is kept beside it only
// for what people read.

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// One run as the trend keeps it: when it ended, on the monotonic clock (its
// place on the time axis) and on the wall clock (milliseconds since the
// epoch, for labels), and its mean, lowest and highest reading and standard
// deviation, in volts.
struct TrendPoint
{
    qint64 at = 0;
    qint64 wall = 0;
    float mean = 0;
    float min = 0;
    float max = 0;
    float sd = 0;
};

class TrendHistory
{
public:
    // Six days of Auto (two runs a second), 32 MiB; past that the oldest
    // runs go, so that the program can run for ever.
    static constexpr std::size_t DefaultCapacity = std::size_t(1) << 20;
    // A recording read back: a year of Auto, 2 GiB; a longer one keeps its
    // last runs.
    static constexpr std::size_t RecordingCapacity = std::size_t(1) << 26;
    // Runs a block sums up.
    static constexpr std::size_t BlockRuns = 256;

    explicit TrendHistory(std::size_t capacity = DefaultCapacity);

    // Runs come in the order they ended; one placed before the latest (a
    // clock handed in that went back) is placed at the latest's time, so
    // that the runs stay in time order.
    void Add(TrendPoint point);

    std::size_t Size() const { return Points.size(); }
    const TrendPoint &At(std::size_t index) const; // 0: the oldest kept
    std::size_t Capacity() const { return Limit; }
    // Runs let go to stay within the capacity.
    std::uint64_t Dropped() const { return Gone; }
    // Every run added so far, kept or let go. Runs are numbered from 0 in
    // the order they came: run n is kept at n - Dropped(), while it is kept.
    std::uint64_t Added() const { return Gone + Points.size(); }
    // How many of the kept runs are numbered below `upTo`.
    std::size_t KeptBelow(std::uint64_t upTo) const;
    // What the kept runs take, in bytes.
    std::size_t MemoryBytes() const
    {
        return Points.size() * sizeof(TrendPoint) + Blocks.size() * sizeof(Block);
    }

    // The index of the first run that ended at or after `at`, among the
    // first `count` kept.
    std::size_t FirstFrom(qint64 at, std::size_t count) const;

    // The lowest and highest mean and reading of the kept runs [first, end).
    struct Extremes
    {
        float meanLow, meanHigh, low, high;
    };
    Extremes ExtremesOf(std::size_t first, std::size_t end) const;

private:
    // The runs numbered [k * BlockRuns, (k + 1) * BlockRuns) for block k,
    // kept at k - (Gone / BlockRuns) while any of them is.
    using Block = Extremes;

    std::deque<TrendPoint> Points;
    std::deque<Block> Blocks;
    std::size_t Limit;
    std::uint64_t Gone = 0;
};

// The runs that one pixel column of a view holds.
struct TrendColumn
{
    int runs = 0;                      // none: the column is empty
    float meanLow = 0, meanHigh = 0;   // the lowest and highest mean
    float meanFirst = 0, meanLast = 0; // the means of its first and last run
    float low = 0, high = 0;           // the lowest and highest reading
    qint64 firstAt = 0, lastAt = 0;    // monotonic
    // The wall clock less the monotonic clock at its first and last run.
    qint64 firstOffset = 0, lastOffset = 0;
};

// The first `count` kept runs that ended in [from, to) (monotonic) over
// `columns` columns of equal time.
std::vector<TrendColumn> TrendColumns(const TrendHistory &trend, std::size_t count, qint64 from,
                                      qint64 to, int columns);
