#pragma once

// The recording's side on the disk's thread (see recorder.h). Runs wait in a
// queue that any thread may add to; Open, Drain and Close run on the disk's
// thread, queued by the Recorder in the order it makes them. Answers go back
// as signals, which end with the Recorder should it go first.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class RecordFilesByDate;

class DiskWriter : public QObject
{
    Q_OBJECT

public:
    explicit DiskWriter(std::function<void()> beforeSync);
    ~DiskWriter() override;

    // Any thread: queues `record`, of a run that ended at `end`, for the
    // recording numbered `recording`. True when a Drain must be queued to
    // write it (none is queued yet that has not begun).
    bool Enqueue(quint64 recording, QByteArray record, QDateTime end);

    // The disk's thread: opens the file that `path` (a file, or files a day
    // named by the date: see recordfilesbydate.h) names at `now` for the
    // recording numbered `recording`; Refused when it cannot be.
    void Open(quint64 recording, const QString &path, const QDateTime &now);
    // Writes every record queued, one write and one sync for each
    // recording's records of each file, and answers Settled for each.
    void Drain();
    void Close(quint64 recording);

signals:
    // Of the records of `recording` taken from the queue, `written` are on
    // disk and `notWritten` are not; `failure` says why, when writing failed
    // (the file is then closed).
    void Settled(quint64 recording, int written, int notWritten, const QString &failure);
    void Refused(quint64 recording, const QString &reason);

private:
    struct Waiting
    {
        quint64 recording;
        QByteArray record;
        QDateTime end;
    };
    QMutex Lock; // guards Queue and DrainQueued
    QList<Waiting> Queue;
    bool DrainQueued = false;

    std::function<void()> BeforeSync;
    std::unique_ptr<RecordFilesByDate> Files;
    quint64 OpenRecording = 0; // the recording whose file is open
};
