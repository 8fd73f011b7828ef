#pragma once

// Several recordings as one history, as a lab keeps them: a file a day, a
// folder of them, a file from each bench. The files are read each whole,
// and their runs put together in time order; files whose times overlap are
// said, and their runs interleaved by time.

#include "history/trend.h"
#include "records/recordingparser.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// A file to read, and whether it was found in a folder: a folder may hold
// other files (a note, a picture), which are passed over, while a file
// named that is no recording is an error.
struct RecordingFile
{
    QString path;
    bool inFolder = false;
};

// The suffixes recordings are named with (csv, jsonl...), in lower case.
const QStringList &RecordingSuffixes();

// Whether `path` is named as recordings are (runs.csv, log.jsonl...).
bool NamedAsRecording(const QString &path);

// The files that `paths` name, in the order given, a folder standing for
// its files (not those whose names begin with a dot, nor its folders) in
// the order of their names, which for names made of dates is the order of
// days. Empty with the reason when a folder named holds no files.
QList<RecordingFile> RecordingFiles(const QStringList &paths, QString &failure);

// What reading one of the files found.
struct RecordingFileRead
{
    RecordingFile file;
    RecordingParser reader; // its kind, the lines skipped, the clock set back
    QString failure;        // why it was not read; empty when it was
    qint64 runs = 0;
    qint64 firstWall = 0, lastWall = 0; // its earliest and latest run
};

// Two files whose times overlap: `later` has runs from `from` to `to`
// (milliseconds since the epoch) while `earlier` was still recording.
struct RecordingOverlap
{
    QString earlier, later;
    qint64 from = 0, to = 0;
};

struct RecordingSetRead
{
    std::vector<RecordingFileRead> files; // in the order of their first runs
    QList<RecordingOverlap> overlaps;
};

// Where a recording's runs begin and end (milliseconds since the epoch), as
// its first record and its last whole one say: what a look at the first and
// last few kilobytes finds, without reading the file. Nothing when they say
// nothing (no record near either end, a file that cannot be read).
struct RecordingEnds
{
    qint64 first = 0, last = 0;
};
std::optional<RecordingEnds> EndsOfRecording(const QString &path);
// The same of a file whose first bytes are `head` and last `tail`; with
// `tailIsWhole`, `tail` is the whole file, else its first line is cut.
std::optional<RecordingEnds> EndsOfRecording(QByteArrayView head, QByteArrayView tail,
                                             bool tailIsWhole);

// Reads `files` and hands their runs to `run` in time order: each file's
// runs in its own order, files one after another by their first runs, and
// the runs of files that overlap interleaved by time. Files that follow one
// another are read one at a time, their runs handed out as they are read,
// held nowhere; only files that overlap are held, to be interleaved. A file
// that cannot be read says why; one that fails part way has handed out the
// runs before. `going`, where given, hears of each file read (the bytes of
// the files read so far, of all) and stops the reading when it answers
// false: what has been handed out stays.
RecordingSetRead ReadRecordingSet(const QList<RecordingFile> &files,
                                  const std::function<void(const TrendPoint &)> &run,
                                  const std::function<bool(qint64, qint64)> &going = {});
