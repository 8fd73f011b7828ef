#pragma once

#include <QtGlobal>

#include <functional>

// Ends the program cleanly when the system asks it to (on POSIX: SIGTERM from
// kill, a logout or a service manager; SIGINT; SIGHUP when its terminal
// closes): `quit` runs on the event thread, after whatever is running there
// has finished. The handler itself only wakes the event loop.
void CloseOnQuitSignals(std::function<void()> quit);

// A handle that becomes readable once a quit signal has come, for a wait in
// the system outside the event loop (poll); -1 before CloseOnQuitSignals,
// and where the platform has none.
qintptr QuitSignalHandle();
