#pragma once

// Where a trend window's runs come from. The window shows what its source
// hands it and asks nothing of which kind it is: the live runs of the
// measurement, begun from what its recording held, or recordings read back
// from files and followed as they grow. Either may read a file on a thread
// of its own, and says how far it has come and lets it be cancelled.

#include "history/trend.h"
#include "measure/completedrun.h"
#include "measure/monotonicclock.h"
#include "records/recordingfollower.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class FileWork;
class QThread;

class TrendSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The runs so far.
    virtual const TrendHistory &Runs() const = 0;
    // What the runs are of: for a window's title, a picture's caption, and
    // (with the paths quoted) messages.
    virtual QString Title() const = 0;
    virtual QString Name() const = 0;
    virtual QString Described() const = 0;
    // The clock of the present, for runs that go on with it: a span ends
    // now, the view can be paused, and a run's time is of today. None for
    // runs that were recorded.
    virtual MonotonicClock Present() const { return {}; }
    // The files the runs are read from, which a save must not replace.
    virtual QStringList Files() const { return {}; }
    // The file whose records the runs are, line for line, for a save to
    // copy them as it holds them; none when they are not one file's.
    virtual QString RecordsFile() const { return {}; }
    // Stops reading a file, when one is read; what to say of it.
    virtual QString Cancel() { return {}; }

signals:
    // One run or more were added.
    void RunsAdded();
    // The runs were replaced, for the reason given (none: nothing to say).
    void RunsReplaced(const QString &why);
    // A file is being read: `done` bytes of `size`; then it has been read.
    void Progress(qint64 done, qint64 size);
    void Loaded();
    // What reading found (lines skipped, a clock set back), as it changes.
    void Noted(const RecordingNotes &notes);
    // The file read was cut short or replaced by one whose runs follow on.
    void Continued(const QString &why);
    // The file cannot be read for now; an empty reason: it can again.
    void Absent(const QString &why);
    // The runs cannot be read at all.
    void Failed(const QString &why);
};

// The live runs, which the main window keeps and adds to, placed on `clock`;
// `now` is the wall clock. When recording begins to a file that holds runs,
// they are read on a thread and become the trend's first runs.
class LiveRuns : public TrendSource
{
    Q_OBJECT

public:
    LiveRuns(TrendHistory &trend, MonotonicClock clock, WallClock now, QObject *parent);
    ~LiveRuns() override;

    const TrendHistory &Runs() const override { return Trend; }
    QString Title() const override;
    QString Name() const override { return Title(); }
    QString Described() const override { return Title(); }
    MonotonicClock Present() const override { return Clock; }
    QString Cancel() override;

    // The main window has added a run to the trend.
    void Added() { emit RunsAdded(); }
    // Reads the runs `file` holds into the trend, before the live ones; a
    // reading begun before is cancelled.
    void ResumeFrom(const QString &file);

signals:
    // The runs of `file` could not be read, for `why`; the trend goes on.
    void ResumeFailed(const QString &file, const QString &why);

private:
    struct ResumeJob
    {
        std::uint64_t recordedFrom = 0; // the first live run recorded
        std::vector<TrendPoint> runs;
    };
    // The file's runs read: they and the live ones make the trend.
    void Resumed(const ResumeJob &job);

    TrendHistory &Trend;
    MonotonicClock Clock;
    WallClock Now;
    FileWork *Resuming = nullptr; // reading the recording's runs, while it does
};

// Recordings read back: a file, several, or folders of them, as one history,
// read on a thread of their own and followed as they grow.
class RecordingRuns : public TrendSource
{
    Q_OBJECT

public:
    RecordingRuns(QStringList paths, QObject *parent);
    ~RecordingRuns() override;

    const TrendHistory &Runs() const override { return Trend; }
    QString Title() const override;
    QString Name() const override;
    QString Described() const override;
    QStringList Files() const override { return Paths; }
    QString RecordsFile() const override { return FromOneFile ? Path : QString(); }
    QString Cancel() override;

    // The follower, while it reads (tests drive its polls).
    RecordingFollower *Follower() const { return Reader; }

private:
    const QStringList Paths;
    // The one file read, whose records a save copies; none for several.
    const QString Path;
    TrendHistory Trend{TrendHistory::RecordingCapacity};
    QThread *ReaderThread = nullptr;
    RecordingFollower *Reader = nullptr;
    bool Reading = true;
    // Whether the runs are all of the file's lines, in order; after a
    // rotation they are not.
    bool FromOneFile = true;
};
