/*
 * Reads back recordings written in four formats: CSV with its header, a trend window's saved
 * summary, JSON objects, and line protocol. Each line becomes one TrendPoint holding a wall time
 * and a mean, min, max and sd within the device's range. KindOfRecording tells the format from a
 * first line, and ReadRecord parses each later line by that format. The RecordingParser helpers
 * here name skipped lines and word refusals for the parser's feeding. ReadRecordingFile and
 * CopyRecords drive a parser a part at a time over a file opened through OpenRecording: the first
 * to collect runs, the second to copy a numbered range of records out under the format's header.
 */
#include "records/recordingparser.h"

#include "link/system.h"
#include "measure/volts.h"
#include "messages/messages.h"
#include "records/records.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <thread>

namespace {

// Fields of a line as they are parsed: digits and signs, never quoted.
using Text = std::string_view;

// The whole text must be consumed, so "1.5x" stops before the x and fails; the self-comparison
// rejects a parsed NaN.
bool Float(Text text, float &value)
{
    if (text.empty())
        return false;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value == value; // not NaN
}

// Only ASCII digits count, with no sign, so "-1" and "" both fail; callers pass fixed two- or
// four-character slices.
bool Digits(Text text, int &value)
{
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return !text.empty();
}

// Days from 1970-01-01 to the date, in the proleptic Gregorian calendar.
qint64 DaysFromCivil(int year, int month, int day)
{
    // Counting years from March puts the leap day at the end of a year. Tracing 1970-01-01: year
    // 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 × 146097 + 135080 − 719468
    // = 0.
    year -= month <= 2;
    // Subtracting 399 first makes the division round toward minus infinity for negative years.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = int(year - era * 400);
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// An ISO 8601 time as the records write it, 2026-03-01T09:00:00.500+01:00
// (or Z), in milliseconds since the epoch; one without an offset is local
// time.
bool IsoTime(Text text, qint64 &ms)
{
    int year, month, day, hour, minute, second;
    // The first 19 characters must be "YYYY-MM-DD?HH:MM:SS", with a T or a space between date and
    // time. A second of 60 allows a leap second, and a day up to 31 is accepted in every month.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ')
        || text[13] != ':' || text[16] != ':' || !Digits(text.substr(0, 4), year)
        || !Digits(text.substr(5, 2), month) || !Digits(text.substr(8, 2), day)
        || !Digits(text.substr(11, 2), hour) || !Digits(text.substr(14, 2), minute)
        || !Digits(text.substr(17, 2), second) || month < 1 || month > 12 || day < 1 || day > 31
        || hour > 23 || minute > 59 || second > 60)
        return false;
    Text rest = text.substr(19);
    int millis = 0;
    // `digits` counts the dot too, so 1 means a bare dot. Only the first three digits are used,
    // and the rest are truncated: ".5" gives 500 ms and ".123456" gives 123 ms.
    if (!rest.empty() && rest.front() == '.') {
        std::size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits == 1 || digits > 10)
            return false;
        int scale = 100;
        for (std::size_t k = 1; k < digits && k <= 3; ++k, scale /= 10)
            millis += (rest[k] - '0') * scale;
        rest.remove_prefix(digits);
    }
    // The fields are first read as if they were UTC; the offset, if any, is applied below.
    const qint64 local
        = (DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second) * 1000
        + millis;
    if (rest == "Z") {
        ms = local;
        return true;
    }
    int offsetHours, offsetMinutes;
    if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':'
        && Digits(rest.substr(1, 2), offsetHours) && Digits(rest.substr(4, 2), offsetMinutes)
        && offsetHours < 24 && offsetMinutes < 60) {
        // With +01:00 the offset is 3,600,000 ms, and it is subtracted: 09:00+01:00 becomes 08:00
        // UTC.
        const qint64 offset = (offsetHours * 60 + offsetMinutes) * 60'000;
        ms = rest[0] == '+' ? local - offset : local + offset;
        return true;
    }
    // Anything after the seconds that is neither Z nor a ±hh:mm offset fails. Only a time with
    // nothing after it falls through to be read as local time.
    if (!rest.empty())
        return false;
    // Qt reparses the whole text so that the local zone's rules, daylight saving included, give
    // the epoch milliseconds.
    const QDateTime asLocal = QDateTime::fromString(
        QString::fromLatin1(text.data(), qsizetype(text.size())), Qt::ISODateWithMs);
    if (!asLocal.isValid())
        return false;
    ms = asLocal.toMSecsSinceEpoch();
    return true;
}

// Volts the device can have read, as the records round them to thousandths.
bool Reading(float volts)
{
    // The half-thousandth margin lets values rounded to thousandths at either end of the scale
    // pass. The sd is held to the same range as the readings.
    return volts >= -0.0005f && volts <= float(FullScaleVolts) + 0.0005f; // false for NaN
}

// Fills the run's four spread fields in place. On failure `reason` tells whether a value was no
// number at all or one outside the device's range.
bool Spread(Text mean, Text min, Text max, Text sd, TrendPoint &run, QString &reason)
{
    if (!Float(mean, run.mean) || !Float(min, run.min) || !Float(max, run.max)
        || !Float(sd, run.sd)) {
        reason = QStringLiteral("its mean, min, max or sd is not a number");
        return false;
    }
    if (!Reading(run.mean) || !Reading(run.min) || !Reading(run.max) || !Reading(run.sd)) {
        reason = QStringLiteral("its mean, min, max or sd is not a reading of the device "
                                "(0 to %1 V)")
                     .arg(FullScaleVolts);
        return false;
    }
    return true;
}

// A run from a line that begins with its time and ends with its mean, min,
// max and sd (after a device's name, which may hold commas: so they are
// found from the end).
std::optional<TrendPoint> TimeAndSpread(Text line, QString &reason)
{
    // Walks back over the last four commas: cut[0] precedes sd and cut[3] precedes mean. In
    // "t,x,1,2,3,4", mean is "1" and sd is "4". Callers have already counted at least four commas.
    std::size_t cut[4];
    std::size_t from = line.size();
    for (std::size_t &at : cut) {
        at = line.rfind(',', from - 1);
        from = at;
    }
    TrendPoint run;
    // The time is the first field, up to the first comma.
    if (!IsoTime(line.substr(0, line.find(',')), run.wall)) {
        reason = QStringLiteral("its time is not an ISO 8601 time");
        return std::nullopt;
    }
    if (!Spread(line.substr(cut[3] + 1, cut[2] - cut[3] - 1),
                line.substr(cut[2] + 1, cut[1] - cut[2] - 1),
                line.substr(cut[1] + 1, cut[0] - cut[1] - 1), line.substr(cut[0] + 1), run, reason))
        return std::nullopt;
    // Both time fields of the run carry the recorded wall time.
    run.at = run.wall;
    return run;
}

std::optional<TrendPoint> CsvRecord(Text line, QString &reason)
{
    // time,port,device,24 readings,mean,min,max,sd.
    constexpr std::ptrdiff_t Commas = CsvFieldCount - 1;
    // At least CsvFieldCount − 1 commas are required, not an exact count, because a device's name
    // may add more.
    if (std::count(line.begin(), line.end(), ',') < Commas) {
        reason = QStringLiteral("it has fewer than %1 fields").arg(CsvFieldCount);
        return std::nullopt;
    }
    return TimeAndSpread(line, reason);
}

std::optional<TrendPoint> SummaryRecord(Text line, QString &reason)
{
    // time,mean,min,max,sd, as a trend window saves the runs in view.
    if (std::count(line.begin(), line.end(), ',') != 4) {
        reason = QStringLiteral("it has not the 5 fields of a trend's saved run");
        return std::nullopt;
    }
    return TimeAndSpread(line, reason);
}

// The values of a json object's keys that a run needs, found in one pass
// along the object as the records write it: flat, its values strings,
// numbers and arrays of numbers. A key is read only where a key can be, so
// a device named "mean": never matches.
struct JsonFields
{
    Text time, mean, min, max, sd;
};

// Scanning stops once all five wanted keys are found, or at the first value not followed by a
// comma. Keys still missing stay empty and fail later as not numbers. A malformed object gives
// nullopt.
std::optional<JsonFields> JsonValues(Text line)
{
    JsonFields fields;
    int found = 0;
    const char *at = line.data() + 1; // after the {
    const char *const end = line.data() + line.size() - 1; // the }
    auto spaces = [&at, end] {
        while (at < end && (*at == ' ' || *at == '\t'))
            ++at;
    };
    // The string that opens at `at`, without its quotes; `at` after it.
    auto string = [&at, end](Text &text) {
        // An escape skips two bytes, so \" does not end the string. The text is kept raw, with its
        // escapes not decoded.
        const char *start = ++at;
        while (at < end && *at != '"')
            at += *at == '\\' ? 2 : 1;
        if (at >= end)
            return false;
        text = Text(start, std::size_t(at - start));
        ++at;
        return true;
    };
    while (found < 5) {
        spaces();
        Text key, value;
        if (at >= end || *at != '"' || !string(key))
            return std::nullopt;
        spaces();
        if (at >= end || *at++ != ':')
            return std::nullopt;
        spaces();
        if (at >= end)
            return std::nullopt;
        if (*at == '"') {
            if (!string(value))
                return std::nullopt;
        } else if (*at == '[') {
            // An array ends at its first ']', which holds only for flat arrays of numbers.
            const void *close = std::memchr(at, ']', std::size_t(end - at));
            if (!close)
                return std::nullopt;
            at = static_cast<const char *>(close) + 1;
        } else {
            // A bare number or literal ends at a comma or a space.
            const char *start = at;
            while (at < end && *at != ',' && *at != ' ')
                ++at;
            value = Text(start, std::size_t(at - start));
        }
        Text *field = key == "time" ? &fields.time
                      : key == "mean" ? &fields.mean
                      : key == "min"  ? &fields.min
                      : key == "max"  ? &fields.max
                      : key == "sd"   ? &fields.sd
                                      : nullptr;
        // The first occurrence of a key wins; a repeat is ignored.
        if (field && field->empty()) {
            *field = value;
            ++found;
        }
        spaces();
        if (at < end && *at == ',')
            ++at;
        else
            break;
    }
    return fields;
}

std::optional<TrendPoint> JsonRecord(Text line, QString &reason)
{
    if (line.front() != '{' || line.back() != '}') {
        reason = QStringLiteral("it is not a json object");
        return std::nullopt;
    }
    TrendPoint run;
    // A malformed object is treated like one without fields, so its reason is a missing time.
    const JsonFields fields = JsonValues(line).value_or(JsonFields{});
    if (!IsoTime(fields.time, run.wall)) {
        reason = QStringLiteral("its time is missing or not an ISO 8601 time");
        return std::nullopt;
    }
    if (!Spread(fields.mean, fields.min, fields.max, fields.sd, run, reason))
        return std::nullopt;
    run.at = run.wall;
    return run;
}

std::optional<TrendPoint> InfluxRecord(Text line, QString &reason)
{
    // vantrel,tags fields time: the fields hold no space, the tags only
    // escaped ones, so the fields are between the last two spaces.
    const std::size_t last = line.rfind(' ');
    // A space at position 0 is excluded so that `last - 1` cannot wrap around.
    const std::size_t before
        = last == Text::npos || last == 0 ? Text::npos : line.rfind(' ', last - 1);
    if (before == Text::npos) {
        reason = QStringLiteral("it is not a line of line protocol");
        return std::nullopt;
    }
    TrendPoint run;
    qint64 nanoseconds = 0;
    const Text time = line.substr(last + 1);
    const auto [stop, error] = std::from_chars(time.data(), time.data() + time.size(), nanoseconds);
    if (error != std::errc() || stop != time.data() + time.size()) {
        reason = QStringLiteral("its time is not a number of nanoseconds");
        return std::nullopt;
    }
    // Nanoseconds are truncated to milliseconds: 1,500,000,999 ns gives 1500 ms.
    run.wall = nanoseconds / 1'000'000;
    const Text fields = line.substr(before + 1, last - before - 1);
    Text mean, min, max, sd;
    // The fields are split on commas, and keys other than the four are ignored. A key that repeats
    // keeps its last value.
    for (std::size_t at = 0; at < fields.size();) {
        std::size_t comma = fields.find(',', at);
        if (comma == Text::npos)
            comma = fields.size();
        const Text field = fields.substr(at, comma - at);
        const std::size_t equals = field.find('=');
        if (equals != Text::npos) {
            const Text key = field.substr(0, equals), value = field.substr(equals + 1);
            if (key == "mean")
                mean = value;
            else if (key == "min")
                min = value;
            else if (key == "max")
                max = value;
            else if (key == "sd")
                sd = value;
        }
        at = comma + 1;
    }
    if (!Spread(mean, min, max, sd, run, reason))
        return std::nullopt;
    run.at = run.wall;
    return run;
}

} // namespace

RecordingKind KindOfRecording(const QByteArray &line, QString &reason)
{
    // A NUL anywhere is refused before any format test.
    if (line.contains('\0')) {
        reason = QStringLiteral("it holds binary data, not text");
        return RecordingKind::Unknown;
    }
    // The header strings are built once, on first use, and compared trimmed against the whole
    // line.
    static const QByteArray header = RecordHeader(RecordFormat::Csv).trimmed().toUtf8();
    static const QByteArray summary = SummaryHeader().trimmed().toUtf8();
    static const QByteArray measurement(InfluxMeasurement);
    if (line == header)
        return RecordingKind::Csv;
    if (line == summary)
        return RecordingKind::Summary;
    // Any line that opens with a brace is taken as JSON; its contents are checked only when
    // records are read.
    if (line.startsWith('{'))
        return RecordingKind::Json;
    // The measurement's name is followed by a comma when tags come next, or by a space when they
    // don't.
    if (line.startsWith(measurement + ',') || line.startsWith(measurement + ' '))
        return RecordingKind::Influx;
    QString ignored;
    // Without a header, a first line that parses as a CSV or summary record still settles the
    // format.
    if (CsvRecord(Text(line.constData(), std::size_t(line.size())), ignored))
        return RecordingKind::Csv; // records appended to a file without the header
    if (SummaryRecord(Text(line.constData(), std::size_t(line.size())), ignored))
        return RecordingKind::Summary;
    // A port name set off by two spaces on each side marks the program's text table, which has no
    // records to read.
    if (line.contains("  COM4  ") || line.contains("  COM3  "))
        reason = QStringLiteral("it is in the text format, a table for people");
    else
        reason = QStringLiteral("it is not a recording of this program: its first line is %1")
                     .arg(Quoted(line));
    return RecordingKind::Unknown;
}

std::optional<TrendPoint> ReadRecord(RecordingKind kind, const char *line, qsizetype size,
                                      QString &reason)
{
    const Text text(line, std::size_t(size));
    // The kind chooses the parser. Unknown falls through to a reason, so no line is read before
    // the format is settled.
    switch (kind) {
        case RecordingKind::Csv: return CsvRecord(text, reason);
        case RecordingKind::Json: return JsonRecord(text, reason);
        case RecordingKind::Influx: return InfluxRecord(text, reason);
        case RecordingKind::Summary: return SummaryRecord(text, reason);
        case RecordingKind::Unknown: break;
    }
    reason = QStringLiteral("the recording's format is not known");
    return std::nullopt;
}

QByteArray HeaderOf(RecordingKind kind)
{
    // JSON and line protocol have no header, and an empty array writes nothing.
    switch (kind) {
        case RecordingKind::Csv: return RecordHeader(RecordFormat::Csv).toUtf8();
        case RecordingKind::Summary: return SummaryHeader().toUtf8();
        case RecordingKind::Json:
        case RecordingKind::Influx:
        case RecordingKind::Unknown: break;
    }
    return {};
}

void RecordingParser::Name(qint64 line, const QString &why)
{
    // The counter is compared before it is incremented, so every skipped line counts but only the
    // first NamedProblems get a message.
    if (SkippedLines++ < NamedProblems)
        Named << QStringLiteral("line %1: %2").arg(line).arg(why);
}

// A first line has three outcomes. Skipped covers a header, a comment or one stray line. Record
// means the line is already a record of a known kind. Refused means the file is not read.
RecordingParser::Opening RecordingParser::Identify(const char *line, qsizetype size)
{
    QString reason;
    Found = KindOfRecording(QByteArray(line, size), reason);
    if (Found != RecordingKind::Unknown)
        // A header is skipped: a record starts with a digit.
        return (Found == RecordingKind::Csv || Found == RecordingKind::Summary) && size > 5
                       && std::memcmp(line, "time,", 5) == 0
                   ? Opening::Skipped
                   : Opening::Record;
    // A comment before the header, as people add to a file, is skipped; so
    // is one line of something else (a title), but a second says the file
    // is another program's.
    const QByteArrayView bytes(line, size);
    // The c >= 0 test keeps bytes above 0x7F, which are negative where char is signed, out of the
    // control test; invalid UTF-8 is caught separately.
    if (!bytes.isValidUtf8()
        || std::any_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0 && c < ' ' && c != '\t'; })) {
        Refused = Binary(true);
        return Opening::Refused;
    }
    // Comments do not count toward ForeignLines, so any number of them may come before the header.
    if (line[0] == '#') {
        Name(LineNumber, QStringLiteral("it is a comment, before the first record"));
        return Opening::Skipped;
    }
    // The reason for the first stray line is kept, so a later refusal names that line rather than
    // the one that tipped it.
    if (FirstForeign.isEmpty())
        FirstForeign = reason;
    // The text table is refused at once. Otherwise the first stray line takes ForeignLines to 1
    // and is skipped, and a second takes it to 2 and refuses the file.
    if (reason.contains(QLatin1String("text format")) || ++ForeignLines > 1) {
        Refused = FirstForeign;
        return Opening::Refused;
    }
    Name(LineNumber, QStringLiteral("it is not a line of a recording, before the first record"));
    return Opening::Skipped;
}

bool RecordingParser::TooLong()
{
    // An overlong line before the format is known ends reading with false.
    if (Found == RecordingKind::Unknown) {
        Refused = QStringLiteral("its first line is longer than any record (%1 bytes)")
                      .arg(LongestLine);
        return false;
    }
    // Once the format is known, the line is named and dropped, and reading goes on. LineNumber + 1
    // is used because the line has not been counted yet.
    Name(LineNumber + 1, QStringLiteral("it is longer than %1 bytes, longer than any record")
                             .arg(LongestLine));
    Discarding = true;
    Partial.clear();
    return true;
}

// `whole` chooses between a file that is not text at all and NUL bytes found inside a text file.
QString RecordingParser::Binary(bool whole)
{
    return whole ? QStringLiteral("it holds binary data, not text")
                 : QStringLiteral("it holds binary data (NUL bytes), as a file's end can after "
                                  "a power cut");
}

QString RecordingParser::OddTime(qint64 wall) const
{
    // The time is shown in local ISO form.
    return QStringLiteral("its time, %1, lies far from the runs before and after it")
        .arg(QDateTime::fromMSecsSinceEpoch(wall).toString(Qt::ISODate));
}

bool OpenRecording(const QString &path, QFile &file, QString &failure)
{
    QString reason;
    // Each state of the open becomes a sentence for the user. TooLarge and Unreadable pass the
    // opener's own reason through.
    switch (OpenRegularFile(path, file, reason)) {
        case SettingsFile::State::Read: break;
        case SettingsFile::State::Absent:
            failure = QStringLiteral("there is no such file");
            return false;
        case SettingsFile::State::NotRegular:
            failure = QStringLiteral("it is %1, not a file").arg(reason);
            return false;
        case SettingsFile::State::TooLarge:
        case SettingsFile::State::Unreadable: failure = reason; return false;
    }
    return true;
}

bool ReadRecordingFile(const QString &path, RecordingParser &reader,
                       const std::function<void(const TrendPoint &)> &run, QString &failure,
                       const std::function<bool(qint64 done, qint64 size)> &going)
{
    QFile file;
    if (!OpenRecording(path, file, failure))
        return false;
    const qint64 size = file.size();
    qint64 done = 0;
    // A part at a time, as the file may be far larger than what is kept of
    // it; the next part is read on a second thread while one is parsed, as
    // copying it out of the page cache costs a sixth of the whole.
    constexpr qint64 Part = RecordingPartBytes;
    // There are two buffers: one is parsed while the other is filled.
    QByteArray parts[2]{QByteArray(Part, Qt::Uninitialized), QByteArray(Part, Qt::Uninitialized)};
    qint64 got[2]{};
    auto readInto = [&file, &parts, &got](int which) {
        got[which] = file.read(parts[which].data(), Part);
    };
    // The first part is read on this thread; each later part is read ahead during parsing.
    readInto(0);
    for (int current = 0;; current = 1 - current) {
        if (got[current] < 0) {
            failure = file.errorString();
            return false;
        }
        if (got[current] == 0)
            break;
        // Only the ahead thread touches the file while this thread parses the other buffer. It is
        // joined before any return, since destroying a joinable std::thread terminates the
        // program.
        std::thread ahead(readInto, 1 - current);
        const bool fed = reader.Feed(parts[current].constData(), got[current], run);
        ahead.join();
        if (!fed) {
            failure = reader.Refusal();
            return false;
        }
        done += got[current];
        // The file may have grown since it was opened, so the total never falls below what has
        // been read.
        if (going && !going(done, std::max(size, done))) {
            failure = QStringLiteral("the reading was stopped");
            return false;
        }
    }
    // This is taken before Finish, so that a file whose one line has no end can be told from an
    // empty one.
    const bool onlyPending = reader.Kind() == RecordingKind::Unknown && reader.Pending() > 0;
    if (!reader.Finish(run)) {
        failure = reader.Refusal();
        return false;
    }
    // No format found even after Finish means no record was read.
    if (reader.Kind() == RecordingKind::Unknown) {
        failure = onlyPending ? QStringLiteral("its one line has no end yet")
                              : QStringLiteral("it is empty");
        return false;
    }
    return true;
}

QString CopyRecords(const QString &source, std::uint64_t first, std::uint64_t end, QIODevice &out,
                    const std::atomic<bool> &cancelled, const std::function<void(int)> &progress)
{
    QFile file;
    QString failure;
    if (!OpenRecording(source, file, failure))
        return failure;
    // The size is held to at least 1 so that an empty file does not divide by zero.
    const qint64 size = std::max<qint64>(file.size(), 1);
    constexpr qint64 Part = RecordingPartBytes;
    QByteArray buffer(Part, Qt::Uninitialized);
    RecordingParser reader;
    std::uint64_t number = 0;
    qint64 done = 0;
    bool written = true;
    // Runs are numbered from 0, and those in [first, end) are copied. The header is written before
    // run 0, whichever range is asked for.
    auto copy = [&](const TrendPoint &) {
        if (number == 0) {
            const QByteArray header = HeaderOf(reader.Kind());
            written = written && out.write(header) == header.size();
        }
        if (number >= first && number < end) {
            const QByteArrayView line = reader.LineOfRun();
            written = written && out.write(line.data(), line.size()) == line.size()
                      && out.write("\n", 1) == 1;
        }
        ++number;
    };
    // Reading stops once `end` runs are numbered, a write fails, or the copy is cancelled.
    while (number < end && written && !cancelled.load()) {
        const qint64 got = file.read(buffer.data(), Part);
        if (got < 0)
            return file.errorString();
        if (got == 0)
            break;
        if (!reader.Feed(buffer.constData(), got, copy))
            return reader.Refusal();
        done += got;
        // Progress is in thousandths and is capped at 1000, since the file may grow while it is
        // copied.
        progress(int(std::min<qint64>(done * 1000 / size, 1000)));
    }
    if (number < end && written && !cancelled.load())
        reader.Finish(copy); // a last run held back for the run after it
    // A failed write reports the device's error. A cancelled copy returns an empty string, as
    // success does.
    if (!written)
        return out.errorString();
    return {};
}
