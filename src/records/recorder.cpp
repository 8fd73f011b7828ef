/*
 * Writes completed runs to record files, on a thread of their own for each recording. RunRecorder,
 * on its own thread, makes a QThread and a DiskWriter at each Start and queues Open. For each run
 * it enqueues a CSV record and, when the writer says none is pending, a Drain. A stop queues Close
 * and the thread's quit behind those writes. The writer answers with Settled or Refused, delivered
 * back as queued calls, and RunRecorder keeps counts of runs waiting, written and dropped, plus a
 * timer since the last answer that Stalled reports on. Stopped recordings whose threads still run
 * wait in Ending until their finished signal, and answers are matched by recording number.
 */
#include "records/recorder.h"

#include "records/recordfilesbydate.h"
#include "records/diskwriter.h"
#include "messages/messages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

DiskWriter::DiskWriter(std::function<void()> beforeSync)
    : BeforeSync(std::move(beforeSync))
{}

DiskWriter::~DiskWriter() = default;

bool DiskWriter::Enqueue(quint64 recording, QByteArray record, QDateTime end)
{
    const QMutexLocker locked(&Lock);
    Queue.append({recording, std::move(record), std::move(end)});
    // exchange sets DrainQueued and returns its old value, so only the first record since the last
    // Drain took the queue asks for a Drain. Drain clears the flag under the same lock, so a
    // record added after that swap asks for a new one.
    return !std::exchange(DrainQueued, true);
}

void DiskWriter::Open(quint64 recording, const QString &path, const QDateTime &now)
{
    auto files = std::make_unique<RecordFilesByDate>(path, RecordHeader(RecordFormat::Csv).toUtf8(),
                                               true, BeforeSync);
    QString reason;
    // When the file cannot open, Files and OpenRecording keep their values, so Drain treats this
    // recording's records as not open.
    if (!files->Open(now, reason)) {
        emit Refused(recording, reason);
        return;
    }
    Files = std::move(files);
    OpenRecording = recording;
}

void DiskWriter::Drain()
{
    QList<Waiting> taken;
    {
        const QMutexLocker locked(&Lock);
        // The queue is swapped out under the lock and written outside it, so Enqueue on other
        // threads never waits on the disk.
        taken.swap(Queue);
        DrainQueued = false;
    }
    // Groups are runs of neighbouring records of the same recording and, while its file is open,
    // of the same file name for their end time. Three records of recording 2 whose end times fall
    // in two files make two groups, each with one Append and one Settled.
    for (qsizetype first = 0, next = 0; first < taken.size(); first = next) {
        // The records of one recording, and of one file of it.
        const quint64 recording = taken[first].recording;
        // A recording whose file never opened, was closed or failed earlier is not open: all of
        // its records settle as not written.
        const bool open = Files && recording == OpenRecording;
        const QString file = open ? Files->NameAt(taken[first].end) : QString();
        QList<QByteArray> records;
        for (next = first; next < taken.size() && taken[next].recording == recording
             && (!open || Files->NameAt(taken[next].end) == file);
             ++next)
            records << std::move(taken[next].record);
        const int count = int(records.size());
        // After a failure the file takes no more: it ends with whole records.
        if (!open) {
            emit Settled(recording, 0, count, {});
            continue;
        }
        QString reason;
        qsizetype kept = 0;
        // On failure, kept tells how many of the records reached the file.
        if (Files->Append(records, taken[first].end, reason, &kept)) {
            emit Settled(recording, count, 0, {});
            continue;
        }
        // Dropping Files makes every later group of this recording, in this Drain and in later
        // ones, settle as not written.
        Files.reset();
        emit Settled(recording, int(kept), count - int(kept), reason);
    }
}

void DiskWriter::Close(quint64 recording)
{
    // Only the number whose file is open closes it; any other number leaves Files alone.
    if (recording == OpenRecording)
        Files.reset();
}

RunRecorder::RunRecorder(QObject *parent, std::function<void()> beforeSync,
                         int stallMilliseconds)
    : QObject(parent)
    , BeforeSync(std::move(beforeSync))
    , StallAfter(stallMilliseconds)
    , Watch(new QTimer(this))
{
    // The watch ticks once a second while any recording, current or ending, waits for answers, so
    // the Stalled text can be read again. It stops at the first tick that finds nothing waiting.
    Watch->setInterval(1000);
    connect(Watch, &QTimer::timeout, this, [this] {
        emit Progress(); // Stalled may have changed
        bool waiting = Current && Current->waiting > 0;
        for (const auto &recording : Ending)
            waiting = waiting || recording->waiting > 0;
        if (!waiting)
            Watch->stop();
    });
}

RunRecorder::~RunRecorder()
{
    // Whoever listens may be going too (a window being destroyed): the end
    // is told on standard error only.
    blockSignals(true);
    // Finish waits on every disk thread under one deadline; a thread still running after it counts
    // as stuck.
    if (!Finishing)
        Finish();
    QStringList stuck;
    int lost = 0;
    auto leave = [&stuck, &lost](std::unique_ptr<Recording> &recording) {
        if (!recording || !recording->disk || recording->disk->isFinished())
            return;
        // The thread is stuck in the system (a sync that does not return):
        // it is left to end with the program, and what it holds is lost.
        stuck << recording->path;
        lost += recording->waiting;
        // Releasing both owning pointers keeps a QThread that is still running from being
        // destroyed, which Qt does not allow. The thread and the writer are then never freed.
        [[maybe_unused]] QThread *disk = recording->disk.release();
        [[maybe_unused]] DiskWriter *writer = recording->writer.release();
    };
    leave(Current);
    for (auto &recording : Ending)
        leave(recording);
    if (!stuck.isEmpty())
        std::fprintf(stderr,
                     "vantrel: the recording's disk did not answer within %d s; %d runs handed "
                     "to it may be missing from %s.\n",
                     FinishMilliseconds / 1000, lost, qPrintable(stuck.join(QStringLiteral(", "))));
}

RunRecorder::Recording *RunRecorder::Find(quint64 number) const
{
    // Answers name their recording by number. A number found neither current nor ending belongs to
    // a recording that has gone, and callers ignore its answers.
    if (Current && Current->number == number)
        return Current.get();
    for (const auto &recording : Ending)
        if (recording->number == number)
            return recording.get();
    return nullptr;
}

void RunRecorder::Start(const QString &path)
{
    // The recording before is retired first, so its file closes after the runs it was handed.
    Stop();
    if (Finishing)
        return; // the program is ending
    auto recording = std::make_unique<Recording>();
    // Numbers start at 1, so no recording has the DiskWriter's initial OpenRecording of 0.
    recording->number = ++Numbered;
    recording->path = path;
    recording->disk = std::make_unique<QThread>();
    recording->disk->setObjectName(QStringLiteral("recording"));
    recording->writer = std::make_unique<DiskWriter>(BeforeSync);
    recording->writer->moveToThread(recording->disk.get());
    // The writer lives on the disk thread, so its signals reach this object as queued calls on
    // this object's thread.
    connect(recording->writer.get(), &DiskWriter::Settled, this, &RunRecorder::Settled);
    connect(recording->writer.get(), &DiskWriter::Refused, this,
            [this](quint64 number, const QString &reason) {
                Recording *refused = Find(number);
                // A refusal for a recording that was stopped meanwhile is dropped, since its stop
                // already retired it.
                if (!refused || !refused->active)
                    return;
                Retire(*refused);
                emit Refused(refused->path, reason);
            });
    // Ended once the thread has returned from its last call.
    connect(recording->disk.get(), &QThread::finished, this,
            [this, number = recording->number] { Ended(number); }, Qt::QueuedConnection);
    recording->disk->start();
    if (Current) {
        // A previous recording whose thread has already ended is joined here and freed when
        // Current is replaced. Otherwise it waits in Ending until Ended.
        if (Current->disk->isFinished())
            Current->disk->wait();
        else
            Ending.push_back(std::move(Current));
    }
    // Open is queued after the writer moved, so it runs on the disk thread. The time is taken
    // here, when the recording starts.
    QMetaObject::invokeMethod(
        recording->writer.get(),
        [writer = recording->writer.get(), number = recording->number, path,
         now = QDateTime::currentDateTime()] { writer->Open(number, path, now); },
        Qt::QueuedConnection);
    Current = std::move(recording);
    emit Progress();
}

void RunRecorder::Stop()
{
    if (!IsRecording())
        return;
    Retire(*Current);
    // Runs dropped because the backlog was full are reported once, at the stop.
    if (Current->dropped > 0)
        emit RunsDropped(Current->path, Current->dropped);
}

void RunRecorder::Retire(Recording &recording)
{
    recording.active = false;
    // The file closes, and the thread ends, after the writes queued before.
    QMetaObject::invokeMethod(
        recording.writer.get(),
        [writer = recording.writer.get(), number = recording.number, disk = recording.disk.get()] {
            writer->Close(number);
            // quit lets the event loop return after this call, so the finished signal, and with it
            // Ended, comes after every Settled the writer emitted.
            disk->quit();
        },
        Qt::QueuedConnection);
}

void RunRecorder::Ended(quint64 number)
{
    const auto ended = std::find_if(Ending.begin(), Ending.end(), [number](const auto &recording) {
        return recording->number == number;
    });
    // A recording not in Ending (the current one, or one that Start already joined) needs nothing
    // here.
    if (ended == Ending.end())
        return;
    (*ended)->disk->wait(); // past its finished signal: returning
    // Its last answers are queued before this call, and have come.
    Ending.erase(ended);
}

void RunRecorder::Record(const CompletedRun &run)
{
    if (!IsRecording())
        return;
    Recording &recording = *Current;
    // Once BacklogLimit runs wait, further runs are not queued but counted as dropped.
    if (recording.waiting >= BacklogLimit) {
        ++recording.dropped;
        emit Progress();
        return;
    }
    // The stall timer starts when the backlog goes from empty to one, so Stalled measures from the
    // first unanswered hand-off rather than from an old answer.
    if (recording.waiting++ == 0)
        recording.answered.start();
    if (!Watch->isActive())
        Watch->start();
    // A Drain is queued only when Enqueue says none is pending, so a burst of runs is written by
    // one Drain.
    if (recording.writer->Enqueue(recording.number, FormatRecord(run, RecordFormat::Csv).toUtf8(),
                                  run.end))
        QMetaObject::invokeMethod(recording.writer.get(), &DiskWriter::Drain,
                                  Qt::QueuedConnection);
    emit Progress();
}

int RunRecorder::Finish(int milliseconds)
{
    Stop();
    // Finishing is set after Stop, so any later Start returns at once.
    Finishing = true;
    // One deadline covers all the waits, so Finish takes about `milliseconds` at most, however
    // many threads are ending.
    const QDeadlineTimer deadline(milliseconds);
    if (Current)
        Current->disk->wait(deadline);
    for (const auto &recording : Ending)
        recording->disk->wait(deadline);
    // The disks' answers wait in this thread's queue: the counts are made
    // of them.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // What remains is the count of runs handed to disks and not answered for before the deadline.
    int waiting = Current ? Current->waiting : 0;
    for (const auto &recording : Ending)
        waiting += recording->waiting;
    return waiting;
}

QString RunRecorder::Stalled() const
{
    QStringList stalled;
    auto look = [&](const Recording *recording) {
        // A recording is stalled only while runs wait and its last answer, or its first hand-off,
        // is at least StallAfter ago. With StallAfter 5000 and 7300 ms elapsed, the text says "7
        // s".
        if (recording && recording->waiting > 0 && recording->answered.isValid()
            && recording->answered.elapsed() >= StallAfter)
            stalled << tr("the disk of %1 has not answered for %2 s")
                           .arg(Quoted(recording->path))
                           .arg(recording->answered.elapsed() / 1000);
    };
    look(Current.get());
    for (const auto &recording : Ending)
        look(recording.get());
    return stalled.join(QStringLiteral("; "));
}

void RunRecorder::Settled(quint64 number, int written, int notWritten, const QString &failure)
{
    Recording *recording = Find(number);
    if (!recording)
        return;
    // Written and failed runs both leave the backlog, and any answer restarts the stall timer.
    recording->waiting -= written + notWritten;
    recording->written += written;
    recording->answered.start();
    // Told even when the recording was stopped meanwhile: a run it was
    // handed did not reach the file.
    if (!failure.isEmpty()) {
        // A failure retires a recording that is still active, so it takes no more runs. Failed
        // carries how many runs its file holds.
        if (recording->active)
            Retire(*recording);
        emit Failed(recording->path, failure, recording->written);
    }
    emit Progress();
}
