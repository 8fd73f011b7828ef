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

bool RecordingFollower::Stopping()
{
    if (!Stopped && !Cancelled.load(std::memory_order_relaxed))
        return false;
    Stopped = true;
    if (Poll)
        Poll->stop();
    return true;
}

void RecordingFollower::ReadMore()
{
    if (Stopping())
        return;
    QFile file;
    QString failure;
    if (!OpenRecording(Path, file, failure)) {
        // Gone while followed (a rotation in progress, a share away): looked
        // for again at the next poll; before it was ever read, a failure.
        Lost(failure);
        return;
    }
    const qint64 size = file.size();
    const QByteArray head = file.read(std::min(HeadBytes, size));
    const qsizetype same = std::min(head.size(), Head.size());
    if (size < Offset || head.left(same) != Head.left(same)) {
        Changed = size < Offset ? tr("the file was cut short") : tr("another file took its place");
        Reader.emplace();
        Offset = 0;
        Head.clear();
        NotedSkipped = NotedBackwards = 0;
        NotedKind = RecordingKind::Unknown;
    }
    if (Head.size() < HeadBytes)
        Head = head;
    if (!file.seek(Offset)) {
        Lost(file.errorString());
        return;
    }
    if (AbsentSaid) {
        AbsentSaid = false;
        emit Absent(QString());
    }
    QByteArray buffer(PartBytes, Qt::Uninitialized);
    while (Offset < size) {
        if (Stopping())
            return;
        const qint64 got = file.read(buffer.data(), std::min(PartBytes, size - Offset));
        if (got < 0) {
            Lost(file.errorString());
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
        if (!runs.isEmpty())
            Send(runs);
        if (Stopped)
            return;
        if (!WholeOnce)
            emit Progress(Offset, size);
        if (Reader->Skipped() != NotedSkipped || Reader->Backwards() != NotedBackwards
            || Reader->Kind() != NotedKind) {
            NotedSkipped = Reader->Skipped();
            NotedBackwards = Reader->Backwards();
            NotedKind = Reader->Kind();
            emit Noted({Reader->Lines(), Reader->Runs(), Reader->Skipped(), Reader->Problems(),
                        Reader->Backwards(), Reader->FirstBackwardsLine(), Reader->Kind()});
        }
    }
    if (!WholeOnce) {
        if (Reader->Kind() == RecordingKind::Unknown && Reader->Pending() == 0) {
            Fail(Reader->FirstLineProblem().isEmpty() ? tr("it is empty")
                                                      : Reader->FirstLineProblem());
            return;
        }
        WholeOnce = true;
        emit Loaded();
    }
}

void RecordingFollower::Send(QList<TrendPoint> &runs)
{
    if (Changed) {
        // Runs that begin where those sent ended follow on; others replace them.
        if (LastSent && runs.front().wall >= *LastSent)
            emit Continued(*Changed);
        else
            emit Restarted(*Changed);
        Changed.reset();
    }
    LastSent = runs.back().wall;
    while (!Room.tryAcquire(1, 100))
        if (Stopping())
            return;
    emit Read(runs);
}

void RecordingFollower::Lost(const QString &why)
{
    if (!WholeOnce) {
        Fail(why);
        return;
    }
    if (!AbsentSaid) {
        AbsentSaid = true;
        emit Absent(why);
    }
}

void RecordingFollower::Fail(const QString &why)
{
    Stopped = true;
    if (Poll)
        Poll->stop();
    emit Failed(why);
}
