#pragma once

// What the system says, as messages show it, for every part that meets the
// system (the serial layer, the record sink, the command line's output).

#include <QByteArray>
#include <QString>

class QFile;

// The text of a C library error number (errno). Safe on any thread.
QString SystemErrorText(int error);

// "pid 1234 (minicom)" for a running process, "pid 1234" where its name
// cannot be read; empty when no process has that number.
QString ProcessDescription(qint64 pid);

// A file read only when it is a regular file: a FIFO, a device or a folder in
// its place is never opened (opening may wait for a writer, or have effects
// of its own, as a serial port raises its control lines).
struct SettingsFile
{
    enum class State {
        Read,       // `bytes` holds the whole file (OpenRegularFile: it is open)
        Absent,     // nothing there
        NotRegular, // `reason` says what is there instead
        TooLarge,   // larger than the limit; not read
        Unreadable, // `reason` is the system's
    };
    State state = State::Absent;
    QByteArray bytes;
    QString reason;
};

// Opens `path` into `file` for reading, as a regular file only: Read when it
// is open, else why not (`reason` says more). platform_posix.cpp and
// platform_windows.cpp implement it.
SettingsFile::State OpenRegularFile(const QString &path, QFile &file, QString &reason);

// A small file of settings, read whole when it is a regular file of at most
// `limit` bytes.
SettingsFile ReadSettingsFile(const QString &path, qint64 limit);
