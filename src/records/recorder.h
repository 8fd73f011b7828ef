#pragma once

// Recording runs to a file from the window: each completed run is appended
// as one csv record, as the command line writes them, through a RecordSink
// on a thread of its own that opens, writes and syncs the file, so that
// neither a run nor the window waits for the disk.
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

#include <functional>
#include <memory>

class QThread;
class RecordWriter;

class RunRecorder : public QObject
{
    Q_OBJECT

public:
    // How long the end of the program waits for the disk to take the runs
    // still waiting; a disk that takes longer (a network share gone away)
    // loses them, and Finish says how many.
    static constexpr int FinishMilliseconds = 5000;
    // How many runs may wait for the disk: half an hour of Auto.
    static constexpr int BacklogLimit = 3600;

    // `beforeSync`, where given, runs on the disk's thread before each sync
    // (tests make the disk slow with it).
    explicit RunRecorder(QObject *parent = nullptr, std::function<void()> beforeSync = {});
    // Finishes (see Finish); a disk that still holds the thread then leaves
    // it to end with the program.
    ~RunRecorder() override;

    // Starts recording to `path` (a recording in progress ends first). The
    // file is opened on the disk's thread: Refused tells when it cannot be.
    void Start(const QString &path);
    // Ends the recording; the runs handed so far are still written.
    void Stop();
    // Appends `run`, when recording: it waits for the disk, or is dropped
    // when BacklogLimit runs wait already.
    void Record(const CompletedRun &run);
    // Ends the recording and the disk's thread, waiting at most
    // `milliseconds` for the runs still waiting to be written: how many of
    // them were not.
    int Finish(int milliseconds = FinishMilliseconds);

    bool IsRecording() const { return Active; }
    QString Path() const { return CurrentPath; }
    // The runs of this recording written to disk so far, and dropped for
    // want of room to wait.
    int Written() const { return WrittenRuns; }
    int Dropped() const { return DroppedRuns; }
    // The runs handed to the disk and not yet written, of any recording.
    int Waiting() const { return WaitingRuns; }

signals:
    // Written, Dropped or Waiting changed.
    void Progress();
    // Writing failed: the recording ended, with `runs` runs on disk.
    void Failed(const QString &path, const QString &reason, int runs);
    // The file could not be opened for recording: the recording ended.
    void Refused(const QString &path, const QString &reason);

private:
    void Settled(quint64 recording, int written, int notWritten, const QString &failure);

    std::function<void()> BeforeSync;
    // Made with the first recording: until then the program runs on one
    // thread, as it always did.
    std::unique_ptr<QThread> Disk;
    std::unique_ptr<RecordWriter> Writer; // lives on Disk; queued calls run there
    bool Active = false;
    bool Finishing = false;
    QString CurrentPath;
    int WrittenRuns = 0;
    int DroppedRuns = 0;
    int WaitingRuns = 0;
    quint64 Generation = 0; // which recording an answer from the disk is about
};
