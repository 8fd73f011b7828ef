/*
 * Carries a run's drawing and labels onto the window. Grid and Bar draw on the plot's picture,
 * Label picks the readout or a table cell, and ExchangeDone lets the FramePacer decide when to
 * repaint. The constructor holds the readout's changes from screen readers. RunEnded, or failing
 * that the destructor, announces the readout and restores any busy cursor.
 */
#include "window/runonscreen.h"

#include "window/accessibility.h"
#include "window/plotsurface.h"
#include "drawing/plot.h"

#include <QGuiApplication>
#include <QLabel>

RunOnScreen::RunOnScreen(PlotSurface &plot, const std::array<QLabel *, TableCells> &table,
                         QLabel &readout, MonotonicClock clock, qint64 frameMilliseconds)
    : Plot(plot)
    , Table(table)
    , Readout(readout)
    , Clock(std::move(clock))
    , Screen(readout, Clock, frameMilliseconds)
    , Start(Clock())
{
    HoldReadoutChanges(&Readout);
}

RunOnScreen::~RunOnScreen()
{
    EndBusy();
    if (!Ended)
        AnnounceReadout(&Readout);
}

void RunOnScreen::Grid()
{
    DrawGrid(Plot.Picture());
}

void RunOnScreen::Bar(int slot, std::int16_t reading, int base)
{
    DrawBar(Plot.Picture(), slot, reading, base);
}

void RunOnScreen::Label(int number, const QString &text)
{
    (number == ReadoutLabelNumber ? &Readout : Table[std::size_t(number - 1)])->setText(text);
}

void RunOnScreen::ExchangeDone()
{
    // Fast runs never touch the cursor.
    if (!Busy && Clock() - Start > BusyAfterMilliseconds) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        Busy = true;
    }
    Screen.Changed();
}

void RunOnScreen::RunEnded()
{
    Screen.CatchUp();
    EndBusy();
    AnnounceReadout(&Readout);
    Ended = true;
}

void RunOnScreen::EndBusy()
{
    if (Busy)
        QGuiApplication::restoreOverrideCursor();
    Busy = false;
}
