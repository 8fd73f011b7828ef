#pragma once

// The program's command line: with none of its own options it opens the
// window (Qt's own options, such as -platform, are left to Qt); --measure and
// --list-ports work with no window and no display.

#include "app/headless.h"

#include <QString>
#include <QStringList>

struct CommandLine
{
    enum class Mode { Window, Measure, ListPorts, Help, Version, UsageError };
    Mode mode = Mode::Window;
    HeadlessOptions measure; // Measure's
    QString text;            // Help's text, or UsageError's reason
};

// Reads `arguments` (the program's name first).
CommandLine ReadCommandLine(const QStringList &arguments);

// Every serial port present with what identifies it, and which of COM4 and
// COM3 leads where; for --list-ports.
QString PortListText();
