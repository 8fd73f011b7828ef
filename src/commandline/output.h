#pragma once

// Standard output and error as the command line writes to them when they are
// not a file (a pipe, a terminal): every write checked, a reader that goes
// away (a closed pipe) seen as it goes, and a reader that stops reading
// never holding the program past a quit signal.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdio>
#include <functional>

enum class OutputResult {
    Written,
    Failed,     // the system refused the bytes (a full disk, an I/O error)
    ReaderGone, // whoever read the pipe closed it
    Stopped,    // a quit signal came while the reader took nothing
};

// Writes all of `bytes` to `to`, unbuffered, in one write where it can (a
// pipe takes up to 4 KiB whole, never part of it). While `to` takes nothing,
// it waits in the system for room or for a quit signal (see quitsignals.h),
// which stops it before any of `bytes` is written where the write has not
// begun. On failure `reason` is the system's.
OutputResult WriteOut(std::FILE *to, const QByteArray &bytes, QString &reason);

// Whether `to` is a regular file (the command line's records then go through
// a RecordFile).
bool IsRegularFile(std::FILE *to);

// From now on a write to a closed pipe fails (EPIPE) instead of ending the
// program on the spot, so that it can close its port and leave no lock.
void FailWritesToClosedPipes();

// Runs `gone` on the event thread, once, when `to` is a pipe and its reader
// closes it; does nothing for files and terminals. The watch ends with `owner`.
void WatchOutputReader(std::FILE *to, QObject *owner, std::function<void()> gone);
