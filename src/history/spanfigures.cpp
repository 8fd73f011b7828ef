/*
 * Each run is folded into running means and sums of squared differences as it comes, and the
 * figures are worked out from those sums on request. FiguresOf feeds a span of the trend's kept
 * runs through one SpanSums in index order.
 */
#include "history/spanfigures.h"

#include <algorithm>
#include <cmath>

void SpanSums::Add(const TrendPoint &run)
{
    constexpr double MillisecondsAnHour = 3'600'000.0;
    if (Count == 0) {
        // The first run fixes the time origin, so times stay small near zero, and it seeds Low and
        // High so that they never compare against the initial zeros.
        Origin = run.at;
        Low = High = run.mean;
        FirstWall = run.wall;
    }
    ++Count;
    // A run 90 minutes after the first is at 5,400,000 / 3,600,000 = 1.5 hours.
    const double time = double(run.at - Origin) / MillisecondsAnHour;
    const double volts = run.mean;
    // Welford's updates, with the co-moment for the slope.
    const double timeStep = time - MeanTime;
    const double voltStep = volts - MeanVolts;
    MeanTime += timeStep / double(Count);
    MeanVolts += voltStep / double(Count);
    TimeSquares += timeStep * (time - MeanTime);
    VoltSquares += voltStep * (volts - MeanVolts);
    Products += timeStep * (volts - MeanVolts);
    Low = std::min(Low, volts);
    High = std::max(High, volts);
    LastWall = run.wall;
}

SpanFigures SpanSums::Figures() const
{
    SpanFigures figures;
    figures.runs = Count;
    if (Count == 0)
        return figures;
    figures.mean = MeanVolts;
    figures.sd = Count > 1 ? std::sqrt(std::max(0.0, VoltSquares) / double(Count - 1)) : 0.0;
    figures.low = Low;
    figures.high = High;
    // Co-moment over time variance; it stays 0 when every run shares one monotonic time, as with a
    // single run or runs clamped by TrendHistory::Add.
    figures.driftPerHour = TimeSquares > 0 ? Products / TimeSquares : 0.0;
    figures.firstWall = FirstWall;
    figures.lastWall = LastWall;
    return figures;
}

SpanFigures FiguresOf(const TrendHistory &trend, std::size_t first, std::size_t end)
{
    SpanSums sums;
    // end is clipped to the kept runs; a first at or past end adds nothing and gives zeroed
    // figures with runs 0.
    end = std::min(end, trend.Size());
    for (std::size_t i = first; i < end; ++i)
        sums.Add(trend.At(i));
    return sums.Figures();
}
