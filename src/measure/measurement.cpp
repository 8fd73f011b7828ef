/*
 * Runs one measurement. Each slot's reading comes from one TIMEINIT, SENDBYTE, DELAY, READBYTE
 * exchange, and only a positive reading is kept and moves the slot on by five. Once the slots
 * below 160 are filled, the table takes the readings at slots 1 through 116, and ShowAverage sums
 * them into Total and Average. The caller's buffer, Total and Average are shared with the display
 * and read again later by TableReadings.
 */
#include "measure/measurement.h"

#include "link/seriallibrary.h"
#include "measure/volts.h"

namespace {

constexpr int FirstSlot = 1;
constexpr int SlotStride = 5;
constexpr int EndSlot = 160;                                  // acquisition fills slots below this
constexpr int TableEnd = FirstSlot + SlotStride * TableCells; // 121
constexpr std::int16_t RequestByte = 1;
constexpr double AnswerWaitMilliseconds = 200;

std::int16_t Exchange(SerialLibrary &library)
{
    library.TIMEINIT();
    library.SENDBYTE(RequestByte);
    library.DELAY(AnswerWaitMilliseconds);
    return library.READBYTE();
}

} // namespace

std::optional<GiveUpReason> RunMeasurement(const MeasurementContext &view)
{
    view.Display.Grid();
    int rejectedInRow = 0;
    // A rejected reading leaves the slot where it is, so the same slot is asked again; its value
    // stays in Samples until an accepted reading replaces it.
    for (int slot = FirstSlot; slot < EndSlot;) {
        const std::int16_t reading = Exchange(view.Library);
        view.Samples[std::size_t(slot)] = reading;
        view.Display.Label(ReadoutLabelNumber, ToVolts(reading));
        if (reading > 0) {
            view.Display.Bar(slot, reading, AcquisitionBase);
            slot += SlotStride;
            rejectedInRow = 0;
        } else if (++rejectedInRow == MaxRejectedReadings) {
            view.Display.RunEnded();
            // The last rejected reading decides the reason: 0 means the device answered zero, and
            // -1 means nothing came.
            return reading == 0 ? GiveUpReason::ReadsZero : GiveUpReason::NoAnswer;
        }
        view.Display.ExchangeDone();
    }
    ShowTable(view);
    view.Display.RunEnded();
    return std::nullopt;
}

void ShowTable(const MeasurementContext &view)
{
    view.Display.Grid();
    for (int k = 1; k <= TableCells + 1; ++k)
        view.Display.Label(k, ToVolts(view.Samples[std::size_t(FirstSlot + SlotStride * (k - 1))]));
    ShowAverage(view);
}

void ShowAverage(const MeasurementContext &view)
{
    view.Total = 0;
    for (int slot = FirstSlot; slot < TableEnd; slot += SlotStride) {
        const std::int16_t reading = view.Samples[std::size_t(slot)];
        view.Display.Bar(slot, reading, ResultBase);
        view.Total += reading;
        view.Display.Label(ReadoutLabelNumber, ToVolts(reading));
    }
    // Average keeps this mean as a float; the readout and CompletedRun use that value.
    view.Total /= TableCells;
    view.Average = float(view.Total);
    view.Display.Label(ReadoutLabelNumber, FormatVolts(MeanVolts(view.Average)));
}

std::array<std::int16_t, TableCells> TableReadings(const SampleBuffer &samples)
{
    std::array<std::int16_t, TableCells> readings{};
    for (int k = 0; k < TableCells; ++k)
        readings[std::size_t(k)] = samples[std::size_t(FirstSlot + SlotStride * k)];
    return readings;
}

double MeanVolts(float average)
{
    return ReadingsToVolts(double(average));
}
