/*
 * Measures on the command line without a window. It opens the start-up port, then repeats
 * RunMeasurement with the runs spaced 500 ms apart, turning each completed run into a record on
 * out; problems go to err. A quit signal or a closed output pipe sets a flag and ends the nested
 * event loop that paces the runs, and both flags are checked before and after each run. The port
 * is closed on every return after the opening attempt. The result is an exit status: NoPortOpened,
 * OutputClosed, a give-up status, OutputFailed or AllRunsComplete.
 */
#include "app/headless.h"

#include "app/messages.h"
#include "app/output.h"
#include "app/quitsignals.h"
#include "link/portselection.h"
#include "link/seriallibrary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSysInfo>
#include <QTimer>

namespace {

constexpr int RunPeriodMilliseconds = 500; // as Auto's timer

// Nothing to show while the run goes: the record is written when it ends.
class NoDisplay final : public RunDisplay
{
public:
    void Grid() override {}
    void Bar(int, std::int16_t, int) override {}
    void Label(int, const QString &) override {}
};

// Each message starts with "vantrel: " and the prompt; the details, when not empty, follow on
// their own line.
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

int MeasureWithoutWindow(SerialLibrary &library, const HeadlessOptions &options, std::FILE *out,
                         std::FILE *err)
{
    bool quit = false;
    bool readerGone = false;
    QEventLoop pause;
    CloseOnQuitSignals([&] {
        quit = true;
        pause.quit();
    });
    FailWritesToClosedPipes();
    QObject watch;
    WatchOutputReader(out, &watch, [&] {
        readerGone = true;
        pause.quit();
    });
    const PortChoice choice = OpenStartupChoice(library, options.port);
    if (choice.opened.isEmpty()) {
        Tell(err,
             options.port.isEmpty() ? QStringLiteral("COM Interface Error")
                                    : QStringLiteral("%1 not available").arg(options.port),
             OpenFailureDetails(choice.tried, Audience::CommandLine));
        library.CLOSECOM();
        return NoPortOpened;
    }

    SampleBuffer samples{};
    double total = 0;
    float average = 0;
    NoDisplay display;
    QList<RecordTag> tags{{QStringLiteral("host"), QSysInfo::machineHostName()}};
    tags << options.tags;
    int status = AllRunsComplete;
    // A log appended to keeps its one header.
    bool headerWritten = OutputHoldsData(out);
    // A zero deadline has already expired, so the first run starts without waiting.
    QDeadlineTimer nextStart(0);
    // A runs count of zero means the loop goes on until a quit, a closed reader, a give-up or a
    // failed write.
    for (int done = 0; options.runs == 0 || done < options.runs; ++done) {
        if (!nextStart.hasExpired() && !quit && !readerGone) {
            // The wait fills the rest of the period; the quit and reader callbacks end it early by
            // quitting the same loop.
            QTimer::singleShot(nextStart.remainingTime(), &pause, &QEventLoop::quit);
            pause.exec();
        }
        if (quit || readerGone)
            break;
        // The period counts from the start of each run. For example, a run taking 300 ms is
        // followed by a 200 ms wait, and a run longer than 500 ms by none.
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
            // Any reason other than NoAnswer maps to GaveUpReadsZero.
            status = *gaveUp == GiveUpReason::NoAnswer ? GaveUpNoAnswer : GaveUpReadsZero;
            break;
        }
        QString record = FormatRecord(CompletedRunOf({library, display, samples, total, average},
                                                     QDateTime::currentDateTime()),
                                      options.format, tags);
        // The header goes before the first record only when the output held no data at start.
        if (!headerWritten)
            record.prepend(RecordHeader(options.format));
        QString reason;
        const OutputResult written = WriteOut(out, record.toLocal8Bit(), reason);
        if (written == OutputResult::ReaderGone) {
            readerGone = true;
            break;
        }
        if (written == OutputResult::Failed) {
            Tell(err, QStringLiteral("The records could not be written"),
                 QStringLiteral("Writing to standard output failed: %1. Runs written before: "
                                "%2; the port is closed. Make room where the output goes, or "
                                "send it elsewhere, and run the command again.")
                     .arg(reason, QString::number(done)));
            status = OutputFailed;
            break;
        }
        // This is set only after a successful write, so a failed first write leaves the header for
        // no later record.
        headerWritten = true;
    }
    library.CLOSECOM();
    // A closed reader wins over any status set before it.
    return readerGone ? OutputClosed : status;
}
