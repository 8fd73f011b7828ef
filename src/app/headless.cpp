#include "app/headless.h"

#include "app/messages.h"
#include "app/quitsignals.h"
#include "link/seriallibrary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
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

void Write(std::FILE *to, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), to);
    std::fflush(to);
}

void Tell(std::FILE *err, const QString &prompt, const QString &details)
{
    Write(err, QStringLiteral("vantrel: %1\n").arg(prompt)
              + (details.isEmpty() ? QString() : details + QLatin1Char('\n')));
}

// Opens the port as asked; false, with the message said, when none opened.
bool OpenPort(SerialLibrary &library, const QString &port, std::FILE *err)
{
    const QStringList ports = port.isEmpty() ? QStringList{QStringLiteral("COM4"),
                                                           QStringLiteral("COM3")}
                                             : QStringList{port};
    QList<LinkStatus> tried;
    for (const QString &name : ports) {
        const QByteArray settings = (name + QStringLiteral(":38400,N,8,2")).toLatin1();
        if (library.OPENCOM(settings.constData()) != 0)
            return true;
        tried << library.Status();
    }
    Tell(err,
         port.isEmpty() ? QStringLiteral("COM Interface Error")
                        : QStringLiteral("%1 not available").arg(port),
         OpenFailureDetails(tried));
    return false;
}

} // namespace

int MeasureWithoutWindow(SerialLibrary &library, const HeadlessOptions &options, std::FILE *out,
                         std::FILE *err)
{
    bool quit = false;
    QEventLoop pause;
    CloseOnQuitSignals([&] {
        quit = true;
        pause.quit();
    });
    if (!OpenPort(library, options.port, err)) {
        library.CLOSECOM();
        return NoPortOpened;
    }
    const LinkStatus link = library.Status();
    const QString port = link.settings.section(QLatin1Char(':'), 0, 0);

    SampleBuffer samples{};
    double total = 0;
    float average = 0;
    NoDisplay display;
    int status = AllRunsComplete;
    bool headerWritten = false;
    QDeadlineTimer nextStart(0);
    for (int done = 0; !quit && (options.runs == 0 || done < options.runs); ++done) {
        if (!nextStart.hasExpired()) {
            QTimer::singleShot(nextStart.remainingTime(), &pause, &QEventLoop::quit);
            pause.exec();
            if (quit)
                break;
        }
        nextStart.setRemainingTime(RunPeriodMilliseconds);
        const std::optional<GiveUpReason> gaveUp
            = RunMeasurement({library, display, samples, total, average});
        // A quit signal that came during the run drops it.
        QCoreApplication::processEvents();
        if (quit)
            break;
        if (gaveUp) {
            Tell(err, GiveUpPrompt(*gaveUp), GiveUpDetails(*gaveUp, library.Status()));
            status = *gaveUp == GiveUpReason::NoAnswer ? GaveUpNoAnswer : GaveUpReadsZero;
            break;
        }
        if (!headerWritten)
            Write(out, RecordHeader(options.format));
        headerWritten = true;
        Write(out, FormatRecord({QDateTime::currentDateTime(), port, link.device,
                                 TableReadings(samples), average},
                                options.format));
    }
    library.CLOSECOM();
    return status;
}
