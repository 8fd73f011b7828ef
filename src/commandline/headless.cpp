/*
 * Runs measurements with no window and writes each finished run as a record. It first settles
 * where records go: the dated files named by --output, a RecordFile that adopts standard output
 * when that is a regular file, or plain checked writes to a pipe or terminal. Only then does it
 * open the port, so a refused output never holds the port. A loop paced by a deadline timer then
 * performs runs, formats each completed one and writes it. The flags `quit` and `readerGone` are
 * set by event-loop callbacks and end the loop; every path past the port check closes the port.
 */
#include "commandline/headless.h"

#include "commandline/output.h"
#include "commandline/quitsignals.h"
#include "link/portselection.h"
#include "link/seriallibrary.h"
#include "messages/messages.h"
#include "records/recordfilesbydate.h"
#include "records/recordfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSysInfo>
#include <QTimer>

namespace {

// Nothing to show while the run goes: the record is written when it ends.
class NoDisplay final : public RunDisplay
{
public:
    // RunMeasurement draws through these three calls; here each one is dropped.
    void Grid() override {}
    void Bar(int, std::int16_t, int) override {}
    void Label(int, const QString &) override {}
};

// Writes "vantrel: prompt", plus a second line only when `details` is not empty. For example,
// Tell(err, "X", "") writes "vantrel: X\n". The text is converted to the local 8-bit encoding for
// the terminal.
void Tell(std::FILE *err, const QString &prompt, const QString &details)
{
    // Nothing is left to tell when the messages themselves cannot be written.
    QString ignored;
    WriteOut(err,
             (QStringLiteral("vantrel: %1\n").arg(prompt)
              + (details.isEmpty() ? QString() : details + QLatin1Char('\n')))
                 .toLocal8Bit(),
             ignored);
}

} // namespace

// The host tag always comes first. A user tag also named host is not removed, so both appear on
// the line.
QList<RecordTag> LineTags(const HeadlessOptions &options)
{
    return QList<RecordTag>{{QStringLiteral("host"), QSysInfo::machineHostName()}} + options.tags;
}

int MeasureWithoutWindow(SerialLibrary &library, const HeadlessOptions &options, std::FILE *out,
                         std::FILE *err)
{
    const QList<RecordTag> tags = LineTags(options);
    // Both flags are set by callbacks that run on the event thread. The loop sees them only after
    // `pause.exec()` or `processEvents()` has let those callbacks run.
    bool quit = false;
    bool readerGone = false;
    // Serves both as the wait between runs and as what the quit and reader-gone callbacks wake
    // early.
    QEventLoop pause;
    CloseOnQuitSignals([&] {
        quit = true;
        pause.quit();
    });
    // Must come before any write, so that a closed pipe yields an error here rather than ending
    // the program with the port still open.
    FailWritesToClosedPipes();
    // Owns the reader watch. Because it lives until this function returns, the watch stops with
    // it.
    QObject watch;
    // Only standard output can have a reader that goes away; dated files are never watched.
    if (options.output.isEmpty())
        WatchOutputReader(out, &watch, [&] {
            readerGone = true;
            pause.quit();
        });
    // One header serves the RecordFile, the dated files and the lead written before the first
    // record to a pipe.
    const QByteArray header = RecordHeader(options.format).toUtf8();
    // Records to a file go through the sink that the window's recording
    // uses: whole records only, and one writer at a time, which is settled
    // before the port is taken.
    RecordFile file(header);
    RecordFilesByDate files(options.output, header);
    QString outputName = QStringLiteral("standard output");
    if (!options.output.isEmpty()) {
        QString reason;
        // The current time picks the file for now. A refusal returns OutputFailed before any port
        // is opened.
        if (!files.Open(QDateTime::currentDateTime(), reason)) {
            Tell(err, QStringLiteral("The records cannot be written"),
                 QStringLiteral("%1 cannot be written: %2. Give --output a file that can be "
                                "written, or end the program that writes it first.")
                     .arg(Quoted(files.Name()), reason));
            return OutputFailed;
        }
    } else if (IsRegularFile(out)) {
        QString reason;
        // The RecordFile takes over standard output's descriptor, so its rules (whole records, one
        // writer) apply to a redirected file too.
        if (!file.Adopt(qintptr(::fileno(out)), reason)) {
            if (!file.Name().isEmpty())
                outputName = Quoted(file.Name());
            Tell(err, QStringLiteral("The records cannot be written"),
                 QStringLiteral("Standard output is %1, and %2. Send the output to another "
                                "file, or end the other program first.")
                     .arg(outputName, reason));
            return OutputFailed;
        }
        if (!file.Name().isEmpty())
            outputName = Quoted(file.Name());
    }
    // An empty `opened` means no port could be taken. The message then depends on whether the user
    // named a port.
    const PortChoice choice = OpenStartupChoice(library, options.port);
    if (choice.opened.isEmpty()) {
        Tell(err,
             options.port.isEmpty() ? QStringLiteral("COM Interface Error")
                                    : QStringLiteral("%1 not available").arg(options.port),
             OpenFailureDetails(choice.tried, Audience::CommandLine));
        library.CLOSECOM();
        return NoPortOpened;
    }

    // The same buffers go to RunMeasurement and then to CompletedRunOf, which builds the record
    // from what the run left in them.
    SampleBuffer samples{};
    double total = 0;
    float average = 0;
    NoDisplay display;
    int status = AllRunsComplete;
    int written = 0;
    // A deadline that is already expired, so the first run starts at once.
    QDeadlineTimer nextStart(0);
    while (options.runs == 0 || written < options.runs) {
        if (!nextStart.hasExpired() && !quit && !readerGone) {
            QTimer::singleShot(nextStart.remainingTime(), &pause, &QEventLoop::quit);
            pause.exec();
        }
        if (quit || readerGone)
            break;
        // The period counts from each run's start. For example, with a 500 ms period and a run of
        // 320 ms, the wait is 180 ms; a run of 600 ms means the next one starts immediately.
        nextStart.setRemainingTime(RunPeriodMilliseconds);
        const std::optional<GiveUpReason> gaveUp
            = RunMeasurement({library, display, samples, total, average});
        // A quit signal, or the reader's going, during the run drops it.
        QCoreApplication::processEvents();
        if (quit || readerGone)
            break;
        if (gaveUp) {
            Tell(err, GiveUpPrompt(*gaveUp),
                 GiveUpDetails(*gaveUp, library.Status(), Audience::CommandLine));
            // Any other reason than NoAnswer maps to GaveUpReadsZero.
            status = *gaveUp == GiveUpReason::NoAnswer ? GaveUpNoAnswer : GaveUpReadsZero;
            break;
        }
        // This one time stamps the record and also chooses the dated file it goes to.
        const QDateTime end = QDateTime::currentDateTime();
        const QByteArray record
            = FormatRecord(CompletedRunOf({library, display, samples, total, average}, end),
                           options.format, tags)
                  .toUtf8();
        QString reason;
        OutputResult result = OutputResult::Written;
        if (!options.output.isEmpty()) {
            result = files.Append(record, end, reason) ? OutputResult::Written
                                                       : OutputResult::Failed;
            // Updated after each append, so a failure message names the file that was being
            // written.
            outputName = Quoted(files.Name());
        } else if (file.IsOpen())
            result = file.Append(record, reason) ? OutputResult::Written : OutputResult::Failed;
        else
            // A pipe or a terminal holds nothing before the first record.
            result = WriteOut(
                out, (written == 0 ? RecordLead(header, 0, -1) : QByteArray()) + record, reason);
        // WriteOut returns Stopped when a quit signal came while the reader took nothing.
        if (result == OutputResult::Stopped)
            break; // as a quit signal during the run: this run is dropped
        if (result == OutputResult::ReaderGone) {
            readerGone = true;
            break;
        }
        if (result == OutputResult::Failed) {
            Tell(err, QStringLiteral("The records could not be written"),
                 QStringLiteral("Writing to %1 failed: %2. Runs that reached it: %3; the port "
                                "is closed. Make room where the output goes, or send it "
                                "elsewhere, and run the command again.")
                     .arg(outputName, reason, QString::number(written)));
            status = OutputFailed;
            break;
        }
        // Counts only records that reached the output; the bound on runs and the failure message
        // both use it.
        ++written;
    }
    library.CLOSECOM();
    // A reader that went away overrides any other status.
    return readerGone ? OutputClosed : status;
}
