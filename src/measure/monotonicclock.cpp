/*
 * Each call starts a fresh QElapsedTimer and returns its start in milliseconds.
 */
#include "measure/monotonicclock.h"

#include <QElapsedTimer>

MonotonicClock SteadyClock()
{
    return [] {
        QElapsedTimer now;
        now.start();
        return now.msecsSinceReference();
    };
}
