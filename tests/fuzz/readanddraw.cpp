/*
 * Reads one fuzz input as a recording twice, once in a single piece and once in pieces whose size
 * its first byte chooses, and reports in a FuzzOutcome whether both readings agree and whether
 * EndsOfRecording finds the same first and last run. The runs read whole then go into a
 * TrendHistory, and three views of it are drawn into an off-screen image. The drawing is not
 * inspected: it only has to run.
 */
#include "readanddraw.h"

#include "drawing/trendpicture.h"
#include "records/recordingparser.h"
#include "records/recordingset.h"

#include <QImage>
#include <QPainter>

#include <vector>

namespace {

// One reading of the input: the parser, the runs it handed back in order, and whether it still
// accepts input; once going is false, nothing more is fed.
struct Read
{
    RecordingParser reader;
    std::vector<TrendPoint> runs;
    bool going = true;
};

// Feeds pieces of `part` bytes, the last one shorter (size 10, part 7: 7 then 3), and calls Finish
// only if every Feed accepted.
void ReadInParts(Read &read, const char *data, qsizetype size, qsizetype part)
{
    auto take = [&read](const TrendPoint &run) { read.runs.push_back(run); };
    for (qsizetype at = 0; at < size && read.going; at += part)
        read.going = read.reader.Feed(data + at, std::min(part, size - at), take);
    if (read.going)
        read.going = read.reader.Finish(take);
}

// The two readings agree only if both stopped or both went on, with the same run, skipped and
// problem counts, and each run's wall, mean and sd equal exactly.
bool Same(const Read &one, const Read &other)
{
    if (one.going != other.going || one.runs.size() != other.runs.size()
        || one.reader.Skipped() != other.reader.Skipped()
        || one.reader.Problems() != other.reader.Problems())
        return false;
    for (std::size_t k = 0; k < one.runs.size(); ++k)
        if (one.runs[k].wall != other.runs[k].wall || one.runs[k].mean != other.runs[k].mean
            || one.runs[k].sd != other.runs[k].sd)
            return false;
    return true;
}

} // namespace

FuzzOutcome ReadAndDraw(const char *data, qsizetype size)
{
    FuzzOutcome outcome;
    // An empty input reads nothing, and both checks keep their default of true.
    if (size < 1)
        return outcome;
    static constexpr qsizetype Parts[] = {1, 7, 64, 4096};
    // The first byte picks the piece size: 0x41 is 65, 65 % 4 is 1, so pieces of 7 bytes.
    const qsizetype part = Parts[std::uint8_t(data[0]) % 4];
    ++data;
    --size;
    Read whole, inParts;
    // The whole rest in one Feed; the step is at least 1, so it is never zero.
    ReadInParts(whole, data, size, std::max<qsizetype>(size, 1));
    ReadInParts(inParts, data, size, part);
    outcome.partsAgree = Same(whole, inParts);
    outcome.refused = !whole.going;
    outcome.runs = qint64(whole.runs.size());
    outcome.skipped = whole.reader.Skipped();
    const QByteArrayView file(data, size);
    // Checked only where the ends name something; it then holds only if the reading was not
    // refused, found runs, and the ends match the first and last run's wall time.
    if (const std::optional<RecordingEnds> ends = EndsOfRecording(file, file, true))
        outcome.endsAgree = whole.going && !whole.runs.empty()
            && ends->first == whole.runs.front().wall && ends->last == whole.runs.back().wall;

    TrendHistory trend(TrendHistory::RecordingCapacity);
    for (const TrendPoint &run : whole.runs)
        trend.Add(run);
    // Everything, its middle tenth, and a second at its end.
    const TrendSpan all = TrendSpanOf(trend, trend.Added(), 0);
    // For a span from 0 to 10000, the middle tenth runs from 4500 to 5500, and the last second
    // from 9000 to 10000.
    const qint64 width = all.to - all.from;
    const TrendSpan views[] = {all,
                               {all.upTo, all.from + width / 2 - width / 20, all.from + width / 2 + width / 20},
                               {all.upTo, all.to - 1000, all.to}};
    QImage image(320, 160, QImage::Format_RGB32);
    QPainter painter(&image);
    for (const TrendSpan &view : views)
        DrawTrend(painter, image.rect(), trend, view);
    return outcome;
}
