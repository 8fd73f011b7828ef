#pragma once

// A recording read on a thread of its own and followed as it grows, as
// `tail -F` follows a file: the trend window's source. Several files, or a
// folder of them (a file a day), are one history: the files are read and
// their runs sent in time order, then the file written last is followed,
// and a new file in a folder followed (a new day) is picked up. Runs go out in parts,
// so that the picture fills in as the file is read. A file cut short or
// replaced by another is read from its start: when its runs begin after
// those sent (a rotated log, a log cut and begun again) they follow on;
// otherwise (a file rewritten with other runs) the runs so far are dropped.
// A file gone, or that cannot be read for a moment, is said and looked for
// again. The file is only read, never written.

#include "history/trend.h"
#include "records/recordingparser.h"
#include "records/recordingset.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

class QTimer;

// What reading a recording has found so far, for the window to say.
struct RecordingNotes
{
    qint64 lines = 0;
    qint64 runs = 0;
    qint64 skipped = 0;
    QStringList problems; // the first few skipped lines, "line 12: why"
    qint64 backwards = 0;
    qint64 firstBackwardsLine = 0;
    RecordingKind kind = RecordingKind::Unknown;
    // Of several files: those passed over and why, and those that overlap.
    QStringList files;
};

class RecordingFollower : public QObject
{
    Q_OBJECT

public:
    // Bytes read between two looks at Cancel and two parts of runs sent.
    static constexpr qint64 PartBytes = RecordingPartBytes;

    // Follows `path`, looking for more every `pollMilliseconds` once it has
    // been read to its end.
    explicit RecordingFollower(const QString &path, int pollMilliseconds = 500);
    // Follows the files and folders of `paths` as one history.
    explicit RecordingFollower(QStringList paths, int pollMilliseconds = 500);

    // Stops reading and following at the next part. Safe from any thread.
    void Cancel() { Cancelled.store(true, std::memory_order_relaxed); }
    // The receiver of Read has taken a part in. At most two parts are sent
    // and not yet taken, so that a file read faster than the window takes
    // its runs never floods the window's event loop. Safe from any thread.
    void Taken() { Room.release(); }

public slots:
    // Reads the file to its end, then follows it. On the follower's thread.
    void Start();
    // Reads what has been added since: what the timer calls, and tests.
    void ReadMore();

signals:
    // The next runs, in the file's order.
    void Read(const QList<TrendPoint> &runs);
    // Bytes read of the file's `size` so far.
    void Progress(qint64 done, qint64 size);
    // The file has been read to its end for the first time.
    void Loaded();
    // What has been found (bad lines, a clock set back), when it changes.
    void Noted(const RecordingNotes &notes);
    // The file was cut short or replaced, and holds other runs: the runs so
    // far are gone, and it is read again from its start, for the reason given.
    void Restarted(const QString &why);
    // The file was cut short or replaced by one whose runs follow on from
    // those sent (a rotated log): they are sent after them.
    void Continued(const QString &why);
    // The file is gone or cannot be read for now, for the reason given, and
    // is looked for at each poll; an empty reason: it can be read again.
    void Absent(const QString &why);
    // The file cannot be read, or is none that can be read back; nothing
    // more is read.
    void Failed(const QString &why);

private:
    // Stops for good once cancelled: true then.
    bool Stopping();
    // Several files: reads those not followed, then the followed one.
    void ReadSet();
    // The followed file has been read whole: the runs held go out in time
    // order, and what was found is said.
    void SetRead();
    // Counts what reading a file not followed (any more) found, its
    // problems named with `name`.
    void AddToOthers(const RecordingParser &reader, const QString &name);
    // A file new in a folder followed: followed when it is the one written
    // last, else everything is read again.
    void LookForNewFiles();
    void SendNotes();
    void Fail(const QString &why);
    // Says the file cannot be read for now: a failure before it was ever
    // read whole.
    void Lost(const QString &why);
    void Send(QList<TrendPoint> &runs);
    void Emit(QList<TrendPoint> &runs);

    const QStringList Paths;
    const bool Several; // more than one file, or a folder
    QString Path;       // the file followed
    const int PollMilliseconds;
    std::atomic<bool> Cancelled{false};
    QSemaphore Room{2};
    QTimer *Poll = nullptr;
    std::optional<RecordingParser> Reader;
    qint64 Offset = 0;   // bytes read and fed
    QByteArray Head;     // the file's first bytes, to know it again
    bool WholeOnce = false;
    bool Stopped = false;
    bool AbsentSaid = false;
    // The file changed under the follower: whether its runs follow on is
    // known at its first run.
    std::optional<QString> Changed;
    std::optional<qint64> LastSent; // the wall clock of the last run sent
    qint64 NotedSkipped = 0, NotedBackwards = 0;
    RecordingKind NotedKind = RecordingKind::Unknown;
    // Several files: those seen, and what reading those not followed found.
    QStringList Known;
    RecordingNotes Others;
    qint64 OthersLatest = 0; // the latest run of those not followed
    qint64 OthersBytes = 0;  // their bytes, read before the followed file
    // The others' runs after the followed file's first, and its runs, held
    // to go out in time order once it has been read; and its earliest run.
    std::vector<TrendPoint> Earlier, Followed;
    std::optional<qint64> FollowedFirst;
    bool Gathering = false;
    bool Regather = false;
};

Q_DECLARE_METATYPE(RecordingNotes)
