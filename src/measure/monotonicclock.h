#pragma once

#include <QtGlobal>

#include <functional>

// Milliseconds of a monotonic clock. The window reads the steady clock;
// tests hand in one that moves only when they say.
using MonotonicClock = std::function<qint64()>;

// A clock that never steps and goes on while the machine sleeps, so that a
// night's suspend is a gap like any other between runs (a clock that
// stopped would place the runs before and after it side by side).
// monotonicclock_posix.cpp and monotonicclock_windows.cpp read it.
MonotonicClock SteadyClock();
