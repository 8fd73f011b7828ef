#include "records/recordingfollower.h"

#include <QFile>
#include <QTimer>

namespace {

// Enough of a file's start to hold its first record, or a header and its
// first record: another file in its place starts otherwise.
constexpr qint64 HeadBytes = 512;

} // namespace

RecordingFollower::RecordingFollower(QString path, int pollMilliseconds)
    : Path(std::move(path))
    , PollMilliseconds(pollMilliseconds)
{
    qRegisterMetaType<RecordingNotes>();
    qRegisterMetaType<QList<TrendPoint>>();
}

void RecordingFollower::Start()
{
    Poll = new QTimer(this);
    Poll->setInterval(PollMilliseconds);
    connect(Poll, &QTimer::timeout, this, &RecordingFollower::ReadMore);
    Reader.emplace();
    ReadMore();
    if (!Stopped)
        Poll->start();
}

void RecordingFollower::ReadMore()
{
    if (Stopped)
        return;
    if (Cancelled.load(std::memory_order_relaxed)) {
        Stopped = true;
        if (Poll)
            Poll->stop();
        return;
    }
    QFile file;
    QString failure;
    if (!OpenRecording(Path, file, failure)) {
        // Gone while followed (a rotation in progress, say): looked for again
        // at the next poll; before it was ever read, a failure.
        if (!WholeOnce)
            Fail(failure);
        return;
    }
    const qint64 size = file.size();
    const QByteArray head = file.read(std::min(HeadBytes, size));
    const qsizetype same = std::min(head.size(), Head.size());
    if (size < Offset || head.left(same) != Head.left(same)) {
        const QString why = size < Offset ? tr("the file was cut short")
                                          : tr("another file took its place");
        Reader.emplace();
        Offset = 0;
        Head.clear();
        NotedSkipped = NotedBackwards = 0;
        emit Restarted(why);
    }
    if (Head.size() < HeadBytes)
        Head = head;
    if (!file.seek(Offset)) {
        Fail(file.errorString());
        return;
    }
    QByteArray buffer(PartBytes, Qt::Uninitialized);
    while (Offset < size) {
        if (Cancelled.load(std::memory_order_relaxed)) {
            Stopped = true;
            if (Poll)
                Poll->stop();
            return;
        }
        const qint64 got = file.read(buffer.data(), std::min(PartBytes, size - Offset));
        if (got < 0) {
            Fail(file.errorString());
            return;
        }
        if (got == 0)
            break; // cut short while read: seen at the next poll
        QList<TrendPoint> runs;
        runs.reserve(got / 128);
        if (!Reader->Feed(buffer.constData(), got, [&runs](const TrendPoint &run) { runs << run; })) {
            Fail(Reader->Refusal());
            return;
        }
        Offset += got;
        if (!runs.isEmpty()) {
            while (!Room.tryAcquire(1, 100))
                if (Cancelled.load(std::memory_order_relaxed)) {
                    Stopped = true;
                    if (Poll)
                        Poll->stop();
                    return;
                }
            emit Read(runs);
        }
        if (!WholeOnce)
            emit Progress(Offset, size);
        if (Reader->Skipped() != NotedSkipped || Reader->Backwards() != NotedBackwards) {
            NotedSkipped = Reader->Skipped();
            NotedBackwards = Reader->Backwards();
            emit Noted({Reader->Lines(), Reader->Runs(), Reader->Skipped(), Reader->Problems(),
                        Reader->Backwards(), Reader->FirstBackwardsLine()});
        }
    }
    if (!WholeOnce) {
        if (Reader->Kind() == RecordingKind::Unknown && Reader->Pending() == 0) {
            Fail(tr("it is empty"));
            return;
        }
        WholeOnce = true;
        emit Loaded();
    }
}

void RecordingFollower::Fail(const QString &why)
{
    Stopped = true;
    if (Poll)
        Poll->stop();
    emit Failed(why);
}
