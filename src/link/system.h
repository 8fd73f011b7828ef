#pragma once

// What the system says, as messages show it, for every part that meets the
// system (the serial layer, the record sink, the command line's output).

#include <QString>

// The text of a C library error number (errno). Safe on any thread.
QString SystemErrorText(int error);

// "pid 1234 (minicom)" for a running process, "pid 1234" where its name
// cannot be read; empty when no process has that number.
QString ProcessDescription(qint64 pid);
