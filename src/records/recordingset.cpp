#include "records/recordingset.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <queue>
#include <utility>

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

RecordingSetRead ReadRecordingSet(const QList<RecordingFile> &files,
                                  const std::function<void(const TrendPoint &)> &run,
                                  const std::function<bool(qsizetype)> &going)
{
    RecordingSetRead read;
    read.files.resize(std::size_t(files.size()));
    auto readFile = [](RecordingFileRead &file, const auto &take) {
        const bool done = ReadRecordingFile(
            file.file.path, file.reader,
            [&](const TrendPoint &point) {
                file.firstWall = file.runs == 0 ? point.wall : std::min(file.firstWall, point.wall);
                file.lastWall = file.runs == 0 ? point.wall : std::max(file.lastWall, point.wall);
                ++file.runs;
                take(point);
            },
            file.failure);
        if (!done)
            file.runs = 0;
        return done;
    };
    if (files.size() == 1 && !going) {
        // One file goes straight out, held nowhere.
        read.files[0].file = files[0];
        readFile(read.files[0], run);
        return read;
    }
    std::vector<std::vector<TrendPoint>> runs(std::size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        RecordingFileRead &file = read.files[std::size_t(i)];
        std::vector<TrendPoint> &kept = runs[std::size_t(i)];
        file.file = files[i];
        if (!readFile(file, [&kept](const TrendPoint &point) { kept.push_back(point); }))
            std::vector<TrendPoint>().swap(kept);
        if (going && !going(i + 1))
            return read;
    }

    // Files by their first runs; those without runs last, as they were.
    std::vector<std::size_t> order(read.files.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&read](std::size_t a, std::size_t b) {
        const RecordingFileRead &x = read.files[a], &y = read.files[b];
        if ((x.runs > 0) != (y.runs > 0))
            return x.runs > 0;
        return x.runs > 0 && x.firstWall < y.firstWall;
    });
    std::optional<std::size_t> latest; // the file that ends last so far
    for (const std::size_t i : order) {
        const RecordingFileRead &file = read.files[i];
        if (file.runs == 0)
            continue;
        if (latest && file.firstWall < read.files[*latest].lastWall)
            read.overlaps.append({read.files[*latest].file.path, file.file.path, file.firstWall,
                                  std::min(file.lastWall, read.files[*latest].lastWall)});
        if (!latest || file.lastWall > read.files[*latest].lastWall)
            latest = i;
    }

    // Each file is let go once its runs are taken, so that files that follow
    // one another are held once, not twice.
    if (read.overlaps.isEmpty()) {
        for (const std::size_t i : order) {
            for (const TrendPoint &point : runs[i])
                run(point);
            std::vector<TrendPoint>().swap(runs[i]);
        }
    }
    // Else the next run of each file, the earliest first; of two at one
    // time, the file that began first.
    using Head = std::pair<std::size_t, std::size_t>; // rank in order, index of the run
    auto later = [&](const Head &a, const Head &b) {
        const qint64 x = runs[order[a.first]][a.second].wall;
        const qint64 y = runs[order[b.first]][b.second].wall;
        return x != y ? x > y : a.first > b.first;
    };
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
    for (std::size_t r = 0; r < order.size(); ++r)
        if (!runs[order[r]].empty())
            heads.push({r, 0});
    while (!heads.empty()) {
        const auto [r, index] = heads.top();
        heads.pop();
        std::vector<TrendPoint> &file = runs[order[r]];
        run(file[index]);
        if (index + 1 < file.size())
            heads.push({r, index + 1});
        else
            std::vector<TrendPoint>().swap(file);
    }
    std::vector<RecordingFileRead> sorted;
    sorted.reserve(read.files.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(read.files[i]));
    read.files = std::move(sorted);
    return read;
}
