#pragma once

#include "measure/monotonicclock.h"

class QWidget;

// Brings the window on screen up to date during a run, which never returns
// to the event loop until it is done: at most once a display frame, so that
// the display server gets one update a frame instead of one per reading,
// and at once when asked to catch up.
class FramePacer
{
public:
    // `widget` is any widget of the window; the readout is the cheapest.
    FramePacer(QWidget &widget, MonotonicClock clock, qint64 frameMilliseconds);

    // Something changed: paints it if a frame has passed since the last paint.
    void Changed();
    // Paints what changed, now.
    void CatchUp();

private:
    QWidget &Widget;
    MonotonicClock Clock;
    qint64 FrameMilliseconds;
    qint64 LastPaint;
};
