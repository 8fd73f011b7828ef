#pragma once

// Measurement runs with no window and no display, for scripts, cron and SSH:
// the same serial layer and the same run as Start, the results written as
// records to standard output, messages to standard error.

#include "records/records.h"

#include <QString>

#include <cstdio>

class SerialLibrary;

struct HeadlessOptions
{
    int runs = 1; // 0: until interrupted
    QString port; // "COM4" or "COM3" alone; empty: COM4, else COM3
    RecordFormat format = RecordFormat::Csv;
    QList<RecordTag> tags; // the user's, for influx lines
    // The file, or the files a day (an hour...) named by the date, that
    // take the records instead of standard output (see recordfilesbydate.h).
    QString output;
};

// The tags on every influx line: the host, then the user's.
QList<RecordTag> LineTags(const HeadlessOptions &options);

// Exit statuses of the command line.
enum HeadlessStatus {
    AllRunsComplete = 0,
    UsageError = 2,
    NoPortOpened = 3,
    GaveUpNoAnswer = 4,
    GaveUpReadsZero = 5,
    OutputFailed = 6, // a record could not be written (a full disk, an I/O error, a file
                      // another program writes)
    OutputClosed = 7, // the reader of standard output closed it (a pipe)
    RecordingUnreadable = 8, // --plot: the file cannot be read, or holds no runs
};

// Opens the port as the window does at start-up (at 2 stop bits), performs
// the runs one every 500 ms (or right after one that took longer), writes and
// flushes each record as its run ends, and closes the port. A quit signal
// (SIGINT, SIGTERM, SIGHUP) ends it cleanly: the run in progress is dropped
// and the status is that of the runs before. A record that cannot be written
// ends it at once, as does the reader of a pipe going away, even between
// runs, and a reader that stops reading holds it no longer than the next
// quit signal. With `options.output`, records go to the files it names,
// each run to the file of the day it ended in, which are settled as a file
// of standard output is; else when `out` is a regular file, records go through a RecordFile
// (whole records only, the header only into a file that holds nothing, one
// writer at a time: a file another program writes is refused before the port
// is opened, with OutputFailed). Needs a QCoreApplication.
int MeasureWithoutWindow(SerialLibrary &library, const HeadlessOptions &options, std::FILE *out,
                         std::FILE *err);
