#include "measure/measurement.h"

#include "app/vantrel.h"
#include "measure/plot.h"
#include "measure/plotsurface.h"
#include "measure/volts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

namespace {

constexpr int FirstSlot = 1;
constexpr int SlotStride = 5;
constexpr int EndSlot = 160;   // acquisition fills slots below this
constexpr int TableEnd = 121;  // the table and the mean use slots below this
constexpr int TableCells = 24;
constexpr std::int16_t RequestByte = 1;
constexpr double AnswerWaitMilliseconds = 200;

std::int16_t Exchange(SerialLibrary &library)
{
    library.TIMEINIT();
    library.SENDBYTE(RequestByte);
    library.DELAY(AnswerWaitMilliseconds);
    return library.READBYTE();
}

// Puts what changed on the screen now: the run does not return to the event
// loop until it is done, and the user should watch the readings come in.
// Repainting one widget repaints every pending area of the window in one go.
void PaintNow(Vantrel &window)
{
    window.Label(25)->repaint();
}

// Shows the busy cursor once a run has held the window for a while (a slow
// or silent device), so that a user knows why clicks wait; fast runs never
// touch the cursor.
class BusyCursor
{
public:
    BusyCursor() { Clock.start(); }
    ~BusyCursor() { End(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

    void Check()
    {
        if (!Shown && Clock.elapsed() > BusyAfterMilliseconds) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            Shown = true;
        }
    }

    void End()
    {
        if (Shown)
            QApplication::restoreOverrideCursor();
        Shown = false;
    }

private:
    QElapsedTimer Clock;
    bool Shown = false;
};

void GiveUp(Vantrel &window, std::int16_t lastReading)
{
    window.Timer1->stop();
    window.ShowMessage(lastReading == 0 ? QStringLiteral("The device reads 0 V")
                                        : QStringLiteral("No answer from the device"));
}

} // namespace

void RunMeasurement(Vantrel &window)
{
    BusyCursor busy;
    DrawGrid(*window.Picture1);
    int rejectedInRow = 0;
    for (int slot = FirstSlot; slot < EndSlot;) {
        const std::int16_t reading = Exchange(window.Library);
        busy.Check();
        window.Samples[std::size_t(slot)] = reading;
        window.Label(25)->setText(ToVolts(reading));
        if (reading > 0) {
            DrawBar(*window.Picture1, slot, reading, 200);
            slot += SlotStride;
            rejectedInRow = 0;
        } else if (++rejectedInRow == MaxRejectedReadings) {
            PaintNow(window);
            busy.End();
            GiveUp(window, reading);
            return;
        }
        PaintNow(window);
    }
    ShowTable(window);
}

void ShowTable(Vantrel &window)
{
    DrawGrid(*window.Picture1);
    for (int k = 1; k <= 25; ++k)
        window.Label(k)->setText(
            ToVolts(window.Samples[std::size_t(FirstSlot + SlotStride * (k - 1))]));
    ShowAverage(window);
}

void ShowAverage(Vantrel &window)
{
    window.Total = 0;
    for (int slot = FirstSlot; slot < TableEnd; slot += SlotStride) {
        const std::int16_t reading = window.Samples[std::size_t(slot)];
        DrawBar(*window.Picture1, slot, reading, 260);
        window.Total += reading;
        window.Label(25)->setText(ToVolts(reading));
    }
    window.Total /= TableCells;
    window.Average = float(window.Total);
    window.Label(25)->setText(
        FormatVolts(double(window.Average) * FullScaleVolts / FullScaleReading));
}
