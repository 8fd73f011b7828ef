#pragma once

// Recording runs to a file from the window: each completed run is appended
// as one csv record, as the command line writes them, through a RecordSink
// on a thread of its own that opens, writes and syncs the file, so that
// neither a run nor the window waits for the disk. A file that cannot be
// opened, or a write that fails, ends the recording; what was written stays,
// whole records only.

#include "records/records.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;
class RecordWriter;

class RunRecorder : public QObject
{
    Q_OBJECT

public:
    // How long the end of the program waits for the disk to take the runs
    // handed so far; a disk that takes longer (a network share gone away)
    // loses them, and the program says so on standard error.
    static constexpr int FinishMilliseconds = 5000;

    explicit RunRecorder(QObject *parent = nullptr);
    // Ends the file with the runs handed so far, each whole, waiting for the
    // disk at most FinishMilliseconds.
    ~RunRecorder() override;

    // Starts recording to `path` (a recording in progress ends first). The
    // file is opened on the disk's thread: Refused tells when it cannot be.
    void Start(const QString &path);
    // Ends the recording; the runs handed so far are still written.
    void Stop();
    // Appends `run`, when recording.
    void Record(const CompletedRun &run);

    bool IsRecording() const { return Active; }
    QString Path() const { return CurrentPath; }
    // The runs written to disk so far in this recording.
    int Written() const { return WrittenRuns; }

signals:
    // Another run is on disk.
    void RunWritten(int runs);
    // Writing failed: the recording ended, with `runs` runs on disk.
    void Failed(const QString &path, const QString &reason, int runs);
    // The file could not be opened for recording: the recording ended.
    void Refused(const QString &path, const QString &reason);

private:
    // Made with the first recording: until then the program runs on one
    // thread, as it always did.
    std::unique_ptr<QThread> Disk;
    std::unique_ptr<RecordWriter> Writer; // lives on Disk; queued calls run there
    bool Active = false;
    QString CurrentPath;
    int WrittenRuns = 0;
    quint64 Generation = 0; // which recording an answer from the disk is about
};
