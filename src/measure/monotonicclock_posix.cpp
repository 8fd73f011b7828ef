// POSIX side of SteadyClock (see monotonicclock.h).
#include "measure/monotonicclock.h"

#include <time.h>

MonotonicClock SteadyClock()
{
    return [] {
#ifdef CLOCK_BOOTTIME
        // Linux's monotonic clock stops during suspend; this one does not.
        constexpr clockid_t Clock = CLOCK_BOOTTIME;
#else
        constexpr clockid_t Clock = CLOCK_MONOTONIC;
#endif
        timespec now{};
        ::clock_gettime(Clock, &now);
        return qint64(now.tv_sec) * 1000 + qint64(now.tv_nsec) / 1000000;
    };
}
