#pragma once

// Standard output as the command line writes to it: every write checked, and
// a reader that goes away (a closed pipe) seen as it goes.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdio>
#include <functional>

enum class OutputResult {
    Written,
    Failed,     // the system refused the bytes (a full disk, an I/O error)
    ReaderGone, // whoever read the pipe closed it
};

// Writes all of `bytes` to `to` and flushes it; on failure `reason` is the
// system's.
OutputResult WriteOut(std::FILE *to, const QByteArray &bytes, QString &reason);

// Whether `to` is a regular file that already holds data (a log appended to
// with >>), so that a header is not written again.
bool OutputHoldsData(std::FILE *to);

// From now on a write to a closed pipe fails (EPIPE) instead of ending the
// program on the spot, so that it can close its port and leave no lock.
void FailWritesToClosedPipes();

// Runs `gone` on the event thread, once, when `to` is a pipe and its reader
// closes it; does nothing for files and terminals. The watch ends with `owner`.
void WatchOutputReader(std::FILE *to, QObject *owner, std::function<void()> gone);
