/*
 * Turns the program's arguments into a CommandLine that names one mode and its settings, then
 * performs that mode for every mode but the window. ReadCommandLine declares the program's options
 * and Qt's own options on one QCommandLineParser, and checks which of them may go together. It
 * then fills command.plot, command.measure, or the window's recordings and record file. When a
 * check fails, the usage lambda turns the same command into a UsageError whose text is the reason
 * followed by Usage. AnswerCommand builds the application object that the mode needs, runs the
 * mode and returns its exit status; PortListText builds the answer to --list-ports.
 */
#include "commandline/commandline.h"

#include "commandline/output.h"
#include "link/portlist.h"
#include "link/portnames.h"
#include "records/recordfilesbydate.h"
#include "messages/messages.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>

#include <cstdio>
#include <optional>
#include <tuple>

namespace {

// Qt's own options, which the window's application takes: declared so that
// they parse as Qt parses them ("-platform offscreen"), hidden from the help.
const char QtOptionsWithValue[] = "platform platformpluginpath platformtheme plugin "
                                  "qwindowgeometry geometry qwindowtitle title qwindowicon icon "
                                  "display name visual ncols im inputstyle style stylesheet "
                                  "session qmljsdebugger";
// Qt's options that take no value: addQtOptions gives them an empty value name, so the parser
// reads them as flags and never takes the next argument as their value.
const char QtFlags[] = "reverse widgetcount nograb dograb sync cmap testability";

// Printed after the reason of every usage error, so the user sees each mode's valid forms beside
// what went wrong.
const char Usage[] = "usage: vantrel [--record FILE|PATTERN] [RECORDING...] | [--measure [--runs N] [--port COM4|COM3] "
                     "[--format csv|json|text|influx [--tag KEY=VALUE]...] [--output FILE|PATTERN]] | "
                     "--plot FILE... -o "
                     "OUT.png|OUT.svg [--size WxH] [--from TIME] [--to TIME] | --stats FILE... "
                     "[--from TIME] [--to TIME] | --list-ports | --help | --version";

const char Description[]
    = R"(Reads a measuring device on a serial port (COM4, else COM3) and shows its
readings in volts in a window; the RECORDINGs named (files, or folders of
them) open as one history in a trend window of its own; --record starts
recording every run to a file (or a file a day, as --output names them) at
once, its runs so far first in the trend. With --measure it performs
measurement runs
with no window and no display, and writes each run's 24 readings in volts and
their mean to standard output as the run ends; messages go to standard error.
With --output the records go to a file instead, or with strftime's fields in
its name to a file a day (an hour, a month), each run to the file of the
local day it ended in: --output 'lab-%Y-%m-%d.csv'.

Exit status of --measure: 0 every run completed (or ended by SIGINT, SIGTERM
or SIGHUP: the run in progress is dropped); 2 usage error; 3 no port opened;
4 a run gave up, no answer from the device; 5 a run gave up, the device reads
0 V; 6 the records could not be written (a full disk, an I/O error); 7 the
reader of standard output closed it (a pipe). --list-ports, --help and
--version: 0, or 6 or 7 when their output could not be written.

With --plot it draws recordings (csv, json or influx, as --measure writes
them; several files, or a folder of them, as one history in time order) as
the trend window does, with no display, to a PNG or SVG file: 0 drawn (lines
that are not records, and files that overlap in time, are named on standard
error); 2 usage error; 6 the picture could not be written; 8 a file cannot
be read, or they hold no runs (from --from to --to). With --stats it reads
them so and writes the figures of their runs from --from to --to to
standard output as csv: the first and last run's time, the number of runs,
the mean of their means, its SD, the lowest and highest mean, and the drift
(least-squares slope) in volts an hour; statuses as --plot, and 7 as
--measure.

Environment:
  VANTREL_COM4, VANTREL_COM3  the device that each port stands for, e.g.
                              /dev/ttyUSB0 (unset: COM4 is /dev/ttyS3)
  QT_LOGGING_RULES="vantrel.link.debug=true"  traces the serial port

Examples:
  vantrel --measure --runs 10 > readings.csv
  vantrel --measure --runs 0 --format json >> log.jsonl   (until Ctrl+C)
  vantrel --measure --runs 0 --output 'lab-%Y-%m-%d.csv'  (a file a day)
  vantrel --measure --runs 0 --format influx --tag bench=A1   (for Telegraf)
  vantrel --plot log.csv -o today.png --from 2026-03-01T08:00 --size 1600x600
  vantrel --plot logs/ -o month.png            (a folder: all its recordings)
  vantrel --stats lab-*.csv --from 2026-03-01T10:00 --to 2026-03-01T11:00
  vantrel --list-ports)";

// Why influx lines of a run on the port or ports that `options` may open
// would be longer than a collector takes in one piece, or empty when they
// would not: the device's path, the host and the tags as they are written.
QString InfluxLineProblem(const HeadlessOptions &options)
{
    // When no --port was given, both of ProgramPorts are checked, since either may be opened.
    // Otherwise only the one given is checked, because each port's device path is written into
    // every line.
    const QList<RecordTag> tags = LineTags(options);
    const PortsConfig config = ReadPortsFiles();
    for (const QString &port : options.port.isEmpty() ? ProgramPorts : QStringList{options.port}) {
        const QString device = DeviceForPort(port, config);
        // Reports only the first port whose longest possible line passes InfluxLineLimit. The
        // message names both remedies, because the tags and the device path both count toward the
        // length.
        if (const qsizetype longest = LongestInfluxLine(tags, device); longest > InfluxLineLimit)
            return QStringLiteral("with the host, these tags and %1's device %2, a line could be "
                                  "%3 bytes long; a line is at most %4, so give fewer or shorter "
                                  "tags, or point %1 at a shorter name for the device")
                .arg(port, Quoted(device))
                .arg(longest)
                .arg(InfluxLineLimit);
    }
    return {};
}

// A time given to --from or --to: ISO 8601, local time unless it says.
std::optional<qint64> GivenTime(const QString &text)
{
    // A text that is not valid ISO 8601 gives nullopt, and PlotCommand reports that as a usage
    // error naming the option.
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}

// `usage` is ReadCommandLine's lambda: it sets UsageError on this same `command` and returns a
// copy of it, so each early return below hands back the error.
template <typename Usage>
CommandLine PlotCommand(CommandLine &command, bool picture, const QStringList &files,
                        const QString &output, const QString &size, const QString &from,
                        const QString &to, Usage usage)
{
    PlotOptions &plot = command.plot;
    plot.files = files;
    plot.output = output;
    // --stats answers on standard output, so -o and --size are refused with it. --plot needs -o,
    // ending in .png or .svg with case ignored, so "OUT.PNG" passes.
    if (!picture) {
        if (!output.isEmpty() || !size.isEmpty())
            return usage(QStringLiteral("-o and --size go with --plot; --stats writes to "
                                        "standard output"));
    } else if (plot.output.isEmpty())
        return usage(QStringLiteral("--plot needs -o OUT.png or -o OUT.svg"));
    else if (!plot.output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)
             && !plot.output.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return usage(QStringLiteral("-o %1: the picture is a .png or an .svg file")
                         .arg(Quoted(plot.output)));
    if (!size.isEmpty()) {
        // Example: "1600X600" lowers to "1600x600" and splits into 1600 and 600, both within 100
        // to 16384, so it passes. "1600x" leaves an empty second side that toInt rejects. "99x600"
        // is below Least. Either of those is refused.
        const QStringList sides = size.toLower().split(QLatin1Char('x'));
        bool wide = false, high = false;
        const int width = sides.size() == 2 ? sides[0].toInt(&wide) : 0;
        const int height = sides.size() == 2 ? sides[1].toInt(&high) : 0;
        constexpr int Least = 100, Most = 16384;
        if (!wide || !high || width < Least || height < Least || width > Most || height > Most)
            return usage(QStringLiteral("--size %1: WIDTHxHEIGHT, each from %2 to %3 pixels")
                             .arg(Quoted(size))
                             .arg(Least)
                             .arg(Most));
        plot.size = QSize(width, height);
    }
    // --from and --to go through the same steps, each writing through a pointer to plot.from or
    // plot.to; an empty text leaves that bound unset.
    for (const auto &[text, time, name] :
         {std::tuple{from, &plot.from, "--from"}, std::tuple{to, &plot.to, "--to"}}) {
        if (text.isEmpty())
            continue;
        *time = GivenTime(text);
        if (!*time)
            return usage(QStringLiteral("%1 %2: a time is ISO 8601, such as 2026-03-01T08:00")
                             .arg(QLatin1String(name), Quoted(text)));
    }
    // Equal times are refused too: --to keeps only the runs before it, so from and to at the same
    // time would select no run.
    if (plot.from && plot.to && *plot.to <= *plot.from)
        return usage(QStringLiteral("--to is before --from"));
    // The mode is set only once every check has passed, so a command that failed keeps UsageError.
    command.mode = picture ? CommandLine::Mode::Plot : CommandLine::Mode::Stats;
    return command;
}

} // namespace

CommandLine ReadCommandLine(const QStringList &arguments)
{
    CommandLine command;
    QCommandLineParser parser;
    // Qt's options begin with one dash: "-platform" is one option, not seven.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Help, version and every other option are declared before helpText is read, so the text lists
    // them all except the hidden Qt options.
    parser.setApplicationDescription(QString::fromLatin1(Description));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"),
                                   QStringLiteral("help-all"), QStringLiteral("?")},
                                  QStringLiteral("Displays this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays the version."));
    const QCommandLineOption measure(QStringLiteral("measure"),
                                     QStringLiteral("Measures with no window."));
    // The default "1" is what parser.value gives when --runs is absent, while isSet stays false.
    // The mode checks below test isSet, so a default never counts as given.
    const QCommandLineOption runs(QStringLiteral("runs"),
                                  QStringLiteral("With --measure: N runs (1); 0 runs until "
                                                 "interrupted."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("With --measure: that port only, COM4 or COM3."),
                                  QStringLiteral("COMn"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("With --measure: csv (a header, then a line a "
                                                   "run), json (an object a line), text (the "
                                                   "table, for a person) or influx (InfluxDB line "
                                                   "protocol, for a collector such as Telegraf)."),
                                    QStringLiteral("csv|json|text|influx"), QStringLiteral("csv"));
    const QCommandLineOption tag(QStringLiteral("tag"),
                                 QStringLiteral("With --format influx: one more tag on every line "
                                                "(a bench, a room); may be given again."),
                                 QStringLiteral("KEY=VALUE"));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("The window records every run to FILE from "
                                                   "the start (date fields as --output's: a file "
                                                   "a day)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption listPorts(QStringLiteral("list-ports"),
                                       QStringLiteral("Lists the serial ports present and where "
                                                      "COM4 and COM3 lead."));
    const QCommandLineOption plot(QStringLiteral("plot"),
                                  QStringLiteral("Draws the recording FILE, and those named after "
                                                 "it, to the picture that -o names, with no "
                                                 "window."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption stats(QStringLiteral("stats"),
                                   QStringLiteral("Writes the figures of the runs of the "
                                                  "recording FILE, and those named after it, "
                                                  "as csv."),
                                   QStringLiteral("FILE"));
    // One option serves two modes: with --plot it names the picture, with --measure the records'
    // file. plotOptions tells the two apart by whether --measure is set.
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("With --plot: the picture, OUT.png or OUT.svg. "
                                                   "With --measure: the file that takes the "
                                                   "records, or files named by the date: %Y, %y, "
                                                   "%m, %d, %H, %M, %S, %j, %F, %%."),
                                    QStringLiteral("OUT"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("With --plot: the picture's width and height in "
                                                 "pixels (1200x600)."),
                                  QStringLiteral("WxH"));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("With --plot or --stats: the runs from TIME on (ISO 8601, "
                                                 "local time unless it says, e.g. "
                                                 "2026-03-01T08:00)."),
                                  QStringLiteral("TIME"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("With --plot or --stats: the runs before TIME."),
                                QStringLiteral("TIME"));
    parser.addOptions(
        {help, version, measure, runs, port, format, tag, plot, stats, output, size, from, to,
         record, listPorts});
    // Keeps the names of Qt's options, so that the modes without a window can refuse any of them
    // that was given.
    QStringList qtOptions;
    auto addQtOptions = [&](const char *names, const QString &value) {
        for (const QString &name : QString::fromLatin1(names).split(QLatin1Char(' '))) {
            // A non-empty value name makes the option take the next argument, as in "-platform
            // offscreen"; an empty one makes it a flag.
            QCommandLineOption option(name, QString(), value);
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
            qtOptions << name;
        }
    };
    addQtOptions(QtOptionsWithValue, QStringLiteral("value"));
    addQtOptions(QtFlags, QString());
    // Read before there is an application, whose name the text would use.
    command.text
        = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("vantrel"));

    // Replaces the help text held in command.text with the reason and Usage; AnswerCommand prints
    // it to standard error.
    auto usage = [&command](const QString &why) {
        command.mode = CommandLine::Mode::UsageError;
        command.text = why + QLatin1Char('\n') + QLatin1String(Usage);
        return command;
    };
    // Unknown options, and options missing their value, end here before any mode check.
    if (!parser.parse(arguments))
        return usage(Printable(parser.errorText())); // it quotes the argument
    const QStringList files = parser.positionalArguments();
    // Help and version are checked before every combination rule, so "--help --measure --plot x"
    // still answers with help.
    if (parser.isSet(help)) {
        command.mode = CommandLine::Mode::Help;
        return command;
    }
    if (parser.isSet(version)) {
        command.mode = CommandLine::Mode::Version;
        return command;
    }
    const bool measuring = parser.isSet(measure);
    const bool listing = parser.isSet(listPorts);
    const bool plotting = parser.isSet(plot);
    const bool counting = parser.isSet(stats);
    // -o counts as a plot option only without --measure, which uses it for its records. --size,
    // --from and --to count in any case.
    const bool plotOptions = (parser.isSet(output) && !measuring) || parser.isSet(size)
        || parser.isSet(from) || parser.isSet(to);
    if (plotOptions && !plotting && !counting)
        return usage(QStringLiteral("-o, --size, --from and --to go with --plot"));
    // --record is only for the window; --measure names its records' file with --output instead.
    if (parser.isSet(record) && (plotting || counting || measuring || listing))
        return usage(QStringLiteral("--record goes with the window; --measure writes with "
                                    "--output"));
    // --plot and --stats share checks and PlotCommand; `name` puts whichever was given into the
    // messages.
    if (plotting || counting) {
        const QString name = plotting ? QStringLiteral("--plot") : QStringLiteral("--stats");
        if (plotting && counting)
            return usage(QStringLiteral("--plot and --stats go alone"));
        if (measuring || listing || parser.isSet(runs) || parser.isSet(port) || parser.isSet(format)
            || parser.isSet(tag))
            return usage(plotting
                             ? QStringLiteral("--plot goes with -o, --size, --from and --to alone")
                             : QStringLiteral("--stats goes with --from and --to alone"));
        // Qt's options parse without error, so they are refused here by name: plotting and
        // counting create no window.
        for (const QString &option : parser.optionNames())
            if (qtOptions.contains(option))
                return usage(QStringLiteral("-%1 is for the window; %2 uses no window system")
                                 .arg(option, name));
        // For "--plot a.csv b.csv", a.csv is the option's value and b.csv is positional. named +
        // files keeps them in the order given, and a second --plot is refused instead of mixing
        // the two lists.
        const QStringList named = parser.values(plotting ? plot : stats);
        if (named.size() > 1)
            return usage(QStringLiteral("%1 is given once, followed by the files").arg(name));
        return PlotCommand(command, plotting, named + files, parser.value(output),
                           parser.value(size), parser.value(from), parser.value(to), usage);
    }
    // Only the window takes positional arguments, as recordings; --measure and --list-ports refuse
    // the first one.
    if (!files.isEmpty() && (measuring || listing))
        return usage(QStringLiteral("unexpected argument %1").arg(Quoted(files.first())));
    if (!measuring && !listing) {
        if (parser.isSet(runs) || parser.isSet(port) || parser.isSet(format) || parser.isSet(tag))
            return usage(QStringLiteral("--runs, --port, --format and --tag go with --measure"));
        command.recordings = files;
        // The record file's name is checked by FilePatternProblem, the same check that --output
        // gets, so that a bad name is refused before the window opens.
        if (parser.isSet(record)) {
            command.record = parser.value(record);
            if (const QString problem = FilePatternProblem(command.record); !problem.isEmpty())
                return usage(
                    QStringLiteral("--record %1: %2").arg(Quoted(command.record), problem));
        }
        return command; // the window, with Qt's own options
    }
    if (measuring && listing)
        return usage(QStringLiteral("--list-ports and --measure go alone"));
    // Reached only by --measure or --list-ports, neither of which makes a window, so any Qt option
    // given is refused.
    for (const QString &name : parser.optionNames())
        if (qtOptions.contains(name))
            return usage(
                QStringLiteral("-%1 is for the window; %2 uses no window system")
                    .arg(name,
                         measuring ? QStringLiteral("--measure") : QStringLiteral("--list-ports")));
    if (listing) {
        // Measure settings given with --list-ports are refused rather than ignored.
        if (parser.isSet(runs) || parser.isSet(port) || parser.isSet(format) || parser.isSet(tag))
            return usage(QStringLiteral("--runs, --port, --format and --tag go with --measure"));
        command.mode = CommandLine::Mode::ListPorts;
        return command;
    }

    bool number = false;
    // toInt with its flag refuses "abc", and the check below refuses "-1"; "0" is accepted and
    // means run until interrupted.
    command.measure.runs = parser.value(runs).toInt(&number);
    if (!number || command.measure.runs < 0)
        return usage(QStringLiteral("--runs takes a number, 0 or more"));
    if (parser.isSet(output)) {
        command.measure.output = parser.value(output);
        if (const QString problem = FilePatternProblem(command.measure.output);
            !problem.isEmpty())
            return usage(QStringLiteral("--output %1: %2")
                             .arg(Quoted(command.measure.output), problem));
    }
    // Upper-casing accepts "com4" as COM4. When --port is absent the value is empty, and
    // InfluxLineProblem then checks both ports.
    command.measure.port = parser.value(port).toUpper();
    if (parser.isSet(port) && !ProgramPorts.contains(command.measure.port))
        return usage(QStringLiteral("--port takes COM4 or COM3"));
    const QString kind = parser.value(format);
    if (kind == QLatin1String("csv"))
        command.measure.format = RecordFormat::Csv;
    else if (kind == QLatin1String("json"))
        command.measure.format = RecordFormat::Json;
    else if (kind == QLatin1String("text"))
        command.measure.format = RecordFormat::Text;
    else if (kind == QLatin1String("influx"))
        command.measure.format = RecordFormat::Influx;
    else
        return usage(QStringLiteral("--format takes csv, json, text or influx"));
    // Tags belong only on influx lines; no other format has a place for them.
    if (parser.isSet(tag) && command.measure.format != RecordFormat::Influx)
        return usage(QStringLiteral("--tag goes with --format influx"));
    // Each tag is split at its first '=': "room=a=b" gives key "room" and value "a=b". A tag
    // without '=' is refused, a repeated key is refused, and only the first problem of a tag is
    // reported.
    for (const QString &given : parser.values(tag)) {
        const RecordTag next{given.section(QLatin1Char('='), 0, 0),
                             given.section(QLatin1Char('='), 1)};
        QString problem = given.contains(QLatin1Char('=')) ? RecordTagProblem(next)
                                                           : QStringLiteral("a tag is KEY=VALUE");
        for (const RecordTag &earlier : command.measure.tags)
            if (problem.isEmpty() && earlier.key == next.key)
                problem = QStringLiteral("the tag %1 is given twice").arg(next.key);
        if (!problem.isEmpty())
            return usage(QStringLiteral("--tag %1: %2").arg(Quoted(given), Printable(problem)));
        command.measure.tags << next;
    }
    // A line must reach its collector in one piece.
    if (command.measure.format == RecordFormat::Influx)
        if (const QString problem = InfluxLineProblem(command.measure); !problem.isEmpty())
            return usage(problem);
    // Set only after the tags and the line length have passed.
    command.mode = CommandLine::Mode::Measure;
    return command;
}

QString PortListText()
{
    // The ports files are read once here and used for the listing, the COM names' devices, the
    // advice and the lines that were ignored, so all four agree.
    const PortsConfig config = ReadPortsFiles();
    const QList<PortListing> ports = ListPorts(config);
    QString text;
    // A negative width pads the name on the right to 14 characters, which lines up the values; an
    // empty value shows as "-".
    auto field = [&text](const char *name, const QString &value) {
        text += QStringLiteral("  %1 %2\n")
                    .arg(QString::fromLatin1(name), -14)
                    .arg(value.isEmpty() ? QStringLiteral("-") : Printable(value));
    };
    // Collects every COM name that some listed port is used as. The loop after the listing then
    // names only the ports that lead elsewhere.
    QStringList mapped;
    for (const PortListing &port : ports) {
        // What devices say of themselves is shown as text, never as escapes.
        text += Printable(port.device) + QLatin1Char('\n');
        field("stable name:", port.stableName);
        field("description:", port.description);
        field("manufacturer:", port.manufacturer);
        field("serial number:", port.serialNumber);
        field("VID:PID:", port.vidPid);
        field("used as:", port.ports.join(QStringLiteral(", ")));
        mapped << port.ports;
    }
    if (ports.isEmpty())
        text += QStringLiteral("This computer has no serial port that the system reports.\n");
    // Where COM4 and COM3 lead when that is none of the ports above.
    for (const QString &name : ProgramPorts)
        if (!mapped.contains(name))
            text += QStringLiteral("%1 leads to %2, which is not among them.\n")
                        .arg(name, Printable(DeviceForPort(name, config)));
#ifndef Q_OS_WIN
    // Advice on pointing COM4 at a port is given only outside Windows.
    text += QStringLiteral("To point COM4 at a port: %1\n")
                .arg(PortsFileAdvice(QStringLiteral("COM4"), ports, config));
#endif
    // Entries of the ports files that were not used are listed last, each on its own indented
    // line.
    QStringList ignored;
    for (const PortsFileProblem &problem : PortsFileProblems(config))
        ignored << PortsFileProblemText(problem);
    if (!ignored.isEmpty())
        text += QStringLiteral("Not used in the ports files:\n  %1\n")
                    .arg(ignored.join(QStringLiteral("\n  ")));
    return text;
}

int AnswerCommand(const CommandLine &command, int argc, char *argv[], SerialLibrary &library)
{
    // Plot is handled before any QCoreApplication exists, because one process holds only one
    // application object.
    if (command.mode == CommandLine::Mode::Plot) {
        // Drawing text takes the fonts of a GUI application, which needs no
        // display to draw off the screen.
        // Qt's own options were refused: the application gets none.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // With a count of 1 the GUI application sees only argv[0], so no Qt option reaches it.
        // `alone` is passed by reference and lives as long as `app`.
        int alone = 1;
        QGuiApplication app(alone, argv);
        return PlotRecording(command.plot, stderr);
    }
    // The other modes need only a core application; the version string set here is the one
    // --version prints.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    // Called before any output is written, so that every answer and record that follows is
    // covered.
    FailWritesToClosedPipes();
    // The answer is all the command does: one that cannot be written fails.
    auto answer = [](const QString &text) {
        QString reason;
        switch (WriteOut(stdout, text.toLocal8Bit(), reason)) {
            case OutputResult::Written:
            case OutputResult::Stopped: return int(AllRunsComplete);
            case OutputResult::ReaderGone: return int(OutputClosed);
            case OutputResult::Failed: break;
        }
        std::fprintf(stderr, "vantrel: could not write to standard output: %s\n",
                     qPrintable(reason));
        return int(OutputFailed);
    };
    switch (command.mode) {
        case CommandLine::Mode::Help: return answer(command.text);
        case CommandLine::Mode::Version:
            return answer(QStringLiteral("%1 %2\n").arg(QString::fromLatin1(ApplicationTitle),
                                                        QStringLiteral(VANTREL_VERSION)));
        // Usage errors go to standard error with a pointer to --help, and nothing goes to standard
        // output.
        case CommandLine::Mode::UsageError:
            std::fprintf(stderr, "vantrel: %s\nTry 'vantrel --help'.\n",
                         command.text.toLocal8Bit().constData());
            return UsageError;
        case CommandLine::Mode::ListPorts: return answer(PortListText());
        // The figures go to standard output and the problems to standard error; PrintFigures
        // returns the exit status.
        case CommandLine::Mode::Stats: return PrintFigures(command.plot, stdout, stderr);
        case CommandLine::Mode::Measure:
            // Warnings about the ports files go out before measuring starts, so they appear ahead
            // of any record.
            std::fputs(PortsFileWarnings().toLocal8Bit().constData(), stderr);
            return MeasureWithoutWindow(library, command.measure, stdout, stderr);
        // Plot has already returned above; Window falls out of the switch to the status below.
        case CommandLine::Mode::Plot:
        case CommandLine::Mode::Window: break;
    }
    return UsageError; // the window is not the command line's to open
}
