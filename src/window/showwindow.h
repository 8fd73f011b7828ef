#pragma once

// The program's window face: the application with its window system, the
// window over a serial library, until the window closes.

#include <QStringList>

#include <functional>

class SerialLibrary;

// Runs `quit` on the event thread when the system asks the program to end
// (a logout, a service manager): the window is handed this rather than
// knowing how the platform asks.
using QuitSignalHook = std::function<void(std::function<void()> quit)>;

// Starts the window system, shows the window over `library` (and the
// recordings named, files or folders, as one history in a trend window of
// its own; with `record`, the window records every run to that file, or
// those files a day, from the start)
// and runs until it closes, or until `closeOnQuitSignals` says to end;
// returns the exit status (1 when the window system could not start).
int ShowWindow(int &argc, char *argv[], SerialLibrary &library,
               const QuitSignalHook &closeOnQuitSignals, const QStringList &recordings = {},
               const QString &record = {});
