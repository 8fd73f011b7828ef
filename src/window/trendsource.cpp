#include "window/trendsource.h"

#include "messages/messages.h"
#include "records/recordingparser.h"
#include "window/filework.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

constexpr int StopWaitMilliseconds = 2000;

} // namespace

LiveRuns::LiveRuns(TrendHistory &trend, MonotonicClock clock, WallClock now, QObject *parent)
    : TrendSource(parent)
    , Trend(trend)
    , Clock(std::move(clock))
    , Now(std::move(now))
{}

LiveRuns::~LiveRuns() = default;

QString LiveRuns::Title() const
{
    return tr("ADR7-250 trend");
}

QString LiveRuns::Cancel()
{
    if (!Resuming)
        return {};
    // Let go as soon as it ends, which a stalled disk may hold up.
    Resuming->Cancel();
    Resuming = nullptr;
    emit Loaded();
    return tr("Reading the recording's runs was cancelled; the trend shows the runs of this "
              "session.");
}

void LiveRuns::ResumeFrom(const QString &file)
{
    // One reading at a time: a recording started again reads its file anew.
    if (Resuming)
        Resuming->Cancel();
    auto job = std::make_shared<ResumeJob>();
    job->recordedFrom = Trend.Added();
    Resuming = new FileWork(
        [job, file](const std::atomic<bool> &cancelled, const FileWork::Reporter &progress) {
            const QFileInfo info(file);
            if (!info.exists() || info.size() == 0)
                return QString(); // a new file: no runs before the live ones
            RecordingParser reader;
            QString failure;
            const bool read = ReadRecordingFile(
                file, reader, [&job](const TrendPoint &run) { job->runs.push_back(run); },
                failure, [&](qint64 done, qint64 size) {
                    progress(done, size);
                    return !cancelled.load(std::memory_order_relaxed);
                });
            return read ? QString() : failure;
        },
        this);
    FileWork *const work = Resuming;
    connect(work, &FileWork::Progress, this, &TrendSource::Progress);
    connect(work, &FileWork::Done, this, [this, work, job, file](const QString &failure) {
        work->deleteLater();
        if (work != Resuming)
            return; // cancelled, or another reading begun since
        Resuming = nullptr;
        emit Loaded();
        if (!failure.isEmpty())
            emit ResumeFailed(file, failure);
        else
            Resumed(*job);
    });
}

void LiveRuns::Resumed(const ResumeJob &job)
{
    // The file's runs, then the live ones in the order they came: the live
    // runs are ordered by the clock that never steps, and whatever the wall
    // clock did since the file's runs, they came after them. The file may
    // end with runs recorded since recording began: those are live runs, and
    // are kept once, as live ones.
    std::size_t fileRuns = job.runs.size();
    const std::size_t firstRecorded = Trend.KeptBelow(job.recordedFrom);
    if (firstRecorded < Trend.Size()) {
        // Only as many as have been recorded can be there, at its end.
        const std::size_t recorded = Trend.Size() - firstRecorded;
        const std::size_t earliest = fileRuns - std::min(fileRuns, recorded);
        const qint64 firstWall = Trend.At(firstRecorded).wall;
        for (std::size_t k = fileRuns; k-- > earliest;) {
            if (job.runs[k].wall == firstWall) {
                fileRuns = k;
                break;
            }
        }
    }
    // The file's runs have only wall times: they are placed on the trend's
    // clock as far before now as they ended before now, which is all the
    // wall clock is used for, and no later than the first live run, so that
    // a wall clock stepped since cannot put them among the live ones.
    qint64 offset = Clock() - Now().toMSecsSinceEpoch();
    if (fileRuns > 0 && Trend.Size() > 0)
        offset = std::min(offset, Trend.At(0).at - job.runs[fileRuns - 1].wall);
    TrendHistory merged(std::max(TrendHistory::RecordingCapacity, Trend.Capacity()));
    for (std::size_t k = 0; k < fileRuns; ++k) {
        TrendPoint run = job.runs[k];
        run.at = run.wall + offset;
        merged.Add(run);
    }
    for (std::size_t live = 0; live < Trend.Size(); ++live)
        merged.Add(Trend.At(live));
    Trend = std::move(merged);
    emit RunsReplaced(QString());
}

RecordingRuns::RecordingRuns(QStringList paths, QObject *parent)
    : TrendSource(parent)
    , Paths(std::move(paths))
    , Path(Paths.size() == 1 && !QFileInfo(Paths.first()).isDir() ? Paths.first() : QString())
    , ReaderThread(new QThread(this))
    , Reader(new RecordingFollower(Paths))
    , FromOneFile(!Path.isEmpty())
{
    Reader->moveToThread(ReaderThread);
    connect(ReaderThread, &QThread::started, Reader, &RecordingFollower::Start);
    connect(ReaderThread, &QThread::finished, Reader, &QObject::deleteLater);
    connect(Reader, &RecordingFollower::Read, this, [this](const QList<TrendPoint> &runs) {
        for (const TrendPoint &run : runs)
            Trend.Add(run);
        Reader->Taken();
        emit RunsAdded();
    });
    connect(Reader, &RecordingFollower::Progress, this, &TrendSource::Progress);
    connect(Reader, &RecordingFollower::Loaded, this, [this] {
        Reading = false;
        emit Loaded();
    });
    connect(Reader, &RecordingFollower::Noted, this, &TrendSource::Noted);
    connect(Reader, &RecordingFollower::Restarted, this, [this](const QString &why) {
        Trend = TrendHistory(TrendHistory::RecordingCapacity);
        FromOneFile = !Path.isEmpty();
        emit RunsReplaced(why);
    });
    connect(Reader, &RecordingFollower::Continued, this, [this](const QString &why) {
        // The runs are no longer all lines of the file now there.
        FromOneFile = false;
        emit Continued(Path.isEmpty() ? why : tr("%1 (a rotated log)").arg(why));
    });
    connect(Reader, &RecordingFollower::Absent, this, &TrendSource::Absent);
    connect(Reader, &RecordingFollower::Failed, this, [this](const QString &why) {
        Reading = false;
        emit Failed(why);
    });
    ReaderThread->start();
}

RecordingRuns::~RecordingRuns()
{
    Reader->Cancel();
    ReaderThread->quit();
    // A read on a disk that has stalled (a network share gone) may not
    // return soon: after a moment the thread is left to end on its own,
    // having been told to stop, rather than the program waiting.
    if (!ReaderThread->wait(StopWaitMilliseconds)) {
        ReaderThread->setParent(nullptr);
        connect(ReaderThread, &QThread::finished, ReaderThread, &QObject::deleteLater);
    }
}

QString RecordingRuns::Title() const
{
    return tr("%1 - ADR7-250 trend").arg(Name());
}

QString RecordingRuns::Name() const
{
    const QString first = QFileInfo(Paths.value(0)).fileName();
    return Paths.size() > 1 ? tr("%1 and %2 more").arg(first).arg(Paths.size() - 1) : first;
}

QString RecordingRuns::Described() const
{
    const QString first = Quoted(QDir::toNativeSeparators(Paths.value(0)));
    return Paths.size() > 1 ? tr("%1 and %2 more").arg(first).arg(Paths.size() - 1) : first;
}

QString RecordingRuns::Cancel()
{
    if (!Reading)
        return {};
    Reading = false;
    Reader->Cancel();
    emit Loaded();
    return tr("Reading was cancelled; the runs read so far are shown, and the file is not "
              "followed.");
}
