#include "measure/measurement.h"

#include "link/seriallibrary.h"
#include "measure/framepacer.h"
#include "measure/plot.h"
#include "measure/volts.h"

#include <QGuiApplication>
#include <QLabel>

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

// Shows the busy cursor once a run has held the window for a while (a slow
// or silent device), so that a user knows why clicks wait; fast runs never
// touch the cursor.
class BusyCursor
{
public:
    explicit BusyCursor(const MonotonicClock &clock)
        : Clock(clock)
        , Start(clock())
    {}
    ~BusyCursor() { End(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    void Check()
    {
        if (!Shown && Clock() - Start > BusyAfterMilliseconds) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            Shown = true;
        }
    }

    void End()
    {
        if (Shown)
            QGuiApplication::restoreOverrideCursor();
        Shown = false;
    }

private:
    const MonotonicClock &Clock;
    qint64 Start;
    bool Shown = false;
};

} // namespace

void RunMeasurement(const MeasurementView &view)
{
    BusyCursor busy(view.Clock);
    FramePacer screen(view.Readout, view.Clock, view.FrameMilliseconds);
    DrawGrid(view.Plot);
    int rejectedInRow = 0;
    for (int slot = FirstSlot; slot < EndSlot;) {
        const std::int16_t reading = Exchange(view.Library);
        busy.Check();
        view.Samples[std::size_t(slot)] = reading;
        view.Readout.setText(ToVolts(reading));
        if (reading > 0) {
            DrawBar(view.Plot, slot, reading, AcquisitionBase);
            slot += SlotStride;
            rejectedInRow = 0;
        } else if (++rejectedInRow == MaxRejectedReadings) {
            screen.CatchUp();
            busy.End();
            view.GiveUp(reading == 0 ? GiveUpReason::ReadsZero : GiveUpReason::NoAnswer);
            return;
        }
        screen.Changed();
    }
    ShowTable(view);
    screen.CatchUp();
}

void ShowTable(const MeasurementView &view)
{
    DrawGrid(view.Plot);
    for (int k = 1; k <= TableCells + 1; ++k) {
        QLabel &label = k <= TableCells ? *view.Table[std::size_t(k - 1)] : view.Readout;
        label.setText(ToVolts(view.Samples[std::size_t(FirstSlot + SlotStride * (k - 1))]));
    }
    ShowAverage(view);
}

void ShowAverage(const MeasurementView &view)
{
    view.Total = 0;
    for (int slot = FirstSlot; slot < TableEnd; slot += SlotStride) {
        const std::int16_t reading = view.Samples[std::size_t(slot)];
        DrawBar(view.Plot, slot, reading, ResultBase);
        view.Total += reading;
        view.Readout.setText(ToVolts(reading));
    }
    view.Total /= TableCells;
    view.Average = float(view.Total);
    view.Readout.setText(FormatVolts(double(view.Average) * FullScaleVolts / FullScaleReading));
}
