// Windows side of SteadyClock (see monotonicclock.h).
#include "measure/monotonicclock.h"

#include <realtimeapiset.h>
#include <windows.h>

MonotonicClock SteadyClock()
{
    return [] {
        // The interrupt time counts sleep and hibernation (its "unbiased"
        // sibling does not), in units of 100 ns.
        ULONGLONG now = 0;
        ::QueryInterruptTimePrecise(&now);
        return qint64(now / 10000);
    };
}
