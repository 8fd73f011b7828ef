#include "link/portnames.h"

#include "link/platform.h"
#include "link/system.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtGlobal>

#include <algorithm>

namespace {

bool IsControl(QChar c)
{
    // Covers code points below 0x20 (tab included), and 0x7f through 0x9f.
    return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0);
}

// The line without its comment: from a "#" that begins it or follows a space.
QString WithoutComment(const QString &line)
{
    // "COM4=/dev/a#b" keeps the "#" as part of the device, while "COM4=/dev/a #b" drops " #b".
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == QLatin1Char('#') && (i == 0 || line[i - 1].isSpace()))
            return line.left(i);
    return line;
}

} // namespace

PortsFile ParsePortsFile(const QString &path, const QByteArray &bytes)
{
    PortsFile read;
    read.path = path;
    read.present = true;
    // Numbers start at 1 with no leading zero, so "COM04" and "COM0" are not understood.
    static const QRegularExpression entry(QStringLiteral("^(COM[1-9][0-9]*)[ \\t]*=[ \\t]*(.*)$"));
    QByteArrayView rest(bytes);
    // The three-byte mark is dropped so that "COMn" on the first line still matches at "^".
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    QHash<QString, QByteArray> textOf; // each entry's line as the file has it
    int number = 0;
    while (!rest.isEmpty()) {
        // Every line is counted, blank and comment lines too, so problem line numbers match the
        // file.
        ++number;
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView raw = end < 0 ? rest : rest.first(end);
        // A last line without a newline is still read; a trailing newline leaves rest empty, so no
        // extra empty line follows.
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        auto problem = [&](PortsFileProblem::Kind kind) {
            read.problems.append({kind, path, number, raw.toByteArray(), 0, {}});
        };
        // A fresh decoder per line keeps a bad sequence in one line from affecting the next.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(raw);
        if (utf8.hasError()) {
            problem(PortsFileProblem::Kind::NotText);
            continue;
        }
        const QString line = WithoutComment(decoded).trimmed();
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = entry.match(line);
        // "COM4=" matches the pattern but names no device, so it is a problem too.
        if (!match.hasMatch() || match.capturedLength(2) == 0) {
            problem(std::any_of(line.cbegin(), line.cend(), IsControl)
                        ? PortsFileProblem::Kind::NotText
                        : PortsFileProblem::Kind::NotUnderstood);
            continue;
        }
        const QString device = match.captured(2);
        if (std::any_of(device.cbegin(), device.cend(), IsControl)) {
            problem(PortsFileProblem::Kind::NotText);
            continue;
        }
        const QString port = match.captured(1);
        auto given = std::find_if(read.entries.begin(), read.entries.end(),
                                  [&port](const PortsFileEntry &e) { return e.port == port; });
        if (given != read.entries.end()) {
            // The earlier line is named, the later one counts.
            read.problems.append({PortsFileProblem::Kind::GivenTwice,
                                  path,
                                  given->line,
                                  textOf.value(port),
                                  number,
                                  {}});
            given->device = device;
            given->line = number;
        } else {
            read.entries.append({port, device, number});
        }
        // Keeps the latest line's text for each port, for the next GivenTwice report.
        textOf.insert(port, raw.toByteArray());
    }
    // GivenTwice problems are appended late but name an earlier line, so sorting restores file
    // order; the stable sort keeps problems on the same line in the order they were found.
    std::stable_sort(
        read.problems.begin(), read.problems.end(),
        [](const PortsFileProblem &a, const PortsFileProblem &b) { return a.line < b.line; });
    return read;
}

QStringList PortsFiles()
{
#ifdef Q_OS_WIN
    return {};
#else
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset, empty or relative XDG_CONFIG_HOME falls back to ~/.config.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return {config + QStringLiteral("/vantrel/ports.conf"),
            QStringLiteral("/etc/vantrel/ports.conf")};
#endif
}

PortsConfig ReadPortsFiles()
{
    PortsConfig config;
    for (const QString &path : PortsFiles()) {
        const SettingsFile file = ReadSettingsFile(path, PortsFileLimit);
        PortsFile read;
        read.path = path;
        read.present = file.state != SettingsFile::State::Absent;
        auto problem = [&](PortsFileProblem::Kind kind) {
            read.problems.append({kind, path, 0, {}, 0, file.reason});
        };
        switch (file.state) {
            // The parsed result replaces read whole, including path and present.
            case SettingsFile::State::Read: read = ParsePortsFile(path, file.bytes); break;
            case SettingsFile::State::Absent: break;
            case SettingsFile::State::NotRegular:
                problem(PortsFileProblem::Kind::NotRegular);
                break;
            case SettingsFile::State::TooLarge: problem(PortsFileProblem::Kind::TooLarge); break;
            case SettingsFile::State::Unreadable:
                problem(PortsFileProblem::Kind::Unreadable);
                break;
        }
        config.files << read;
    }
    return config;
}

QList<PortsFileProblem> PortsFileProblems(const PortsConfig &config)
{
    QList<PortsFileProblem> problems;
    for (const PortsFile &file : config.files)
        problems << file.problems;
    return problems;
}

QString DeviceForPort(const QString &portName, const PortsConfig &config)
{
    // The VANTREL_ variable wins on every platform; an empty value counts as unset.
    const QString mapped = qEnvironmentVariable(qPrintable(QStringLiteral("VANTREL_") + portName));
    if (!mapped.isEmpty())
        return mapped;
#ifdef Q_OS_WIN
    Q_UNUSED(config);
    return portName;
#else
    // The user's file comes first in config.files, so its line wins over the system's.
    for (const PortsFile &file : config.files)
        for (const PortsFileEntry &entry : file.entries)
            if (entry.port == portName)
                return entry.device;
    bool ok = false;
    // COM4 gives /dev/ttyS3. A name not starting with "COM", one with a non-numeric tail, or COM0
    // gives empty, which Open reports as NoDevice.
    const int number = portName.mid(3).toInt(&ok);
    if (!portName.startsWith(QLatin1String("COM")) || !ok || number < 1)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}
