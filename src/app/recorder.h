#pragma once

// Recording runs to a file from the window: each completed run is appended
// as one csv record, as the command line writes them, and synced to disk on
// a thread of its own, so that neither the next run nor the window waits for
// the disk. A write that fails ends the recording; what was written stays.

#include "app/records.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

class RecordFile;

class Recorder : public QObject
{
    Q_OBJECT

public:
    explicit Recorder(QObject *parent = nullptr);
    // Ends the file with the runs handed so far, each whole.
    ~Recorder() override;

    // Starts recording to `path` (a recording in progress ends first);
    // false, with the reason, when the file cannot be opened.
    bool Start(const QString &path, QString &reason);
    // Ends the recording; the runs handed so far are still written.
    void Stop();
    // Appends `run`, when recording.
    void Record(const CompletedRun &run);

    bool IsRecording() const { return Recording; }
    QString Path() const { return CurrentPath; }
    // The runs written to disk so far in this recording.
    int Written() const { return WrittenRuns; }

signals:
    // Another run is on disk.
    void RunWritten(int runs);
    // Writing failed: the recording ended, with `runs` runs on disk.
    void Failed(const QString &path, const QString &reason, int runs);

private:
    QThread Disk;
    // Lives on Disk, made with the first recording; queued calls run there.
    QObject *DiskSide = nullptr;
    std::shared_ptr<RecordFile> File;
    bool Recording = false;
    QString CurrentPath;
    int WrittenRuns = 0;
    int Handed = 0;
    quint64 Generation = 0; // which recording an answer from the disk is about
};
