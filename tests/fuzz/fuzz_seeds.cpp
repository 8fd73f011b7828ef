// Writes the fuzz target's seeds to the folder named: recordings in every
// kind the program writes and reads back, as the program writes them, each
// behind the byte that chooses how it is fed.
#include "records/records.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// A recording in `format`: its header, then `count` runs ending 500 ms apart from a time one hour
// ahead of UTC. Reading `cell` of run k is (k*37 + cell*11) % 256, so run 1, cell 2 reads 59, and
// its average is k % 256.
QByteArray Runs(RecordFormat format, int count, const QString &device)
{
    QString text = RecordHeader(format);
    const QDateTime nine(QDate(2026, 3, 29), QTime(0, 59, 58), Qt::OffsetFromUTC, 3600);
    for (int k = 0; k < count; ++k) {
        CompletedRun run;
        run.end = nine.addMSecs(500 * k);
        run.port = QStringLiteral("COM4");
        run.device = device;
        for (std::size_t cell = 0; cell < run.readings.size(); ++cell)
            run.readings[cell] = std::int16_t((k * 37 + int(cell) * 11) % 256);
        run.average = float(k % 256);
        run.spread = SpreadOf(run.readings);
        // Every run also carries the extra pair host = "lab 1".
        text += FormatRecord(run, format, {{QStringLiteral("host"), QStringLiteral("lab 1")}});
    }
    return text.toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    int written = 0;
    // Puts the byte `part` in front of the bytes. A file counts as written only if it opened and
    // all size + 1 bytes went in, since the bool adds 0 or 1.
    auto write = [&](const QString &name, char part, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        written += file.open(QIODevice::WriteOnly) && file.write(QByteArray(1, part) + bytes) == bytes.size() + 1;
    };
    // A device name that holds commas, quotes, spaces, a backslash, '=' and ':', put through each
    // format.
    const QString odd = QStringLiteral(R"(/dev/a, b="c" d\e,mean=1 "mean":2)");
    // The leading byte picks ReadAndDraw's piece size as Parts[byte % 4]: 3 gives 4096 bytes, 2
    // gives 64, 1 gives 7 and 0 gives 1.
    write(QStringLiteral("csv"), 3, Runs(RecordFormat::Csv, 12, QStringLiteral("/dev/ttyS3")));
    write(QStringLiteral("csv-odd-device"), 1, Runs(RecordFormat::Csv, 3, odd));
    write(QStringLiteral("json"), 2, Runs(RecordFormat::Json, 6, QStringLiteral("/dev/ttyS3")));
    write(QStringLiteral("json-odd-device"), 0, Runs(RecordFormat::Json, 3, odd));
    write(QStringLiteral("influx"), 3, Runs(RecordFormat::Influx, 12, QStringLiteral("/dev/ttyS3")));
    write(QStringLiteral("influx-odd-device"), 1, Runs(RecordFormat::Influx, 3, odd));
    QString summaries = SummaryHeader();
    for (int k = 0; k < 12; ++k)
        summaries += FormatSummary({0, 1'774'745'998'000 + 500 * qint64(k), 1.5f + 0.01f * float(k),
                                    1.0f, 2.0f, 0.25f});
    write(QStringLiteral("summary"), 2, summaries.toUtf8());
    std::printf("%d seeds in %s\n", written, argv[1]);
    // Succeeds only if all seven seeds were written whole.
    return written == 7 ? 0 : 1;
}
