#include "records/recorder.h"

#include "records/recordsink.h"
#include "records/recordwriter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <cstdio>

RecordWriter::RecordWriter(std::function<void()> beforeSync)
    : BeforeSync(std::move(beforeSync))
{}

RecordWriter::~RecordWriter() = default;

bool RecordWriter::Enqueue(quint64 recording, QByteArray record)
{
    const QMutexLocker locked(&Lock);
    Queue.append({recording, std::move(record)});
    return !std::exchange(DrainQueued, true);
}

void RecordWriter::Open(quint64 recording, const QString &path)
{
    auto sink
        = std::make_unique<RecordSink>(RecordHeader(RecordFormat::Csv).toUtf8(), true, BeforeSync);
    QString reason;
    if (!sink->Open(path, reason)) {
        emit Refused(recording, reason);
        return;
    }
    Sink = std::move(sink);
    OpenRecording = recording;
}

void RecordWriter::Drain()
{
    QList<Waiting> taken;
    {
        const QMutexLocker locked(&Lock);
        taken.swap(Queue);
        DrainQueued = false;
    }
    for (qsizetype first = 0, next = 0; first < taken.size(); first = next) {
        const quint64 recording = taken[first].recording;
        QList<QByteArray> records;
        for (next = first; next < taken.size() && taken[next].recording == recording; ++next)
            records << std::move(taken[next].record);
        const int count = int(records.size());
        // After a failure the file takes no more: it ends with whole records.
        if (!Sink || recording != OpenRecording) {
            emit Settled(recording, 0, count, {});
            continue;
        }
        QString reason;
        qsizetype kept = 0;
        if (Sink->Append(records, reason, &kept)) {
            emit Settled(recording, count, 0, {});
            continue;
        }
        Sink.reset();
        emit Settled(recording, int(kept), count - int(kept), reason);
    }
}

void RecordWriter::Close(quint64 recording)
{
    if (recording == OpenRecording)
        Sink.reset();
}

RunRecorder::RunRecorder(QObject *parent, std::function<void()> beforeSync)
    : QObject(parent)
    , BeforeSync(std::move(beforeSync))
{}

RunRecorder::~RunRecorder()
{
    if (!Disk)
        return;
    const int lost = Finishing ? WaitingRuns : Finish();
    if (Disk->isFinished())
        return;
    // The thread is stuck in the system (a sync that does not return): it is
    // left to end with the program, and what it holds is lost.
    std::fprintf(stderr,
                 "vantrel: the recording's disk did not answer within %d s; %d runs handed to "
                 "it may be missing from %s.\n",
                 FinishMilliseconds / 1000, lost, qPrintable(CurrentPath));
    [[maybe_unused]] QThread *disk = Disk.release();
    [[maybe_unused]] RecordWriter *writer = Writer.release();
}

void RunRecorder::Start(const QString &path)
{
    Stop();
    if (Finishing)
        return; // the program is ending
    if (!Disk) {
        Disk = std::make_unique<QThread>();
        Disk->setObjectName(QStringLiteral("recording"));
        Writer = std::make_unique<RecordWriter>(BeforeSync);
        Writer->moveToThread(Disk.get());
        connect(Writer.get(), &RecordWriter::Settled, this, &RunRecorder::Settled);
        connect(Writer.get(), &RecordWriter::Refused, this,
                [this](quint64 recording, const QString &reason) {
                    if (recording != Generation)
                        return;
                    Active = false;
                    emit Refused(CurrentPath, reason);
                });
        Disk->start();
    }
    Active = true;
    CurrentPath = path;
    WrittenRuns = 0;
    DroppedRuns = 0;
    QMetaObject::invokeMethod(
        Writer.get(),
        [writer = Writer.get(), recording = ++Generation, path] { writer->Open(recording, path); },
        Qt::QueuedConnection);
    emit Progress();
}

void RunRecorder::Stop()
{
    if (!Active)
        return;
    Active = false;
    // The file closes on the disk's thread, after the writes queued before.
    QMetaObject::invokeMethod(
        Writer.get(), [writer = Writer.get(), recording = Generation] { writer->Close(recording); },
        Qt::QueuedConnection);
}

void RunRecorder::Record(const CompletedRun &run)
{
    if (!Active)
        return;
    if (WaitingRuns >= BacklogLimit) {
        ++DroppedRuns;
        emit Progress();
        return;
    }
    ++WaitingRuns;
    if (Writer->Enqueue(Generation, FormatRecord(run, RecordFormat::Csv).toUtf8()))
        QMetaObject::invokeMethod(Writer.get(), &RecordWriter::Drain, Qt::QueuedConnection);
    emit Progress();
}

int RunRecorder::Finish(int milliseconds)
{
    Stop();
    if (!Disk)
        return 0;
    if (!std::exchange(Finishing, true))
        // After the writes already queued.
        QMetaObject::invokeMethod(
            Writer.get(), [disk = Disk.get()] { disk->quit(); }, Qt::QueuedConnection);
    Disk->wait(QDeadlineTimer(milliseconds));
    // The disk's answers wait in this thread's queue: the counts are made of
    // them.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return WaitingRuns;
}

void RunRecorder::Settled(quint64 recording, int written, int notWritten, const QString &failure)
{
    WaitingRuns -= written + notWritten;
    if (recording == Generation) {
        WrittenRuns += written;
        // Told even when the recording was stopped meanwhile: a run it was
        // handed did not reach the file.
        if (!failure.isEmpty()) {
            Stop();
            emit Failed(CurrentPath, failure, WrittenRuns);
        }
    }
    emit Progress();
}
