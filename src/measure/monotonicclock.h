#pragma once

#include <QtGlobal>

#include <functional>

// Milliseconds of a monotonic clock. The window reads the steady clock;
// tests hand in one that moves only when they say.
using MonotonicClock = std::function<qint64()>;

MonotonicClock SteadyClock();
