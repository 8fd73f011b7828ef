#pragma once

// The program's command line, one of its two faces: it reads the options
// (with none of its own it is the window's, and Qt's own options, such as
// -platform, are left to Qt), and answers every command that needs no
// window: --measure, --plot, --stats, --list-ports, --help, --version and
// usage errors, with
// no display, on Qt Core alone. It never includes the window's headers, nor
// Qt Widgets: the build refuses both.

#include "commandline/headless.h"
#include "commandline/plotcommand.h"

#include <QString>
#include <QStringList>

class SerialLibrary;

struct CommandLine
{
    enum class Mode { Window, Measure, Plot, Stats, ListPorts, Help, Version, UsageError };
    Mode mode = Mode::Window;
    HeadlessOptions measure; // Measure's
    PlotOptions plot;        // Plot's and Stats'
    QStringList recordings;  // Window's: recordings (or folders) to open as one, if any
    QString record;          // Window's: the file (or files a day) to record to from the start
    QString text;            // Help's text, or UsageError's reason
};

// Reads `arguments` (the program's name first).
CommandLine ReadCommandLine(const QStringList &arguments);

// Every serial port present with what identifies it, and which of COM4 and
// COM3 leads where; for --list-ports.
QString PortListText();

// Answers `command`, one that needs no window, measuring on `library`:
// makes the application (Qt Core only) and returns the exit status.
int AnswerCommand(const CommandLine &command, int argc, char *argv[], SerialLibrary &library);
