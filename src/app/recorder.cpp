#include "app/recorder.h"

#include "app/recordfile.h"

#include <QMetaObject>

Recorder::Recorder(QObject *parent)
    : QObject(parent)
{
    Disk.setObjectName(QStringLiteral("recording"));
}

Recorder::~Recorder()
{
    Stop();
    if (!DiskSide)
        return;
    // After the writes already queued.
    QMetaObject::invokeMethod(
        DiskSide, [this] { Disk.quit(); }, Qt::QueuedConnection);
    Disk.wait();
}

bool Recorder::Start(const QString &path, QString &reason)
{
    Stop();
    auto file = std::make_shared<RecordFile>();
    if (!file->Open(path, reason))
        return false;
    // The thread starts with the first recording: until then the program
    // runs on one thread, as it always did.
    if (!DiskSide) {
        DiskSide = new QObject;
        DiskSide->moveToThread(&Disk);
        connect(&Disk, &QThread::finished, DiskSide, &QObject::deleteLater);
        Disk.start();
    }
    File = std::move(file);
    Recording = true;
    CurrentPath = path;
    WrittenRuns = 0;
    Handed = 0;
    ++Generation;
    return true;
}

void Recorder::Stop()
{
    if (!Recording)
        return;
    Recording = false;
    // The file closes on the disk's thread, after the writes queued before.
    QMetaObject::invokeMethod(
        DiskSide, [file = std::move(File)]() mutable { file.reset(); }, Qt::QueuedConnection);
}

void Recorder::Record(const CompletedRun &run)
{
    if (!Recording)
        return;
    QByteArray record = FormatRecord(run, RecordFormat::Csv).toUtf8();
    if (Handed++ == 0 && File->WasEmpty())
        record.prepend(RecordHeader(RecordFormat::Csv).toUtf8());
    QMetaObject::invokeMethod(
        DiskSide,
        [this, file = File, record, generation = Generation] {
            // After a failure the file takes no more: it ends with whole records.
            if (!file->IsOpen())
                return;
            QString reason;
            if (file->Append(record, reason)) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation] {
                        if (generation == Generation)
                            emit RunWritten(++WrittenRuns);
                    },
                    Qt::QueuedConnection);
                return;
            }
            file->Close();
            QMetaObject::invokeMethod(
                this,
                [this, generation, reason] {
                    // Told even when the recording was stopped meanwhile: a
                    // run it was handed did not reach the file.
                    if (generation != Generation)
                        return;
                    const QString path = CurrentPath;
                    Stop();
                    emit Failed(path, reason, WrittenRuns);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
