#pragma once

#include "window/framepacer.h"
#include "measure/measurement.h"
#include "measure/monotonicclock.h"

#include <QtGlobal>

#include <array>

class PlotSurface;
class QLabel;

// A run that has held the window this long shows the busy cursor until it ends.
inline constexpr qint64 BusyAfterMilliseconds = 200;

// The window's side of a run: it sets the labels and draws on the plot as
// the run goes, brings the screen up to date once a display frame, and shows
// the busy cursor once the run has held the window for a while (a slow or
// silent device), so that a user knows why clicks wait. Screen readers hear
// the readout's value once, when the run ends. One per run.
class RunOnScreen final : public RunDisplay
{
public:
    RunOnScreen(PlotSurface &plot, const std::array<QLabel *, TableCells> &table, QLabel &readout,
                MonotonicClock clock, qint64 frameMilliseconds);
    ~RunOnScreen() override;
    RunOnScreen(const RunOnScreen &) = delete;
    RunOnScreen &operator=(const RunOnScreen &) = delete;

    void Grid() override;
    void Bar(int slot, std::int16_t reading, int base) override;
    void Label(int number, const QString &text) override;
    void ExchangeDone() override;
    void RunEnded() override;

private:
    void EndBusy();

    PlotSurface &Plot;
    const std::array<QLabel *, TableCells> &Table;
    QLabel &Readout;
    MonotonicClock Clock;
    FramePacer Screen;
    qint64 Start;
    bool Busy = false;
    bool Ended = false;
};
