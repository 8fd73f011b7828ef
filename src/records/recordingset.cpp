#include "records/recordingset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <queue>
#include <utility>

namespace {

// How much of each end of a file is looked at for its first and last run.
constexpr qint64 EndsBytes = 64 * 1024;

} // namespace

const QStringList &RecordingSuffixes()
{
    static const QStringList Suffixes{QStringLiteral("csv"), QStringLiteral("jsonl"),
                                      QStringLiteral("json"), QStringLiteral("influx"),
                                      QStringLiteral("lp")};
    return Suffixes;
}

bool NamedAsRecording(const QString &path)
{
    return RecordingSuffixes().contains(QFileInfo(path).suffix().toLower());
}

QList<RecordingFile> RecordingFiles(const QStringList &paths, QString &failure)
{
    QList<RecordingFile> files;
    for (const QString &path : paths) {
        if (!QFileInfo(path).isDir()) {
            files.append({path, false});
            continue;
        }
        const QFileInfoList entries
            = QDir(path).entryInfoList(QDir::Files, QDir::Name | QDir::LocaleAware);
        if (entries.isEmpty()) {
            failure = QStringLiteral("the folder %1 holds no files").arg(QDir::toNativeSeparators(path));
            return {};
        }
        for (const QFileInfo &entry : entries)
            files.append({entry.filePath(), true});
    }
    return files;
}

std::optional<RecordingEnds> EndsOfRecording(QByteArrayView head, QByteArrayView tail,
                                             bool tailIsWhole)
{
    RecordingParser reader;
    std::optional<qint64> first;
    if (!reader.Feed(head.data(), head.size(),
                     [&first](const TrendPoint &run) {
                         if (!first)
                             first = run.wall;
                     })
        || !first)
        return std::nullopt;
    // The last whole line that is a record: a line still being written, or
    // a torn one, is no run yet; a line cut by the tail's start is none.
    const qsizetype begin = tailIsWhole ? -1 : tail.indexOf('\n');
    qsizetype end = tail.lastIndexOf('\n');
    QString why;
    while (end > begin) {
        const qsizetype start = tail.first(end).lastIndexOf('\n');
        if (start < begin)
            break;
        QByteArrayView line = tail.sliced(start + 1, end - (start + 1));
        // As the reader takes lines: one too long is none.
        if (line.size() <= RecordingParser::LongestLine) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (tailIsWhole && start < 0 && line.startsWith("\xEF\xBB\xBF"))
                line = line.sliced(3); // a byte-order mark, as some editors write
            if (const std::optional<TrendPoint> run
                = ReadRecord(reader.Kind(), line.data(), line.size(), why))
                return RecordingEnds{*first, run->wall};
        }
        end = start;
    }
    return std::nullopt;
}

std::optional<RecordingEnds> EndsOfRecording(const QString &path)
{
    QFile file;
    QString failure;
    if (!OpenRecording(path, file, failure))
        return std::nullopt;
    const qint64 size = file.size();
    const QByteArray head = file.read(std::min(EndsBytes, size));
    const qint64 from = std::max<qint64>(0, size - EndsBytes);
    if (from == 0)
        return head.size() == size ? EndsOfRecording(head, head, true) : std::nullopt;
    QByteArray tail;
    if (!file.seek(from) || (tail = file.read(size - from)).size() != size - from)
        return std::nullopt;
    return EndsOfRecording(head, tail, false);
}

RecordingSetRead ReadRecordingSet(const QList<RecordingFile> &files,
                                  const std::function<void(const TrendPoint &)> &run,
                                  const std::function<bool(qint64, qint64)> &going)
{
    RecordingSetRead read;
    const std::size_t count = std::size_t(files.size());
    read.files.resize(count);
    std::vector<qint64> sizes(count);
    qint64 total = 0, done = 0;
    for (std::size_t i = 0; i < count; ++i) {
        read.files[i].file = files[qsizetype(i)];
        sizes[i] = QFileInfo(files[qsizetype(i)].path).size();
        total += sizes[i];
    }
    // Reads file i, handing its runs to `take`; false when it cannot be
    // read. A file that cannot be read part way has handed out the runs
    // before.
    bool stopped = false;
    auto readFile = [&](std::size_t i, const auto &take) {
        RecordingFileRead &file = read.files[i];
        const bool whole = ReadRecordingFile(
            file.file.path, file.reader,
            [&](const TrendPoint &point) {
                file.firstWall = file.runs == 0 ? point.wall : std::min(file.firstWall, point.wall);
                file.lastWall = file.runs == 0 ? point.wall : std::max(file.lastWall, point.wall);
                ++file.runs;
                take(point);
            },
            file.failure, [&](qint64 bytes, qint64) {
                return !going || going(done + std::min(bytes, sizes[i]), total);
            });
        done += sizes[i];
        stopped = going && !going(done, total);
        return whole;
    };

    // Where each file's runs begin and end, from a look at its ends. A file
    // whose ends say nothing (no run yet in its first part, a tail with no
    // whole record) is read now and held: then its runs say.
    std::vector<std::vector<TrendPoint>> held(count);
    std::vector<bool> isHeld(count, false);
    std::vector<std::optional<RecordingEnds>> ends(count);
    for (std::size_t i = 0; i < count; ++i) {
        ends[i] = EndsOfRecording(read.files[i].file.path);
        if (ends[i])
            continue;
        isHeld[i] = true;
        std::vector<TrendPoint> &kept = held[i];
        if (!readFile(i, [&kept](const TrendPoint &point) { kept.push_back(point); })) {
            std::vector<TrendPoint>().swap(kept);
            read.files[i].runs = 0;
        }
        if (stopped)
            return read;
        if (read.files[i].runs > 0)
            ends[i] = RecordingEnds{read.files[i].firstWall, read.files[i].lastWall};
    }

    // Files by their first runs; those without runs last, as they were.
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&ends](std::size_t a, std::size_t b) {
        if (bool(ends[a]) != bool(ends[b]))
            return bool(ends[a]);
        return ends[a] && ends[a]->first < ends[b]->first;
    });

    // Files that follow one another go out one after another, each as it is
    // read, held nowhere. Files whose times overlap are read whole and their
    // runs interleaved by time: the next run of each, the earliest first; of
    // two at one time, the file that began first.
    for (std::size_t group = 0; group < count;) {
        std::size_t next = group + 1;
        if (ends[order[group]]) {
            qint64 last = ends[order[group]]->last;
            for (; next < count && ends[order[next]] && ends[order[next]]->first < last; ++next)
                last = std::max(last, ends[order[next]]->last);
        }
        if (next == group + 1) {
            const std::size_t i = order[group];
            if (isHeld[i]) {
                for (const TrendPoint &point : held[i])
                    run(point);
                std::vector<TrendPoint>().swap(held[i]);
            } else if (readFile(i, run); stopped) {
                return read;
            }
            group = next;
            continue;
        }
        for (std::size_t r = group; r < next; ++r) {
            const std::size_t i = order[r];
            std::vector<TrendPoint> &kept = held[i];
            if (isHeld[i])
                continue;
            if (!readFile(i, [&kept](const TrendPoint &point) { kept.push_back(point); })) {
                std::vector<TrendPoint>().swap(kept);
                read.files[i].runs = 0;
            }
            if (stopped)
                return read;
        }
        using Head = std::pair<std::size_t, std::size_t>; // rank in order, index of the run
        auto later = [&](const Head &a, const Head &b) {
            const qint64 x = held[order[a.first]][a.second].wall;
            const qint64 y = held[order[b.first]][b.second].wall;
            return x != y ? x > y : a.first > b.first;
        };
        std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
        for (std::size_t r = group; r < next; ++r)
            if (!held[order[r]].empty())
                heads.push({r, 0});
        while (!heads.empty()) {
            const auto [r, index] = heads.top();
            heads.pop();
            std::vector<TrendPoint> &file = held[order[r]];
            run(file[index]);
            if (index + 1 < file.size())
                heads.push({r, index + 1});
            else
                std::vector<TrendPoint>().swap(file);
        }
        group = next;
    }

    // Overlaps, from the runs as read.
    std::vector<RecordingFileRead> sorted;
    sorted.reserve(count);
    for (const std::size_t i : order)
        sorted.push_back(std::move(read.files[i]));
    read.files = std::move(sorted);
    std::optional<std::size_t> latest; // the file that ends last so far
    for (std::size_t i = 0; i < count; ++i) {
        const RecordingFileRead &file = read.files[i];
        if (file.runs == 0)
            continue;
        if (latest && file.firstWall < read.files[*latest].lastWall)
            read.overlaps.append({read.files[*latest].file.path, file.file.path, file.firstWall,
                                  std::min(file.lastWall, read.files[*latest].lastWall)});
        if (!latest || file.lastWall > read.files[*latest].lastWall)
            latest = i;
    }
    return read;
}
