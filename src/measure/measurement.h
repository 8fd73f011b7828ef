#pragma once

#include "measure/monotonicclock.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>

class PlotSurface;
class QLabel;
class SerialLibrary;

// The sample buffer's slots, 0 .. 1000; a run writes 1, 6, ..., 156.
inline constexpr std::size_t SampleSlots = 1001;
using SampleBuffer = std::array<std::int16_t, SampleSlots>;

// The table's cells, Label1 .. Label24.
inline constexpr int TableCells = 24;

// How many readings of 0 or less one slot may get in a row before a run gives
// up: about three seconds against a silent device.
inline constexpr int MaxRejectedReadings = 10;

// A run that has held the window this long shows the busy cursor until it ends.
inline constexpr qint64 BusyAfterMilliseconds = 200;

enum class GiveUpReason { NoAnswer, ReadsZero };

// What a run works on. The window owns all of it and hands it over.
struct MeasurementView
{
    SerialLibrary &Library;
    PlotSurface &Plot;                             // Picture1
    const std::array<QLabel *, TableCells> &Table; // Label1 .. Label24
    QLabel &Readout;                               // Label25
    SampleBuffer &Samples;
    double &Total;
    float &Average;
    // Stops the auto-repeat and tells the user why the run ended early.
    std::function<void(GiveUpReason)> GiveUp;
    MonotonicClock Clock;
    // How often the screen catches up during a run: one display frame.
    qint64 FrameMilliseconds = 16;
};

// One measurement run: 32 accepted readings in Samples slots 1, 6, ..., 156,
// each drawn as a bar and shown in the readout as it arrives, then the table
// and the mean. A run whose slot gets MaxRejectedReadings rejections in a row
// gives up; the table keeps the last complete run.
void RunMeasurement(const MeasurementView &view);

// Label1 .. Label24 from slots 1, 6, ..., 116, then ShowAverage.
void ShowTable(const MeasurementView &view);

// Bars of the 24 table readings and their mean in the readout.
void ShowAverage(const MeasurementView &view);
