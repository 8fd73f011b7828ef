#include "records/recorder.h"

#include "records/recordsink.h"
#include "records/recordwriter.h"

#include <QMetaObject>
#include <QThread>

#include <cstdio>

void RecordWriter::Open(quint64 recording, const QString &path)
{
    auto sink = std::make_unique<RecordSink>(RecordHeader(RecordFormat::Csv).toUtf8(), true);
    QString reason;
    if (!sink->Open(path, reason)) {
        emit Refused(recording, reason);
        return;
    }
    Sink = std::move(sink);
    OpenRecording = recording;
}

void RecordWriter::Append(quint64 recording, const QByteArray &record)
{
    // After a failure the file takes no more: it ends with whole records.
    if (!Sink || recording != OpenRecording)
        return;
    QString reason;
    if (Sink->Append(record, reason)) {
        emit Written(recording);
        return;
    }
    Sink.reset();
    emit Failed(recording, reason);
}

void RecordWriter::Close(quint64 recording)
{
    if (recording == OpenRecording)
        Sink.reset();
}

RecordWriter::RecordWriter() = default;
RecordWriter::~RecordWriter() = default;

RunRecorder::RunRecorder(QObject *parent)
    : QObject(parent)
{}

RunRecorder::~RunRecorder()
{
    Stop();
    if (!Disk)
        return;
    // After the writes already queued.
    QMetaObject::invokeMethod(
        Writer.get(), [disk = Disk.get()] { disk->quit(); }, Qt::QueuedConnection);
    if (Disk->wait(FinishMilliseconds))
        return;
    // The thread is stuck in the system (a sync that does not return): it is
    // left to end with the program, and what it holds is lost.
    std::fprintf(stderr,
                 "vantrel: the recording's disk did not answer within %d s; the last runs "
                 "handed to it may be missing from %s.\n",
                 FinishMilliseconds / 1000, qPrintable(CurrentPath));
    [[maybe_unused]] QThread *disk = Disk.release();
    [[maybe_unused]] RecordWriter *writer = Writer.release();
}

void RunRecorder::Start(const QString &path)
{
    Stop();
    if (!Disk) {
        Disk = std::make_unique<QThread>();
        Disk->setObjectName(QStringLiteral("recording"));
        Writer = std::make_unique<RecordWriter>();
        Writer->moveToThread(Disk.get());
        connect(Writer.get(), &RecordWriter::Written, this, [this](quint64 recording) {
            if (recording == Generation)
                emit RunWritten(++WrittenRuns);
        });
        connect(Writer.get(), &RecordWriter::Failed, this,
                [this](quint64 recording, const QString &reason) {
                    // Told even when the recording was stopped meanwhile: a
                    // run it was handed did not reach the file.
                    if (recording != Generation)
                        return;
                    Stop();
                    emit Failed(CurrentPath, reason, WrittenRuns);
                });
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
    QMetaObject::invokeMethod(
        Writer.get(),
        [writer = Writer.get(), recording = ++Generation, path] { writer->Open(recording, path); },
        Qt::QueuedConnection);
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
    QMetaObject::invokeMethod(
        Writer.get(),
        [writer = Writer.get(), recording = Generation,
         record = FormatRecord(run, RecordFormat::Csv).toUtf8()] {
            writer->Append(recording, record);
        },
        Qt::QueuedConnection);
}
