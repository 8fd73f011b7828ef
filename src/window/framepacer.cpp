#include "window/framepacer.h"

#include <QWidget>

FramePacer::FramePacer(QWidget &widget, MonotonicClock clock, qint64 frameMilliseconds)
    : Widget(widget)
    , Clock(std::move(clock))
    , FrameMilliseconds(frameMilliseconds)
    , LastPaint(Clock() - frameMilliseconds)
{}

void FramePacer::Changed()
{
    if (Clock() - LastPaint >= FrameMilliseconds)
        CatchUp();
}

void FramePacer::CatchUp()
{
    // Repainting one widget paints every pending area of its window in one
    // go: the readout and the new bars.
    Widget.repaint();
    LastPaint = Clock();
}
