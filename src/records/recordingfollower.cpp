#include "records/recordingfollower.h"

#include "messages/messages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Enough of a file's start to hold its first record, or a header and its
// first record: another file in its place starts otherwise.
constexpr qint64 HeadBytes = 512;

// Runs sent at once of files read whole.
constexpr std::size_t SetPartRuns = std::size_t(1) << 17;

QString Named(const QString &path)
{
    return Quoted(QDir::toNativeSeparators(QFileInfo(path).fileName()));
}

// The file of `files` written last: the one being recorded, to follow. Of
// a folder's files, those named as recordings come first, so that a note
// edited last is not taken for the recording.
qsizetype WrittenLast(const QList<RecordingFile> &files)
{
    qsizetype last = -1;
    QDateTime latest;
    for (const bool named : {true, false}) {
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QFileInfo file(files[i].path);
            if (named && !NamedAsRecording(files[i].path))
                continue;
            const QDateTime written = file.lastModified();
            if (last < 0 || written >= latest) {
                last = i;
                latest = written;
            }
        }
        if (last >= 0)
            return last;
    }
    return 0;
}

} // namespace

RecordingFollower::RecordingFollower(const QString &path, int pollMilliseconds)
    : RecordingFollower(QStringList{path}, pollMilliseconds)
{}

RecordingFollower::RecordingFollower(QStringList paths, int pollMilliseconds)
    : Paths(std::move(paths))
    , Several(Paths.size() > 1 || (Paths.size() == 1 && QFileInfo(Paths.first()).isDir()))
    , Path(Paths.value(0))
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
    if (Several)
        ReadSet();
    else {
        Reader.emplace();
        ReadMore();
    }
    if (!Stopped)
        Poll->start();
}

void RecordingFollower::ReadSet()
{
    QString failure;
    const QList<RecordingFile> files = RecordingFiles(Paths, failure);
    if (files.isEmpty()) {
        Fail(failure);
        return;
    }
    Known.clear();
    for (const RecordingFile &file : files)
        Known << file.path;
    const qsizetype followed = WrittenLast(files);
    QList<RecordingFile> others = files;
    others.removeAt(followed);
    // The runs of the others that end before the followed file's first go
    // out as they are read; those after it (of a file that overlaps it) wait
    // for its runs, to go out in time order with them.
    const std::optional<RecordingEnds> ends = EndsOfRecording(files[followed].path);
    const qint64 followedFirst = ends ? ends->first : std::numeric_limits<qint64>::max();
    const qint64 followedSize = QFileInfo(files[followed].path).size();
    OthersBytes = 0;
    Earlier.clear();
    Followed.clear();
    FollowedFirst.reset();
    LastSent.reset();
    QList<TrendPoint> part;
    part.reserve(qsizetype(SetPartRuns));
    const RecordingSetRead read = ReadRecordingSet(
        others,
        [&](const TrendPoint &run) {
            if (!Earlier.empty() || run.wall > followedFirst) {
                Earlier.push_back(run);
                return;
            }
            part << run;
            if (std::size_t(part.size()) >= SetPartRuns) {
                Emit(part);
                part = QList<TrendPoint>();
                part.reserve(qsizetype(SetPartRuns));
            }
        },
        [this, followedSize](qint64 done, qint64 all) {
            OthersBytes = done;
            emit Progress(done, all + followedSize);
            return !Stopping();
        });
    if (!part.isEmpty() && !Stopping())
        Emit(part);
    if (Stopped)
        return;
    Others = {};
    OthersLatest = 0;
    for (const RecordingFileRead &file : read.files) {
        const QString name = Named(file.file.path);
        if (!file.failure.isEmpty()) {
            Others.files << tr("%1 is passed over: %2.").arg(name, file.failure);
            continue;
        }
        AddToOthers(file.reader, name);
        if (file.runs > 0)
            OthersLatest = std::max(OthersLatest, file.lastWall);
    }
    for (const RecordingOverlap &overlap : read.overlaps)
        Others.files << tr("%1 and %2 overlap in time; their runs are shown in time order.")
                            .arg(Named(overlap.earlier), Named(overlap.later));

    // Then the file written last, read and followed.
    Path = files[followed].path;
    Reader.emplace();
    Offset = 0;
    Head.clear();
    WholeOnce = false;
    AbsentSaid = false;
    Changed.reset();
    NotedSkipped = NotedBackwards = 0;
    NotedKind = RecordingKind::Unknown;
    Gathering = !Earlier.empty();
    ReadMore();
}

void RecordingFollower::AddToOthers(const RecordingParser &reader, const QString &name)
{
    Others.lines += reader.Lines();
    Others.runs += reader.Runs();
    Others.skipped += reader.Skipped();
    for (const QString &problem : reader.Problems())
        if (Others.problems.size() < RecordingParser::NamedProblems)
            Others.problems << name + QLatin1Char(' ') + problem;
    if (reader.Backwards() > 0 && Others.backwards == 0)
        Others.firstBackwardsLine = reader.FirstBackwardsLine();
    Others.backwards += reader.Backwards();
}

void RecordingFollower::SetRead()
{
    if (FollowedFirst && Others.runs > 0 && *FollowedFirst < OthersLatest)
        Others.files << tr("%1 overlaps in time with the files before it; the runs are "
                           "shown in time order.")
                            .arg(Named(Path));
    if (Gathering) {
        Gathering = false;
        std::vector<TrendPoint> all;
        all.reserve(Earlier.size() + Followed.size());
        std::merge(Earlier.begin(), Earlier.end(), Followed.begin(), Followed.end(),
                   std::back_inserter(all),
                   [](const TrendPoint &a, const TrendPoint &b) { return a.wall < b.wall; });
        std::vector<TrendPoint>().swap(Earlier);
        std::vector<TrendPoint>().swap(Followed);
        for (std::size_t at = 0; at < all.size() && !Stopping(); at += SetPartRuns) {
            QList<TrendPoint> part(all.begin() + qsizetype(at),
                                   all.begin() + qsizetype(std::min(all.size(), at + SetPartRuns)));
            Emit(part);
        }
    }
    SendNotes();
}

void RecordingFollower::SendNotes()
{
    RecordingNotes notes{Reader->Lines(), Reader->Runs(), Reader->Skipped(),
                         Reader->Problems(), Reader->Backwards(), Reader->FirstBackwardsLine(),
                         Reader->Kind(), {}};
    if (!Several) {
        emit Noted(notes);
        return;
    }
    const QString name = Named(Path);
    for (QString &problem : notes.problems)
        problem = name + QLatin1Char(' ') + problem;
    notes.problems = (Others.problems + notes.problems).mid(0, RecordingParser::NamedProblems);
    notes.lines += Others.lines;
    notes.runs += Others.runs;
    notes.skipped += Others.skipped;
    if (Others.backwards > 0)
        notes.firstBackwardsLine = Others.firstBackwardsLine;
    notes.backwards += Others.backwards;
    notes.files = Others.files;
    emit Noted(notes);
}

void RecordingFollower::LookForNewFiles()
{
    QString failure;
    const QList<RecordingFile> files = RecordingFiles(Paths, failure);
    // Only a file named as a recording is followed: a note or a picture
    // put in the folder is let be.
    QList<RecordingFile> added;
    for (const RecordingFile &file : files)
        if (!Known.contains(file.path)) {
            if (NamedAsRecording(file.path))
                added << file;
            else
                Known << file.path;
        }
    if (added.isEmpty())
        return;
    const RecordingFile newest = added[WrittenLast(added)];
    if (QFileInfo(newest.path).lastModified() < QFileInfo(Path).lastModified()
        || added.size() > 1) {
        // Older runs came in among those shown: everything is read again.
        emit Restarted(tr("%1 was added").arg(Named(added.first().path)));
        ReadSet();
        return;
    }
    // A new day's file: what the one followed so far found stays said, and
    // the new one is followed; its runs follow on, or everything is read
    // again (see Send).
    Known << newest.path;
    AddToOthers(*Reader, Named(Path));
    if (LastSent)
        OthersLatest = std::max(OthersLatest, *LastSent);
    Changed = tr("a new file, %1, began").arg(Named(newest.path));
    Path = newest.path;
    Reader.emplace();
    Offset = 0;
    Head.clear();
    NotedSkipped = NotedBackwards = 0;
    NotedKind = RecordingKind::Unknown;
    ReadMore();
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
    if (Several && Path.isEmpty()) {
        LookForNewFiles(); // the file followed was none that can be read
        return;
    }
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
        if (Regather) {
            Regather = false;
            ReadSet();
            return;
        }
        if (Stopped)
            return;
        if (!WholeOnce)
            emit Progress(OthersBytes + Offset, OthersBytes + size);
        if (!Gathering
            && (Reader->Skipped() != NotedSkipped || Reader->Backwards() != NotedBackwards
                || Reader->Kind() != NotedKind)) {
            NotedSkipped = Reader->Skipped();
            NotedBackwards = Reader->Backwards();
            NotedKind = Reader->Kind();
            SendNotes();
        }
    }
    if (!WholeOnce) {
        if (Reader->Kind() == RecordingKind::Unknown && Reader->Pending() == 0) {
            Fail(Reader->FirstLineProblem().isEmpty() ? tr("it is empty")
                                                      : Reader->FirstLineProblem());
            return;
        }
        WholeOnce = true;
        if (Several)
            SetRead();
        emit Loaded();
    }
    if (Several && !Stopped)
        LookForNewFiles();
}

void RecordingFollower::Send(QList<TrendPoint> &runs)
{
    if (Several && !WholeOnce) {
        for (const TrendPoint &run : runs)
            FollowedFirst = std::min(FollowedFirst.value_or(run.wall), run.wall);
    }
    if (Gathering) {
        Followed.insert(Followed.end(), runs.begin(), runs.end());
        return;
    }
    if (Changed) {
        // Runs that begin where those sent ended follow on; others replace
        // them, and of several files all are read again.
        const bool followsOn = LastSent && runs.front().wall >= *LastSent;
        if (followsOn)
            emit Continued(*Changed);
        else
            emit Restarted(*Changed);
        Changed.reset();
        if (!followsOn && Several) {
            Regather = true;
            return;
        }
    }
    Emit(runs);
}

void RecordingFollower::Emit(QList<TrendPoint> &runs)
{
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
    if (Several && !WholeOnce && Others.runs > 0) {
        // The file written last is no recording (a note edited last, say):
        // the others are shown, and nothing more is followed.
        Others.files << tr("%1 is passed over: %2.").arg(Named(Path), why);
        Reader.emplace();
        FollowedFirst.reset();
        SetRead();
        WholeOnce = true;
        emit Loaded();
        if (Poll)
            Poll->stop();
        Stopped = true;
        return;
    }
    if (Several && WholeOnce) {
        // A new file in the folder that is no recording: said, and the
        // folder looked at for the next.
        Others.files << tr("%1 is passed over: %2.").arg(Named(Path), why);
        Path.clear();
        Reader.emplace();
        SendNotes();
        return;
    }
    Stopped = true;
    if (Poll)
        Poll->stop();
    emit Failed(why);
}
