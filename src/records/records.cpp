/*
 * Turns a completed run, a trend point or a span's figures into text: csv, JSON Lines, InfluxDB
 * line protocol, a table for a person, and tab-separated rows for the clipboard. FormatRecord
 * formats the mean and the spread once in the C locale and hands those strings to whichever format
 * is asked for; Influx lines go through InfluxLine, which escapes tags with InfluxTagText.
 * RecordTagProblem screens a user's tags before they reach that escaping, and LongestInfluxLine
 * formats a run at its widest to measure the longest line a device and tags can make. RecordLead
 * decides what precedes the first record of an output.
 */
#include "records/records.h"

#include "measure/volts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace {

// ISO 8601 with milliseconds and the offset from UTC.
QString IsoTime(const QDateTime &time)
{
    // Pinned to the offset the time already has, so that the text ends in that offset rather than
    // leaving the reader to guess the zone.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// A csv field, quoted where it holds a separator, a quote or a line end.
QString CsvField(const QString &text)
{
    // Only a field holding a comma, a quote, CR or LF is quoted; the csv header and the numbers
    // never are.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Quotes are doubled inside the quotes, so 5"x becomes "5""x".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Line protocol's escaping for tag keys and values: a comma, an equals sign
// or a space is preceded by a backslash. It has no way to carry a line end or
// a value ending in a backslash: control characters become U+FFFD and a
// trailing backslash is dropped (a device path does not end in one, and
// --tag refuses one).
QString InfluxTagText(QString text)
{
    // Replaced rather than removed, so the tag's length and the place of each other character stay
    // as they were.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    while (text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    QString escaped;
    // The eight spare characters leave room for a few escapes before the string must grow.
    escaped.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('=') || c == QLatin1Char(' '))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QString InfluxLine(const CompletedRun &record, const QList<RecordTag> &given, const QString &mean,
                   const QString &min, const QString &max, const QString &sd)
{
    // The user's tags and the host come from the caller; port and device are added here, which
    // RecordTagProblem keeps from being given twice.
    QList<RecordTag> tags = given;
    tags << RecordTag{QStringLiteral("port"), record.port}
         << RecordTag{QStringLiteral("device"), record.device};
    // Sorted by key, as InfluxDB stores them (and asks them to come).
    std::sort(tags.begin(), tags.end(), [](const RecordTag &a, const RecordTag &b) {
        // Compared as UTF-8 bytes, so the order is byte order: an upper-case key such as Zone
        // sorts before device.
        return a.key.toUtf8() < b.key.toUtf8();
    });
    QString line = QString::fromLatin1(InfluxMeasurement);
    for (const RecordTag &tag : tags)
        if (!tag.value.isEmpty())
            line += QLatin1Char(',') + InfluxTagText(tag.key) + QLatin1Char('=')
                + InfluxTagText(tag.value);
    QStringList fields;
    const QLocale plain = QLocale::c();
    // Fields reading1 to readingN, written in the C locale so that the decimal separator is always
    // a point whatever the user's locale.
    for (int k = 1; k <= TableCells; ++k)
        fields << QStringLiteral("reading%1=%2")
                      .arg(k)
                      .arg(ToVolts(record.readings[std::size_t(k - 1)], plain));
    fields << QStringLiteral("mean=") + mean << QStringLiteral("min=") + min
           << QStringLiteral("max=") + max << QStringLiteral("sd=") + sd;
    return line + QLatin1Char(' ') + fields.join(QLatin1Char(',')) + QLatin1Char(' ')
        + QString::number(record.end.toMSecsSinceEpoch() * 1'000'000) + QLatin1Char('\n');
}

} // namespace

QString RecordTagProblem(const RecordTag &tag)
{
    constexpr int Longest = 256;
    if (tag.key.isEmpty() || tag.value.isEmpty())
        return QStringLiteral("a tag is KEY=VALUE, neither empty");
    // Key and value face the same checks, and the first problem found is the one returned.
    for (const QString &part : {tag.key, tag.value}) {
        for (QChar c : part)
            if (c.category() == QChar::Other_Control)
                return QStringLiteral("a tag cannot hold control characters");
        if (part.endsWith(QLatin1Char('\\')))
            return QStringLiteral("a tag's key or value cannot end in a backslash");
        if (part.size() > Longest)
            return QStringLiteral("a tag's key or value is at most %1 characters").arg(Longest);
    }
    // A key the program sets itself would duplicate a tag InfluxLine or the caller adds.
    for (const char *own : {"host", "port", "device"})
        if (tag.key == QLatin1String(own))
            return QStringLiteral("the program sets the tag %1 itself").arg(tag.key);
    if (tag.key == QLatin1String("time") || tag.key.startsWith(QLatin1Char('_')))
        return QStringLiteral("InfluxDB keeps the tag key %1 for itself").arg(tag.key);
    return {};
}

qsizetype LongestInfluxLine(const QList<RecordTag> &tags, const QString &device)
{
    // Readings are bytes: full scale is the longest in volts, as are the
    // spread's at full scale; the time has all the digits its nanoseconds
    // can have (in 2255).
    CompletedRun longest;
    // 9e12 ms lands in 2255; times a million that is 9e18 ns, a 19-digit number that still fits in
    // qint64, whose maximum is about 9.22e18.
    longest.end = QDateTime::fromMSecsSinceEpoch(9'000'000'000'000);
    longest.port = QStringLiteral("COM4");
    longest.device = device;
    // Every reading, the average and each spread value at 255, the widest in volts as the comment
    // above says.
    longest.readings.fill(255);
    longest.average = 255;
    longest.spread = {255, 255, 255};
    // Measured in UTF-8 bytes, since InfluxLineLimit counts bytes and a non-ASCII tag takes more
    // bytes than characters.
    return FormatRecord(longest, RecordFormat::Influx, tags).toUtf8().size();
}

QByteArray RecordLead(const QByteArray &header, qint64 size, int lastByte)
{
    // An empty output gets the header; one whose last byte is x gets a line end; a pipe (size 0)
    // also gets the header, and an unreadable last byte (-1) gets nothing.
    if (size == 0)
        return header;
    return lastByte >= 0 && lastByte != '\n' ? QByteArrayLiteral("\n") : QByteArray();
}

QString RecordHeader(RecordFormat format)
{
    // Only csv has a header line; the other formats start straight with records.
    if (format != RecordFormat::Csv)
        return {};
    QStringList fields{QStringLiteral("time"), QStringLiteral("port"), QStringLiteral("device")};
    for (int k = 1; k <= TableCells; ++k)
        fields << QStringLiteral("reading%1_V").arg(k);
    fields << QStringLiteral("mean_V") << QStringLiteral("min_V") << QStringLiteral("max_V")
           << QStringLiteral("sd_V");
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

QString FormatRecord(const CompletedRun &record, RecordFormat format, const QList<RecordTag> &tags)
{
    const QLocale plain = QLocale::c();
    // Formatted once in the C locale and shared by csv, JSON and Influx, so the three agree digit
    // for digit.
    const QString mean = FormatVolts(MeanVolts(record.average), plain);
    const QString min = ToVolts(record.spread.min, plain);
    const QString max = ToVolts(record.spread.max, plain);
    const QString sd = FormatVolts(ReadingsToVolts(record.spread.sd), plain);
    switch (format) {
        case RecordFormat::Csv: {
            QStringList fields{IsoTime(record.end), CsvField(record.port), CsvField(record.device)};
            for (std::int16_t reading : record.readings)
                fields << ToVolts(reading, plain);
            fields << mean << min << max << sd;
            return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
        }
        case RecordFormat::Json: {
            QJsonArray volts, raw;
            for (std::int16_t reading : record.readings) {
                // Parsed back from the formatted text, so the JSON number has the same decimals as
                // the csv field; the raw reading stays an integer beside it.
                volts.append(ToVolts(reading, plain).toDouble());
                raw.append(reading);
            }
            const QJsonObject object{{QStringLiteral("time"), IsoTime(record.end)},
                                     {QStringLiteral("port"), record.port},
                                     {QStringLiteral("device"), record.device},
                                     {QStringLiteral("volts"), volts},
                                     {QStringLiteral("mean"), mean.toDouble()},
                                     {QStringLiteral("raw"), raw},
                                     {QStringLiteral("min"), min.toDouble()},
                                     {QStringLiteral("max"), max.toDouble()},
                                     {QStringLiteral("sd"), sd.toDouble()}};
            // Compact keeps the whole object on one line, as JSON Lines needs.
            return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))
                + QLatin1Char('\n');
        }
        case RecordFormat::Influx: return InfluxLine(record, tags, mean, min, max, sd);
        case RecordFormat::Text: {
            // Four columns filled top to bottom, as the window's table.
            constexpr int Rows = TableCells / 4;
            QString text = QStringLiteral("%1  %2  %3\n")
                               .arg(QLocale().toString(record.end, QLocale::ShortFormat),
                                    record.port, record.device);
            for (int row = 0; row < Rows; ++row) {
                for (int column = 0; column < 4; ++column)
                    text += QStringLiteral("%1 V").arg(
                        ToVolts(record.readings[std::size_t(column * Rows + row)]), 9);
                text += QLatin1Char('\n');
            }
            return text
                + QStringLiteral("Mean %1 V\n\n").arg(FormatVolts(MeanVolts(record.average)));
        }
    }
    // Reached only by a format outside the four cases, which yields an empty record.
    return {};
}

QString ClipboardText(const CompletedRun &record)
{
    QStringList header{QStringLiteral("Time")};
    // Local time to the second, with no offset, and readings in the user's locale, as the window
    // shows them.
    QStringList values{record.end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    for (int k = 1; k <= TableCells; ++k) {
        header << QStringLiteral("Reading %1 (V)").arg(k);
        values << ToVolts(record.readings[std::size_t(k - 1)]);
    }
    header << QStringLiteral("Mean (V)");
    values << FormatVolts(MeanVolts(record.average));
    return header.join(QLatin1Char('\t')) + QLatin1Char('\n') + values.join(QLatin1Char('\t'))
        + QLatin1Char('\n');
}

QString SummaryHeader()
{
    return QStringLiteral("time,mean_V,min_V,max_V,sd_V\n");
}

QString FormatSummary(const TrendPoint &run)
{
    const QLocale c = QLocale::c();
    // C locale, so the comma between fields is never confused with a decimal comma.
    return QStringLiteral("%1,%2,%3,%4,%5\n")
        .arg(IsoTime(QDateTime::fromMSecsSinceEpoch(run.wall)), FormatVolts(run.mean, c),
             FormatVolts(run.min, c), FormatVolts(run.max, c), FormatVolts(run.sd, c));
}

QString FiguresHeader()
{
    return QStringLiteral("from,to,runs,mean_V,sd_V,min_V,max_V,drift_V_per_h\n");
}

QString FormatFigures(const SpanFigures &figures)
{
    const QLocale c = QLocale::c();
    // SD to 4 decimals and drift to 6, finer than the mean and extremes, which keep a reading's
    // decimals.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8\n")
        .arg(IsoTime(QDateTime::fromMSecsSinceEpoch(figures.firstWall)),
             IsoTime(QDateTime::fromMSecsSinceEpoch(figures.lastWall)),
             QString::number(figures.runs), FormatVolts(figures.mean, c),
             c.toString(figures.sd, 'f', 4), FormatVolts(figures.low, c),
             FormatVolts(figures.high, c), c.toString(figures.driftPerHour, 'f', 6));
}
