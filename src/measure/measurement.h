#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class SerialLibrary;

// The sample buffer's slots, 0 .. 1000; a run writes 1, 6, ..., 156.
inline constexpr std::size_t SampleSlots = 1001;
using SampleBuffer = std::array<std::int16_t, SampleSlots>;

// The table's cells, Label1 .. Label24; Label25 is the large readout.
inline constexpr int TableCells = 24;
// Auto repeats a run this often, and so does the command line.
inline constexpr int RunPeriodMilliseconds = 500;
inline constexpr int ReadoutLabelNumber = 25;

// How many readings of 0 or less one slot may get in a row before a run gives
// up: about three seconds against a silent device.
inline constexpr int MaxRejectedReadings = 10;

// The bases that a run's bars stand on (RunDisplay::Bar): readings during
// acquisition stand 60 units higher than the results, where reading 0 sits
// on the bottom line.
inline constexpr int AcquisitionBase = 200;
inline constexpr int ResultBase = 260;

enum class GiveUpReason { NoAnswer, ReadsZero };

// Whoever shows a run: the window sets its labels and draws on its plot; the
// command line prints the results once the run is over. Called on the run's
// thread, as the run goes.
class RunDisplay
{
public:
    virtual ~RunDisplay() = default;

    // DrawGrid: the plot cleared, the grid drawn.
    virtual void Grid() = 0;
    // The bar of `reading` at `slot` from `base` (AcquisitionBase or ResultBase).
    virtual void Bar(int slot, std::int16_t reading, int base) = 0;
    // Label1 .. Label25 shows `text`.
    virtual void Label(int number, const QString &text) = 0;
    // One exchange is over and shown.
    virtual void ExchangeDone() {}
    // The run ended, with its results or giving up.
    virtual void RunEnded() {}
};

// What a run works on. The window (or the command line) owns all of it and
// hands it over.
struct MeasurementContext
{
    SerialLibrary &Library;
    RunDisplay &Display;
    SampleBuffer &Samples;
    double &Total;
    float &Average;
};

// One measurement run: 32 accepted readings in Samples slots 1, 6, ..., 156,
// each drawn as a bar and shown in the readout as it arrives, then the table
// and the mean. A run whose slot gets MaxRejectedReadings rejections in a row
// gives up and says why; the table keeps the last complete run.
std::optional<GiveUpReason> RunMeasurement(const MeasurementContext &view);

// Label1 .. Label24 from slots 1, 6, ..., 116, then ShowAverage.
void ShowTable(const MeasurementContext &view);

// Bars of the 24 table readings and their mean in the readout.
void ShowAverage(const MeasurementContext &view);

// The 24 readings of the table, Label1 .. Label24, from a complete run.
std::array<std::int16_t, TableCells> TableReadings(const SampleBuffer &samples);

// The mean in volts, as the readout shows it, from the run's Average.
double MeanVolts(float average);
