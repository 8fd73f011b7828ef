// What a ports file says, from its bytes alone: one table of the lines a
// user writes, and of the bytes a damaged or hostile file holds.
#include "link/portnames.h"

#include <QTest>

using Kind = PortsFileProblem::Kind;
// Makes Kind known to Qt's meta-type system so a QVariant can hold it; the table below still
// carries each kind only as a number inside a string.
Q_DECLARE_METATYPE(Kind)

class PortsFileTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesWhatAUserWrites_data();
    void parsesWhatAUserWrites();
};

void PortsFileTest::parsesWhatAUserWrites_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The entries that count, as "PORT=DEVICE@LINE", in the file's order.
    QTest::addColumn<QStringList>("entries");
    // The problems, as "LINE:KIND" (KIND's number), in line order.
    QTest::addColumn<QStringList>("problems");
    // Builds the "LINE:KIND" form that the test also builds from each problem. For example, k(1,
    // Kind::GivenTwice) is "1:" followed by that enumerator's number, so comparing two lists
    // compares line and kind together.
    auto k = [](int line, Kind kind) { return QStringLiteral("%1:%2").arg(line).arg(int(kind)); };

    QTest::newRow("empty") << QByteArray() << QStringList{} << QStringList{};
    QTest::newRow("one line, no line end")
        << QByteArray("COM4=/dev/ttyUSB0") << QStringList{"COM4=/dev/ttyUSB0@1"} << QStringList{};
    QTest::newRow("space around both, and tabs")
        << QByteArray("  COM4 =\t/dev/ttyUSB0  \n\tCOM3\t= /dev/ttyS1\n")
        << QStringList{"COM4=/dev/ttyUSB0@1", "COM3=/dev/ttyS1@2"} << QStringList{};
    QTest::newRow("byte order mark and CR LF")
        << QByteArray("\xEF\xBB\xBF"
                      "COM4=/dev/ttyUSB0\r\nCOM3=/dev/ttyS1\r\n")
        << QStringList{"COM4=/dev/ttyUSB0@1", "COM3=/dev/ttyS1@2"} << QStringList{};
    QTest::newRow("comments, whole lines and trailing")
        << QByteArray("# adapters\n   # indented\nCOM4=/dev/ttyS0  # my adapter\n"
                      "COM3=/dev/by-id/a#b\n")
        << QStringList{"COM4=/dev/ttyS0@3", "COM3=/dev/by-id/a#b@4"} << QStringList{};
    QTest::newRow("a name given twice: the later counts")
        << QByteArray("COM4=/dev/ttyS0\nCOM3=/dev/ttyS1\nCOM4=/dev/ttyUSB0\n")
        << QStringList{"COM4=/dev/ttyUSB0@3", "COM3=/dev/ttyS1@2"}
        << QStringList{k(1, Kind::GivenTwice)};
    QTest::newRow("not of the form")
        << QByteArray("COM4 /dev/ttyS0\nCOM4=\n=/dev/ttyS0\ncom4=/dev/ttyS0\nCOM0=/dev/x\n"
                      "COM3=/dev/ttyS1\n")
        << QStringList{"COM3=/dev/ttyS1@6"}
        << QStringList{k(1, Kind::NotUnderstood), k(2, Kind::NotUnderstood),
                       k(3, Kind::NotUnderstood), k(4, Kind::NotUnderstood),
                       k(5, Kind::NotUnderstood)};
    QTest::newRow("control bytes")
        << QByteArray("COM4=/dev/\x1b[2Jtty\nCOM3=/dev/tty\x7fS1\nCOM3 \x01\nCOM4=/dev/ttyS0\n")
        << QStringList{"COM4=/dev/ttyS0@4"}
        << QStringList{k(1, Kind::NotText), k(2, Kind::NotText), k(3, Kind::NotText)};
    // The second line's two bytes are well-formed UTF-8 and come back as one character. Only the
    // first line's bytes are refused.
    QTest::newRow("invalid UTF-8, and valid non-ASCII")
        << QByteArray("COM4=/dev/\xff\xfe\nCOM3=/dev/caf\xC3\xA9\n")
        << QStringList{QStringLiteral("COM3=/dev/caf\u00e9@2")} << QStringList{k(1, Kind::NotText)};
    // Neither megabyte line hits a length bound: the first is kept whole as an entry, and the
    // second fails only for lacking '='.
    const QByteArray longLine = "COM4=/dev/" + QByteArray(1 << 20, 'x');
    QTest::newRow("a megabyte line")
        << QByteArray(longLine + "\nCOM3 " + QByteArray(1 << 20, 'y') + "\n")
        << QStringList{QString::fromLatin1(longLine) + QStringLiteral("@1")}
        << QStringList{k(2, Kind::NotUnderstood)};
    // The length 17 keeps the NUL and the bytes after it in the array; built from the C string
    // alone, the array would stop at the NUL.
    QTest::newRow("a NUL byte") << QByteArray("COM4=/dev/tty\0S0\n", 17) << QStringList{}
                                << QStringList{k(1, Kind::NotText)};
}

void PortsFileTest::parsesWhatAUserWrites()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, problems);
    const QString path = QStringLiteral("/home/u/.config/vantrel/ports.conf");
    // The path is only a label here; each problem must carry it back unchanged.
    const PortsFile file = ParsePortsFile(path, bytes);
    QStringList got;
    for (const PortsFileEntry &e : file.entries)
        got << QStringLiteral("%1=%2@%3").arg(e.port, e.device).arg(e.line);
    QCOMPARE(got, entries);
    QStringList found;
    for (const PortsFileProblem &p : file.problems) {
        found << QStringLiteral("%1:%2").arg(p.line).arg(int(p.kind));
        QCOMPARE(p.file, path);
    }
    QCOMPARE(found, problems);
    // Each problem carries its own line as the file has it, line end aside.
    const QList<QByteArray> lines = bytes.split('\n');
    for (const PortsFileProblem &p : file.problems) {
        QByteArray line = lines.value(p.line - 1);
        if (line.endsWith('\r'))
            line.chop(1);
        QCOMPARE(p.text, line);
    }
}

QTEST_APPLESS_MAIN(PortsFileTest)
#include "tst_portsfile.moc"
