#pragma once

// Recording runs to a file from the window, or to a file a day named by the
// date (recordfilesbydate.h): each completed run is appended as one csv record, as
// the command line writes them, to the file of the day it ended in, through a RecordFile
// on a thread of its own that opens, writes and syncs the file, so that
// neither a run nor the window waits for the disk.
//
// Each recording has a disk thread of its own, so that a file on a disk that
// stalls (a network share gone) holds up only itself: a new recording to
// another file starts at once.
//
// The disk's thread takes every run waiting when it comes to write, and
// writes them with one write and one sync (a group commit), so a disk that
// takes a second to sync (an SD card, a network share) still keeps up with
// Auto: the runs wait in memory meanwhile, at most BacklogLimit of them;
// past that, new runs are dropped and counted, never silently. A file that
// cannot be opened, or a write that fails, ends the recording; what was
// written stays, whole records only.

#include "records/records.h"

#include <QObject>
#include <QString>

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <vector>

class QThread;
class QTimer;
class DiskWriter;

class RunRecorder : public QObject
{
    Q_OBJECT

public:
    // How long the end of the program waits for the disks to take the runs
    // still waiting; a disk that takes longer (a network share gone away)
    // loses them, and Finish says how many.
    static constexpr int FinishMilliseconds = 5000;
    // How many runs may wait for the disk: half an hour of Auto.
    static constexpr int BacklogLimit = 3600;
    // A disk that has held runs this long without answering is said to.
    static constexpr int StallMilliseconds = 10'000;

    // `beforeSync`, where given, runs on a disk's thread before each sync
    // (tests make the disk slow with it); `stallMilliseconds` is how long a
    // disk holds runs before Stalled says so.
    explicit RunRecorder(QObject *parent = nullptr, std::function<void()> beforeSync = {},
                         int stallMilliseconds = StallMilliseconds);
    // Finishes (see Finish), telling no one; a disk that still holds a
    // thread then leaves it to end with the program.
    ~RunRecorder() override;

    // Starts recording to `path`, a file or a pattern of files named by the
    // date (a recording in progress ends first). The
    // file is opened on a disk thread of its own, so that a disk that has
    // stalled under the recording before holds up only its own file:
    // Refused tells when it cannot be opened.
    void Start(const QString &path);
    // Ends the recording; the runs handed so far are still written, and
    // runs dropped meanwhile are told (RunsDropped).
    void Stop();
    // Appends `run`, when recording: it waits for the disk, or is dropped
    // when BacklogLimit runs wait already.
    void Record(const CompletedRun &run);
    // Ends the recording and every disk thread, waiting at most
    // `milliseconds` in all for the runs still waiting to be written: how
    // many of them were not.
    int Finish(int milliseconds = FinishMilliseconds);

    bool IsRecording() const { return Current && Current->active; }
    QString Path() const { return Current ? Current->path : QString(); }
    // The runs of this recording written to disk so far, dropped for want
    // of room to wait, and waiting for the disk.
    int Written() const { return Current ? Current->written : 0; }
    int Dropped() const { return Current ? Current->dropped : 0; }
    int Waiting() const { return Current ? Current->waiting : 0; }
    // Says which disks have held runs for StallMilliseconds or more without
    // answering, or nothing.
    QString Stalled() const;

signals:
    // Written, Dropped, Waiting or Stalled changed.
    void Progress();
    // Writing failed: the recording ended, with `runs` runs on disk.
    void Failed(const QString &path, const QString &reason, int runs);
    // The file could not be opened for recording: the recording ended.
    void Refused(const QString &path, const QString &reason);
    // A recording has stopped with `dropped` runs that never reached it.
    void RunsDropped(const QString &path, int dropped);

private:
    // One recording: its file, the thread that writes it, and its counts.
    struct Recording
    {
        quint64 number = 0;
        QString path;
        bool active = true;
        std::unique_ptr<QThread> disk;
        std::unique_ptr<DiskWriter> writer; // lives on disk; queued calls run there
        int written = 0;
        int dropped = 0;
        int waiting = 0;
        QElapsedTimer answered; // since the disk last answered, or runs began to wait
    };
    Recording *Find(quint64 number) const;
    // Ends `recording`: its file closes and its thread ends once what was
    // handed to it is written.
    void Retire(Recording &recording);
    void Settled(quint64 recording, int written, int notWritten, const QString &failure);
    // A stopped recording's thread has ended.
    void Ended(quint64 number);

    std::function<void()> BeforeSync;
    const int StallAfter;
    // The latest recording, going or stopped, whose counts are told.
    std::unique_ptr<Recording> Current;
    // Those before it, with runs still going to their disk.
    std::vector<std::unique_ptr<Recording>> Ending;
    QTimer *const Watch; // looks for stalled disks while runs wait
    bool Finishing = false;
    quint64 Numbered = 0;
};
