// vantrel-bench: how close a measurement run comes to the serial line's own
// limit, what waiting costs, and what start-up, memory and long use cost.
// It drives the real window (offscreen), the real serial layer and the
// simulated device on a pseudo-terminal, and prints its figures as tables.
//
//   vantrel-bench [--runs N] [--growth N]    (--help for more)
//
// The run-time table is made twice: offscreen, and on a real X server (an
// Xvfb that the benchmark starts and ends), where painting costs what it
// costs on a desktop.
#include "window/trendwindow.h"
#include "records/recordfilesbydate.h"
#include "records/records.h"
#include "records/recordfile.h"
#include "measure/completedrun.h"
#include "measure/volts.h"
#include "support/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>
#include <sys/wait.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

struct Spread
{
    double median = 0, low = 0, high = 0; // low and high: 10th and 90th percentile
};

// Sorts a copy and picks by nearest rank, index q·(n−1) rounded half up by the + 0.5 before
// truncation. With 50 values the median is index 25 (24.5 + 0.5), p10 is index 5 (4.9 + 0.5 = 5.4)
// and p90 is index 44 (44.1 + 0.5 = 44.6); with one value all three are that value.
Spread SpreadOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[qsizetype(q * double(values.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.1), at(0.9)};
}

// Processor time this process has used so far, user plus system, in seconds; callers take the
// difference of two calls around the work they time.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Resident set size now, in MiB: the second field of /proc/self/statm counts resident pages, so it
// is scaled by the page size, e.g. 5120 pages of 4096 bytes give 20 MiB. Returns 0 when the file
// cannot be opened, and a missing field reads as 0.
double ResidentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The program's window against a simulated device, on screen, COM4 open.
struct Station : DeviceStation
{
    // log goes to DeviceStation unchanged; Growth, AutoPeriod and StrayBytes pass false. Opening
    // the fixture and one event pass here mean the first timed click does not also pay for the
    // opening.
    explicit Station(const QStringList &device, bool log = true)
        : DeviceStation(device, log)
    {
        Fixture.Open();
        QApplication::processEvents();
    }

    // One Start click until its results are painted; returns milliseconds.
    // Library.Exchanges then holds this run's exchanges alone.
    double Run()
    {
        // Cleared first so that callers can read this run's exchanges alone, as StrayBytes does
        // after each run.
        Library.Exchanges.clear();
        QElapsedTimer clock;
        clock.start();
        // The figure spans the click itself and one pass over the events pending after it.
        Window.Command1->click();
        QApplication::processEvents(); // paints whatever is still pending
        return double(clock.nsecsElapsed()) / 1e6;
    }
};

// The same 32 exchanges with bare POSIX calls and no window: what the
// pseudo-terminal and the scheduler cost on their own. It knows the device
// answers with one byte and reads exactly that.
double BareExchanges(const QString &path)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal; 0 ms
    // is returned when the link cannot be opened.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return 0;
    // Raw mode at 38400 baud with two stop bits, the 8N2 of section 1's heading: cfmakeraw gives
    // eight data bits and no parity.
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B38400);
    tio.c_cflag |= CSTOPB;
    ::tcsetattr(fd, TCSANOW, &tio);
    QElapsedTimer clock;
    clock.start();
    // Only requests answered within 200 ms by a non-zero byte count toward the 32, so a lost or
    // zero answer costs one more request; a failed write ends the loop early and the time so far
    // is returned.
    for (int accepted = 0; accepted < 32;) {
        ::tcflush(fd, TCIFLUSH);
        unsigned char byte = 1;
        if (::write(fd, &byte, 1) != 1)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) == 1 && ::read(fd, &byte, 1) == 1 && byte > 0)
            ++accepted;
    }
    // Measured before close, so closing the port is not in the figure.
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    ::close(fd);
    return ms;
}

// Microseconds from each answer leaving the device to the next request
// arriving there: the time the program itself takes between two exchanges.
QList<double> OwnMicroseconds(SimDevice &device)
{
    // Keyed by request number, so only neighbours k and k+1 are paired; a gap in the numbering, or
    // an exchange with no answer (answerAt below 0), gives no figure.
    const QMap<int, SimDevice::Exchange> seen = device.ExchangesByRequest();
    QList<double> gaps;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        const auto next = seen.constFind(it.key() + 1);
        // For example, answerAt 1,000,000 and the next requestAt 1,250,000 give 250.0.
        if (next != seen.cend() && it->answerAt >= 0)
            gaps << double(next->requestAt - it->answerAt) / 1000.0;
    }
    return gaps;
}

// Section 1: for each device latency, the program's run time alone, with recording and the trend,
// and the bare POSIX loop, each with the device's share and the program's own time between
// exchanges; then the program-to-bare ratios.
void RunTime(int runs)
{
    std::printf("\n1. Run time at 38400 baud, 8N2, line time emulated, on the %s platform "
                "(%d runs each)\n",
                qPrintable(QGuiApplication::platformName()), runs);
    std::printf("%-5s %-18s %24s %22s %22s %8s\n", "lat.", "who", "run: median [p10, p90] ms",
                "own us/exchange [p90]", "device side ms", "CPU ms");
    // Each latency gets its own Station, built with that --latency value for the device.
    for (double latency : {0.0, 1.0}) {
        Station station({QStringLiteral("--line-time"), QStringLiteral("--latency"),
                         QString::number(latency), QStringLiteral("--pattern"),
                         QStringLiteral("noise")});
        // Three warm-up runs; waiting for 96 answers (3 × 32) makes sure the device has answered
        // all of them before any figure is taken.
        for (int i = 0; i < 3; ++i)
            station.Run();
        station.Device.WaitFor(QStringLiteral("answer "), 96);
        // Each group gets one entry per run in run, cpu and device, while own gets one entry per
        // paired exchange, so its spread is over exchanges rather than runs.
        struct Figures
        {
            QList<double> run, own, device, cpu;
        } program, recording, bare;
        // Forget clears the device's record before each run so that its answer times and exchange
        // pairs belong to that run alone; waiting for 32 answers keeps the device side from being
        // read before the run's last answer is logged.
        auto measure = [&](Figures &into, int count, const std::function<double()> &oneRun) {
            for (int i = 0; i < count; ++i) {
                station.Device.Forget();
                const double cpuBefore = CpuSeconds();
                into.run << oneRun();
                into.cpu << (CpuSeconds() - cpuBefore) * 1000;
                station.Device.WaitFor(QStringLiteral("answer "), 32);
                const QList<qint64> micros = station.Device.AnswerMicroseconds();
                // The device side is the sum of the run's answer times, divided by 1000 into
                // milliseconds.
                into.device << double(std::accumulate(micros.begin(), micros.end(), qint64(0)))
                        / 1000.0;
                into.own << OwnMicroseconds(station.Device);
            }
        };
        // The program and the bare loop take turns, a few runs each, so that
        // a spell of noise on a shared machine falls on both alike. Each turn
        // opens the program's port again; the run after an open, whose first
        // exchange learns the answers' length, is not counted.
        const QByteArray settings = station.Library.Status().settings.toLatin1();
        // One temporary folder for the whole section; every turn's recording starts on the same
        // runs.csv path inside it.
        const QTemporaryDir recordTo;
        constexpr int Turn = 5;
        // Turns of 5: the default 50 runs give ten turns, and --runs 12 gives counts of 5, 5 and
        // 2, so each group ends with exactly runs entries.
        for (int done = 0; done < runs; done += Turn) {
            // The bare loop at the end of each turn closed the program's port, so each turn after
            // the first opens it again with the settings read at the start; anything but 1 from
            // OPENCOM ends the benchmark.
            if (done > 0) {
                if (station.Library.OPENCOM(settings.constData()) != 1)
                    qFatal("vantrel-bench: the port did not open again");
                // Forget and the wait for 32 answers let this uncounted run finish on the device
                // before the next measured one starts.
                station.Device.Forget();
                station.Run();
                station.Device.WaitFor(QStringLiteral("answer "), 32);
            }
            const int count = std::min(Turn, runs - done);
            measure(program, count, [&] { return station.Run(); });
            // The same with each run recorded to a file and the trend open.
            station.Window.Recorder.Start(recordTo.filePath(QStringLiteral("runs.csv")));
            station.Window.ShowTrend->trigger();
            QApplication::processEvents();
            measure(recording, count, [&] { return station.Run(); });
            // If recording is no longer on after the timed runs, the row would not show what it is
            // labelled, so the benchmark stops.
            if (!station.Window.Recorder.IsRecording())
                qFatal("vantrel-bench: the runs were not recorded");
            station.Window.Recorder.Stop();
            station.Window.LiveTrend->close();
            QApplication::processEvents();
            // The bare loop opens the device's link path itself, so the program has to let go of
            // the port first.
            station.Library.CLOSECOM();
            measure(bare, count, [&] { return BareExchanges(station.Device.LinkPath()); });
        }
        // Prints the run median with p10 and p90, the own time per exchange as median and p90,
        // then the device-side and CPU medians; the latency column reads e.g. "1 ms".
        auto row = [latency](const char *who, const Figures &f) {
            const Spread r = SpreadOf(f.run), o = SpreadOf(f.own), d = SpreadOf(f.device);
            std::printf("%-5s %-18s %8.2f [%6.2f, %6.2f] %14.0f [%5.0f] %22.2f %8.2f\n",
                        qPrintable(QStringLiteral("%1 ms").arg(latency)), who, r.median, r.low,
                        r.high, o.median, o.high, d.median, SpreadOf(f.cpu).median);
        };
        row("vantrel", program);
        row("+ recording, trend", recording);
        row("bare POSIX loop", bare);
        // Figures above 1 mean the program takes longer than the bare loop, for whole runs and for
        // the time between two exchanges.
        std::printf("%-5s %-18s %24.3f %22.3f\n", "", "ratio",
                    SpreadOf(program.run).median / SpreadOf(bare.run).median,
                    SpreadOf(program.own).median / SpreadOf(bare.own).median);
    }
}

// Section 2: one run against a device that never answers, so it lasts until the program gives up;
// the CPU spent in that time shows how busy the waiting is.
void WaitingCost()
{
    Station station({QStringLiteral("--silent")});
    const double cpuBefore = CpuSeconds();
    const double wall = station.Run();
    const double cpu = CpuSeconds() - cpuBefore;
    std::printf("\n2. Waiting cost: one run against a silent device (ends in the give-up)\n");
    std::printf("%-18s %12s %12s %14s\n", "", "wall ms", "CPU ms", "share of a core");
    // Share of one core is CPU ms over wall ms: 2 ms of CPU in a 1000 ms run prints 0.20%.
    std::printf("%-18s %12.1f %12.2f %13.2f%%\n", "program", wall, cpu * 1000,
                100 * cpu * 1000 / wall);
}

// One probe launch: wall milliseconds measured here, CPU milliseconds and peak resident MiB as the
// probe itself printed them.
struct Launch
{
    double ms = 0;
    double cpuMs = 0;
    double peakMiB = 0;
};

// Runs a start-up probe to its end: its wall time and the peak resident
// memory it reports.
Launch LaunchOnce(const char *program)
{
    // Waits at most 10 s; a probe that takes longer gives about 10000 ms, and any figure it has
    // not printed stays 0.
    QProcess probe;
    QElapsedTimer clock;
    clock.start();
    probe.start(QString::fromLocal8Bit(program), {});
    probe.waitForFinished(10000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    Launch launch{ms, 0, 0};
    // Reads the two lines the probe prints: "cpu_us 12000" becomes 12 ms, and "VmHWM: 51200 kB"
    // becomes 50 MiB because the kernel counts that line in kB.
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) == "cpu_us")
            launch.cpuMs = fields.value(1).toDouble() / 1000.0;
        if (fields.value(0) == "VmHWM:")
            launch.peakMiB = fields.value(1).toDouble() / 1024.0;
    }
    return launch;
}

// Section 3: the simulated device is mapped to COM4 first so that the program's probe can open its
// port; each probe's medians are printed, then the program's figures over the bare window's and
// over the label window's.
void StartUp(int launches)
{
    SimDevice device;
    device.MapPort(QStringLiteral("COM4"));
    std::printf(
        "\n3. Start-up to the window on screen with the port open (%d launches, offscreen)\n",
        launches);
    std::printf("%-22s %26s %10s %14s\n", "", "wall: median [p10, p90] ms", "CPU ms",
                "peak RSS MiB");
    // Order matters: index 0 is the program, and the ratio rows divide it by indices 1 and 2.
    constexpr int Programs = 3;
    const char *programs[Programs] = {VANTREL_STARTUP_PROBE, BARE_WINDOW_PROBE, LABEL_WINDOW_PROBE};
    const char *names[Programs] = {"vantrel", "bare Qt window", "same + one bold label"};
    double wall[Programs] = {}, cpu[Programs] = {}, peak[Programs] = {};
    for (int which = 0; which < Programs; ++which) {
        QList<double> times, cpus, memory;
        LaunchOnce(programs[which]); // warms the file cache
        for (int i = 0; i < launches; ++i) {
            const Launch l = LaunchOnce(programs[which]);
            times << l.ms;
            cpus << l.cpuMs;
            memory << l.peakMiB;
        }
        const Spread t = SpreadOf(times);
        wall[which] = t.median;
        cpu[which] = SpreadOf(cpus).median;
        peak[which] = SpreadOf(memory).median;
        std::printf("%-22s %8.1f [%6.1f, %6.1f] %10.1f %14.1f\n", names[which], t.median, t.low,
                    t.high, cpu[which], peak[which]);
    }
    for (int base : {1, 2})
        std::printf("%-22s %26.3f %10.3f %14.3f\n",
                    base == 1 ? "ratio to bare window" : "ratio to label window",
                    wall[0] / wall[base], cpu[0] / cpu[base], peak[0] / peak[base]);
}

// Section 4: many runs in a row without line time, comparing the median run time of the first and
// last block, and resident memory and open descriptors before and after, so that anything kept per
// run shows as growth.
void Growth(int runs)
{
    Station station({QStringLiteral("--pattern"), QStringLiteral("noise")}, false);
    // At most 1000 runs; main requires --growth of at least 5, so the block is at least one run.
    // The default 5000 gives 1000 and 12 runs give 2; at runs/5 the first and last blocks never
    // overlap.
    const int block = std::min(1000, runs / 5);
    QList<double> first, last;
    // One run before the baselines, so that what the first run sets up once is not counted as
    // growth.
    station.Run();
    const double rssStart = ResidentMiB();
    const int fdStart = OpenDescriptors();
    for (int i = 0; i < runs; ++i) {
        const double ms = station.Run();
        if (i < block)
            first << ms;
        if (i >= runs - block)
            last << ms;
    }
    const double rssEnd = ResidentMiB();
    const int fdEnd = OpenDescriptors();
    const Spread f = SpreadOf(first), l = SpreadOf(last);
    std::printf("\n4. Growth: %d runs back to back, device answering at once, no line time\n",
                runs);
    std::printf("%-26s %12s %12s\n", "", "start", "end");
    std::printf("%-26s %12.3f %12.3f\n",
                qPrintable(QStringLiteral("run ms, median of %1").arg(block)), f.median, l.median);
    std::printf("%-26s %12.2f %12.2f\n", "resident memory MiB", rssStart, rssEnd);
    std::printf("%-26s %12d %12d\n", "open file descriptors", fdStart, fdEnd);
}

// Section 1 again on a real X server: an Xvfb started and ended here, with
// this benchmark run once more on it for that section alone.
void RunTimeOnXvfb(int runs)
{
    // -displayfd 1 makes Xvfb pick a free display and write its number on its standard output,
    // which is what waitForReadyRead waits for.
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(5000) || !xvfb.waitForReadyRead(10000)) {
        std::printf("\n(Xvfb did not start: no run-time table on a real X server)\n");
        return;
    }
    // The number read becomes DISPLAY: a line "99" gives ":99".
    const QString display = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine()).trimmed();
    // Flushed so that the tables already buffered here come out before the child's, which share
    // the same output.
    std::fflush(stdout);
    QProcess self;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    self.setProcessEnvironment(env);
    self.setProcessChannelMode(QProcess::ForwardedChannels);
    // --section is what keeps main in the child from forcing the offscreen platform, so the xcb
    // setting above holds; the child prints section 1 only, and this process waits for it with no
    // time limit.
    self.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--section"), QStringLiteral("run-time"), QStringLiteral("--runs"),
                QString::number(runs)});
    self.waitForFinished(-1);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

// Section 5: the time between successive Timer1 timeouts while Auto, started by Command2, runs
// against a device that answers at once.
void AutoPeriod()
{
    Station station({QStringLiteral("--pattern"), QStringLiteral("noise")}, false);
    QList<double> gaps;
    QElapsedTimer clock;
    clock.start();
    double last = -1;
    // The first tick only sets last; each later tick adds one gap, so 10.5 s at the designed 500
    // ms gives about twenty gaps.
    QObject::connect(station.Window.Timer1, &QTimer::timeout, &station.Window, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (last >= 0)
            gaps << now - last;
        last = now;
    });
    station.Window.Command2->click();
    QEventLoop loop;
    // The nested loop lets the window's timers run for 10.5 s; Timer1 is stopped before the
    // figures are taken.
    QTimer::singleShot(10500, &loop, &QEventLoop::quit);
    loop.exec();
    station.Window.Timer1->stop();
    const Spread g = SpreadOf(gaps);
    std::printf("\n5. Auto: time from one tick to the next, %lld gaps, device answering at once\n",
                qlonglong(gaps.size()));
    std::printf("%-26s %8.1f [%6.1f, %6.1f] ms (designed: 500)\n", "median [p10, p90]", g.median,
                g.low, g.high);
}

// What share of readings was a byte that the device sends a given time after
// each answer, and what it costs a run: a line end behind each answer (one
// more byte of every answer, which the program learns), or a stray byte.
void StrayBytes(int runs)
{
    std::printf("\n6. A byte behind each answer (38400 8N2, line time emulated, %d runs each): "
                "readings that were that byte\n",
                runs);
    std::printf("%-16s %-14s %10s %12s %24s\n", "byte", "sent after", "readings", "its share",
                "run: median [p10, p90] ms");
    // Rows: a stray byte, or a line end that becomes part of every answer, sent the given number
    // of milliseconds after each answer; 0 means back to back.
    struct Row
    {
        const char *kind;
        double after;
    };
    const Row rows[] = {{"stray", 0.0},    {"stray", 0.2},     {"stray", 1.0},
                        {"stray", 5.0},    {"line end", 0.0},  {"line end", 1.0},
                        {"line end", 5.0}, {"line end", 20.0}, {"line end", 100.0}};
    for (const Row &row : rows) {
        const bool lineEnd = qstrcmp(row.kind, "line end") == 0;
        const QString after = QString::number(row.after);
        // The device answers with a constant pattern, so any reading equal to the extra byte is
        // counted as that byte.
        QStringList device{QStringLiteral("--line-time"), QStringLiteral("--pattern"),
                           QStringLiteral("constant:100")};
        device << (lineEnd ? QStringList{QStringLiteral("--suffix"), QStringLiteral("13"),
                                         QStringLiteral("--suffix-delay"), after}
                           : QStringList{QStringLiteral("--stale"), QStringLiteral("1"),
                                         QStringLiteral("--stale-after"), after});
        const int odd = lineEnd ? 13 : 0xEE; // the line end, or the device's junk byte
        Station station(device, false);
        station.Run(); // learns the answers' length
        int readings = 0, others = 0;
        QList<double> times;
        for (int i = 0; i < runs; ++i) {
            times << station.Run();
            // Only readings above 0 count as readings; others counts those equal to the extra
            // byte.
            for (const RecordingLibrary::Exchange &e : station.Library.Exchanges) {
                readings += e.reading > 0 ? 1 : 0;
                others += e.reading == odd ? 1 : 0;
            }
        }
        const Spread t = SpreadOf(times);
        // The share is others over readings; max(1, …) prints 0% rather than dividing by zero when
        // no reading was above 0.
        std::printf("%-16s %-14s %10d %11.1f%% %8.2f [%6.2f, %6.2f]\n", row.kind,
                    qPrintable(row.after == 0 ? QStringLiteral("back to back")
                                              : QStringLiteral("%1 ms").arg(after)),
                    readings, 100.0 * others / std::max(1, readings), t.median, t.low, t.high);
    }
}

// A working day of Auto in the trend: what it takes in memory, what adding a
// run costs, and how long the trend window takes to draw it in each view.
void DayOfTrend()
{
    // 170,000 runs at one every 500 ms cover 85,000 s, about 23.6 hours.
    constexpr int Runs = 170'000;
    const double rssBefore = ResidentMiB();
    TrendHistory trend;
    // Set back by the whole span, so the last run lands at about now.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - qint64(Runs) * 500;
    QElapsedTimer adding;
    adding.start();
    for (int k = 0; k < Runs; ++k) {
        // A slow sine of ±40 around 128 plus a 0–6 ripple from k % 7, so the trend has shape at
        // every span.
        const auto mean = float(128 + 40 * std::sin(k / 5000.0) + k % 7);
        trend.Add({qint64(k) * 500, start + qint64(k) * 500, mean, mean - 3, mean + 4, 1.5f});
    }
    // Mean nanoseconds per Add, loop overhead included.
    const double addNs = double(adding.nsecsElapsed()) / Runs;
    const double rssAfter = ResidentMiB();

    // The lambda reports the time of the last run added: 169,999 × 500 = 84,999,500.
    TrendWindow window(trend, [] { return qint64(Runs - 1) * 500; }, nullptr);
    window.resize(760, 420);
    // Told once, after all the runs were added, rather than once per Add.
    window.RunAdded();
    window.show();
    QApplication::processEvents();
    // The image is the plot's size in device pixels and carries the ratio, so rendering into it
    // draws at the same scale as on screen.
    QImage into(window.Plot->size() * window.devicePixelRatio(),
                QImage::Format_ARGB32_Premultiplied);
    into.setDevicePixelRatio(window.devicePixelRatio());
    std::printf("\n7. Trend: %d runs (a day of Auto), plot %dx%d px\n", Runs, window.Plot->width(),
                window.Plot->height());
    // Memory the kept runs take, the size of one point, and the capacity the history reports,
    // multiplied out to MiB.
    std::printf("%-26s %10zu KiB (%.0f bytes a run; at most %zu runs, %.0f MiB)\n",
                "kept runs take", trend.MemoryBytes() / 1024, double(sizeof(TrendPoint)),
                trend.Capacity(),
                double(trend.Capacity() * sizeof(TrendPoint)) / (1024.0 * 1024.0));
    std::printf("%-26s %10.2f MiB\n", "resident memory grew by", rssAfter - rssBefore);
    std::printf("%-26s %10.1f ns\n", "adding a run", addNs);
    std::printf("%-26s %26s\n", "view", "repaint: median [p10, p90] ms");
    // Each entry of the Span box is one view; each is rendered 30 times into the same image and
    // summarised.
    for (int index = 0; index < window.Span->count(); ++index) {
        window.Span->setCurrentIndex(index);
        QList<double> times;
        for (int i = 0; i < 30; ++i) {
            QElapsedTimer clock;
            clock.start();
            window.Plot->render(&into);
            times << double(clock.nsecsElapsed()) / 1e6;
        }
        const Spread t = SpreadOf(times);
        std::printf("%-26s %8.2f [%6.2f, %6.2f]\n", qPrintable(window.Span->currentText()),
                    t.median, t.low, t.high);
    }
}

// A timed child: its wall time and its peak resident memory.
struct Child
{
    // -1 stands for a child that did not exit normally or could not be waited for.
    int status = -1;
    double seconds = 0;
    double peakMiB = 0;
};

// Runs command as a child with its output discarded and waits for it; wall time is measured here,
// peak memory comes from the child's own resource usage.
Child RunChild(const QStringList &command)
{
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        // The QByteArrays live in a vector for the whole call, so the pointers taken from them
        // stay valid up to execvp; the argument list ends with the null pointer execvp requires.
        std::vector<QByteArray> bytes;
        for (const QString &part : command)
            bytes.push_back(part.toLocal8Bit());
        std::vector<char *> args;
        for (QByteArray &part : bytes)
            args.push_back(part.data());
        args.push_back(nullptr);
        // Standard output and error go to /dev/null so that the child's output does not mix with
        // the tables.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(args[0], args.data());
        // Reached only when execvp failed; 127 then shows in the status column.
        _exit(127);
    }
    Child child;
    int status = 0;
    rusage usage{};
    // wait4 also returns the child's rusage; ru_maxrss is in KiB on Linux, so 524288 gives 512
    // MiB. If fork failed (pid below 0), the Child is returned with status -1 and zero figures.
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        child.seconds = double(clock.nsecsElapsed()) / 1e9;
        child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        child.peakMiB = double(usage.ru_maxrss) / 1024.0;
    }
    return child;
}

// The fastest of three runs of `command`, printed as a row named `name`.
Child FastestOfThree(const char *name, const QStringList &command)
{
    // Round 0 takes the first result as it is; later rounds replace it only when faster, and its
    // status and peak memory come from that same run.
    Child best;
    for (int round = 0; round < 3; ++round) {
        const Child child = RunChild(command);
        if (round == 0 || child.seconds < best.seconds)
            best = child;
    }
    std::printf("%-34s %10.2f %12.0f %8d\n", name, best.seconds, best.peakMiB, best.status);
    return best;
}

// What writing a run's record costs --measure: to standard output sent to a
// file, and to a file a day named by the date.
void RecordsWritten()
{
    // 200,000 records half a second apart span 100,000 s, about 27.8 hours; starting at 23:00 they
    // cross midnight twice, so the daily sink has to move to a new file twice.
    constexpr int Records = 200'000;
    QTemporaryDir folder;
    CompletedRun run;
    run.port = QStringLiteral("COM4");
    run.device = QStringLiteral("/dev/ttyS3");
    run.readings.fill(100);
    run.spread = ::SpreadOf(run.readings);
    const QByteArray header = RecordHeader(RecordFormat::Csv).toUtf8();
    const QDateTime start(QDate(2026, 3, 1), QTime(23, 0));
    std::printf("\n9. A run's record written by --measure, %d records, half a second apart "
                "across midnight\n",
                Records);
    std::printf("%-34s %10s\n", "", "us a record");
    double costs[2] = {};
    // Pass 0 writes to one file through RecordFile, pass 1 through RecordFilesByDate; both are
    // built on each pass, but only that pass's sink is used, and only the single file is opened
    // beforehand.
    for (int daily = 0; daily < 2; ++daily) {
        RecordFile sink(header);
        RecordFilesByDate files(folder.filePath(QStringLiteral("lab-%F.csv")), header);
        QString reason;
        // If the single file cannot be opened, the section prints nothing more.
        if (!daily && !sink.Open(folder.filePath(QStringLiteral("out.csv")), reason))
            return;
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < Records; ++k) {
            run.end = start.addMSecs(qint64(k) * 500);
            const QByteArray record = FormatRecord(run, RecordFormat::Csv).toUtf8();
            // Formatting happens inside the timed loop, so the cost per record covers formatting
            // as well as writing; the daily sink also gets the run's end time to pick its file.
            const bool written = daily ? files.Append(record, run.end, reason)
                                       : sink.Append(record, reason);
            // On a failed write the reason is printed and the section ends without a ratio.
            if (!written) {
                std::printf("(%s)\n", qPrintable(reason));
                return;
            }
        }
        // Nanoseconds over 1000, per record, give microseconds a record.
        costs[daily] = double(clock.nsecsElapsed()) / 1e3 / Records;
        std::printf("%-34s %10.2f\n",
                    daily ? "--output 'lab-%F.csv', a file a day" : "> out.csv, one file",
                    costs[daily]);
    }
    // Above 1 means the daily files cost more per record; the bound is printed beside the figure,
    // not checked.
    std::printf("%-34s %10.2f   (bound: 1.1)\n",
                "a file a day / one file", costs[1] / costs[0]);
}

// A month of Auto (5,184,000 runs) recorded, then looked back at: drawn by
// vantrel --plot from csv and json lines, beside Kst reading the same
// numbers; opened in a recording's trend window.
void MonthOfRecording(const QString &program)
{
    // 5,184,000 runs at one every half second are 2,592,000 s, thirty days.
    constexpr int Runs = 5'184'000;
    // VANTREL_BENCH_MONTH names a folder to keep the files in, and to take
    // them from when they are there.
    QTemporaryDir temporary;
    // Unset, the files go into a temporary folder removed at the end; set, they are made once and
    // reused for as long as month.txt is there.
    const QString kept = qEnvironmentVariable("VANTREL_BENCH_MONTH");
    const QDir folder(kept.isEmpty() ? temporary.path() : kept);
    const QString csv = folder.filePath(QStringLiteral("month.csv"));
    const QString json = folder.filePath(QStringLiteral("month.jsonl"));
    const QString text = folder.filePath(QStringLiteral("month.txt"));
    if (kept.isEmpty() || !QFileInfo::exists(text)) {
        QFile csvFile(csv), jsonFile(json), textFile(text);
        if (!csvFile.open(QIODevice::WriteOnly) || !jsonFile.open(QIODevice::WriteOnly)
            || !textFile.open(QIODevice::WriteOnly)) {
            std::printf("\n8. (no room for a month of recording in %s)\n", qPrintable(folder.path()));
            return;
        }
        csvFile.write(RecordHeader(RecordFormat::Csv).toUtf8());
        CompletedRun run;
        run.port = QStringLiteral("COM4");
        run.device = QStringLiteral("/dev/ttyS3");
        const QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
        QByteArray csvPart, jsonPart, textPart;
        for (int k = 0; k < Runs; ++k) {
            for (std::size_t cell = 0; cell < run.readings.size(); ++cell)
                run.readings[cell] = std::int16_t(100 + (k / 7200) % 50 + int((k + cell) % 9));
            run.average = float(std::accumulate(run.readings.begin(), run.readings.end(), 0.0)
                                / double(run.readings.size()));
            run.spread = ::SpreadOf(run.readings);
            run.end = start.addMSecs(qint64(k) * 500);
            csvPart += FormatRecord(run, RecordFormat::Csv).toUtf8();
            jsonPart += FormatRecord(run, RecordFormat::Json).toUtf8();
            // Kst's ASCII source: the same numbers, space-separated, no times.
            for (std::int16_t reading : run.readings)
                textPart += ToVolts(reading, QLocale::c()).toLatin1() + ' ';
            textPart += FormatVolts(ReadingsToVolts(run.average), QLocale::c()).toLatin1() + ' '
                        + FormatVolts(ReadingsToVolts(run.spread.min), QLocale::c()).toLatin1() + ' '
                        + FormatVolts(ReadingsToVolts(run.spread.max), QLocale::c()).toLatin1() + ' '
                        + FormatVolts(ReadingsToVolts(run.spread.sd), QLocale::c()).toLatin1() + '\n';
            // Output is gathered in memory and written once the csv part passes 8 MiB (8 << 20 =
            // 8,388,608 bytes) and after the last run, so the three files get fewer, larger
            // writes.
            if (csvPart.size() > (8 << 20) || k + 1 == Runs) {
                csvFile.write(csvPart);
                jsonFile.write(jsonPart);
                textFile.write(textPart);
                csvPart.clear();
                jsonPart.clear();
                textPart.clear();
            }
        }
    }
    std::printf("\n8. A month of recording: %d runs; csv %.0f MiB, json lines %.0f MiB\n", Runs,
                double(QFileInfo(csv).size()) / 1048576, double(QFileInfo(json).size()) / 1048576);
    std::printf("%-34s %10s %12s %8s\n", "", "wall s", "peak MiB", "status");
    // Read once before, so that every reader finds the files in the page cache.
    for (const QString &file : {csv, json, text})
        RunChild({QStringLiteral("cat"), file});
    const QString png = folder.filePath(QStringLiteral("p.png"));
    // Each row is a label and a command line; the ratio rows below read the results by position: 0
    // is --plot on csv, 1 is --plot on json lines, 2 is --stats, and 3 is Kst when it was found.
    std::vector<std::pair<const char *, QStringList>> rows{
        {"vantrel --plot, csv", {program, QStringLiteral("--plot"), csv, QStringLiteral("-o"), png}},
        {"vantrel --plot, json lines",
         {program, QStringLiteral("--plot"), json, QStringLiteral("-o"), png}},
        {"vantrel --stats, csv", {program, QStringLiteral("--stats"), csv}}};
    // Kst runs only when kst2 is on the PATH; without it there is no index 3 and no Kst ratio.
    const bool kst = !QStandardPaths::findExecutable(QStringLiteral("kst2")).isEmpty();
    if (kst)
        rows.push_back({"Kst 2 (kst2 -y 25 --png), text",
                        {QStringLiteral("kst2"), text, QStringLiteral("-y"), QStringLiteral("25"),
                         QStringLiteral("--png"), folder.filePath(QStringLiteral("k.png"))}});
    std::vector<Child> children;
    for (const auto &[name, command] : rows)
        children.push_back(FastestOfThree(name, command));
    if (kst) {
        std::printf("%-34s %10.2f %12.2f   (bounds: 0.5 of the time, 0.25 of the memory)\n",
                    "vantrel csv / Kst", children[0].seconds / children[3].seconds,
                    children[0].peakMiB / children[3].peakMiB);
    } else {
        std::printf("(Kst is not installed: apt-get install kst)\n");
    }
    std::printf("%-34s %10.2f %12s   (bound: 1.5)\n", "json lines / csv",
                children[1].seconds / children[0].seconds, "");
    std::printf("%-34s %10.2f %12s   (bound: 1.2)\n", "--stats / --plot, csv",
                children[2].seconds / children[0].seconds, "");

    // A week of it, as one file and as a file a day: one history either way.
    const QString week = folder.filePath(QStringLiteral("week.csv"));
    const QDir days(folder.filePath(QStringLiteral("days")));
    // The week is split only once, when day-7.csv is missing: the month csv's header line, then
    // 172,800 lines a day (24 hours at two runs a second), each copied both to that day's file and
    // to week.csv.
    if (!QFileInfo::exists(days.filePath(QStringLiteral("day-7.csv")))) {
        QFile month(csv), whole(week);
        QDir(folder).mkpath(QStringLiteral("days"));
        if (month.open(QIODevice::ReadOnly) && whole.open(QIODevice::WriteOnly)) {
            const QByteArray header = month.readLine();
            whole.write(header);
            constexpr int DayRuns = 172'800;
            for (int day = 1; day <= 7; ++day) {
                QFile file(days.filePath(QStringLiteral("day-%1.csv").arg(day)));
                // If a day file cannot be opened, the copying stops there.
                if (!file.open(QIODevice::WriteOnly))
                    break;
                file.write(header);
                QByteArray lines;
                for (int k = 0; k < DayRuns; ++k)
                    lines += month.readLine();
                file.write(lines);
                whole.write(lines);
            }
        }
    }
    // Both forms are read once first, as the month was, so that both are timed from the page
    // cache.
    for (const QString &file : days.entryList(QDir::Files))
        RunChild({QStringLiteral("cat"), days.filePath(file)});
    RunChild({QStringLiteral("cat"), week});
    std::vector<Child> weeks;
    for (const auto &[name, command] :
         {std::pair{"--plot, a week in one file",
                    QStringList{program, QStringLiteral("--plot"), week, QStringLiteral("-o"), png}},
          std::pair{"--plot, a week in 7 daily files",
                    QStringList{program, QStringLiteral("--plot"), days.path(),
                                QStringLiteral("-o"), png}}})
        weeks.push_back(FastestOfThree(name, command));
    std::printf("%-34s %10.2f %12s   (bound: 1.1)\n", "7 daily files / one file",
                weeks[1].seconds / weeks[0].seconds, "");

    // A week in a window, as one file and as a file a day: read whole in,
    // the fastest of three, taken in turn.
    const QStringList weekPaths[] = {QStringList{week}, QStringList{days.path()}};
    // Holds the fastest of the three rounds for each form.
    double weekSeconds[2] = {0, 0};
    std::uint64_t weekRuns[2] = {0, 0};
    // The two forms alternate within each round so that a slow spell falls on both alike; each
    // round builds a fresh window, times it from show to Loaded, and stops waiting after 120 s.
    for (int round = 0; round < 3; ++round) {
        for (int kind = 0; kind < 2; ++kind) {
            TrendWindow window(weekPaths[kind], nullptr);
            QElapsedTimer clock;
            clock.start();
            bool loaded = false;
            QObject::connect(window.Source(), &TrendSource::Loaded,
                             [&loaded] { loaded = true; });
            window.show();
            // Each processEvents pass waits at most 50 ms, so the clock is checked at least that
            // often even when no events come.
            while (!loaded && clock.elapsed() < 120'000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            if (round == 0 || seconds < weekSeconds[kind])
                weekSeconds[kind] = seconds;
            // Taken from the last round and printed, so the two forms' run counts can be compared.
            weekRuns[kind] = window.History().Added();
        }
    }
    std::printf("%-34s %10.2f s, %llu runs\n", "window, a week in one file", weekSeconds[0],
                qulonglong(weekRuns[0]));
    std::printf("%-34s %10.2f s, %llu runs\n", "window, a week in 7 daily files", weekSeconds[1],
                qulonglong(weekRuns[1]));
    std::printf("%-34s %10.2f %12s   (bound: 1.1)\n", "window: 7 daily files / one file",
                weekSeconds[1] / weekSeconds[0], "");

    // The window: the first runs on screen, the longest the event loop is
    // held while the file is read, the whole read; then repaints of zooms of
    // the month and the readout.
    TrendWindow window(csv, nullptr);
    window.resize(1200, 600);
    window.show();
    // The clock starts after show, so the figures count from the window being shown.
    QElapsedTimer clock;
    clock.start();
    // The 5 ms ticker measures how long the event loop is held: each tick takes the time since the
    // previous one, starting from 0, so a 40 ms read step between ticks shows as about 40.
    // firstPicture is the first tick that finds runs shown in the plot.
    double firstPicture = -1, longestHold = 0, lastTick = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        longestHold = std::max(longestHold, now - lastTick);
        lastTick = now;
        if (firstPicture < 0 && window.Plot->Shown().upTo > 0)
            firstPicture = now;
    });
    ticker.start();
    bool loaded = false;
    QObject::connect(window.Source(), &TrendSource::Loaded, [&loaded] { loaded = true; });
    while (!loaded && clock.elapsed() < 120'000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double whole = double(clock.nsecsElapsed()) / 1e9;
    ticker.stop();
    std::printf("\nThe recording's window, %dx%d plot:\n", window.Plot->width(),
                window.Plot->height());
    std::printf("%-34s %10.0f ms   (bound: 500)\n", "first runs drawn after", firstPicture);
    std::printf("%-34s %10.1f ms   (bound: 50)\n", "event loop held at most", longestHold);
    std::printf("%-34s %10.2f s, %llu runs\n", "read whole in", whole,
                qulonglong(window.Plot->Shown().upTo));
    // Memory of the kept history over the number of runs it holds; max with 1 keeps an empty
    // history from dividing by zero.
    std::printf("%-34s %10.1f bytes   (bound: 40)\n", "kept a run",
                double(window.History().MemoryBytes()) / double(std::max<std::size_t>(1, window.History().Size())));
    QImage into(window.Plot->size() * window.devicePixelRatio(),
                QImage::Format_ARGB32_Premultiplied);
    into.setDevicePixelRatio(window.devicePixelRatio());
    std::printf("%-34s %26s\n", "view of the month", "repaint: median [p10, p90] ms");
    const QPointF middle = window.Plot->rect().center();
    // Zooms of 0, 5, 10, 15 and 20 wheel notches at the plot's centre, each started again from
    // Home; one notch is an angle delta of 120, sent straight to the plot.
    for (int zoom = 0; zoom <= 20; zoom += 5) {
        QTest::keyClick(window.Plot, Qt::Key_Home);
        for (int notch = 0; notch < zoom; ++notch) {
            QWheelEvent wheel(middle, window.Plot->mapToGlobal(middle), {}, {0, 120},
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(window.Plot, &wheel);
        }
        QList<double> times;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer paint;
            paint.start();
            window.Plot->render(&into);
            times << double(paint.nsecsElapsed()) / 1e6;
        }
        const Spread t = SpreadOf(times);
        const TrendSpan shown = window.Plot->Shown();
        // The width is the shown span's to minus from, divided by 1000 and printed as seconds to
        // four significant figures.
        std::printf("%-34s %8.2f [%6.2f, %6.2f]   (bound: 16)\n",
                    qPrintable(QStringLiteral("%1 s wide").arg(double(shown.to - shown.from) / 1000, 0, 'g', 4)),
                    t.median, t.low, t.high);
    }
    QTest::keyClick(window.Plot, Qt::Key_Home);
    QList<double> reads;
    // 200 pointer moves along y = 300, with x from 40 to 1035 in steps of 5 (i·5 % 1100 stays
    // below 1000 for i under 200); sendEvent delivers each at once, so the time is the plot's
    // handling of that move.
    for (int i = 0; i < 200; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPointF(40 + i * 5 % 1100, 300),
                         window.Plot->mapToGlobal(QPointF(40 + i * 5 % 1100, 300)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QElapsedTimer read;
        read.start();
        QApplication::sendEvent(window.Plot, &move);
        reads << double(read.nsecsElapsed()) / 1e6;
    }
    const Spread r = SpreadOf(reads);
    std::printf("%-34s %8.3f [%6.3f, %6.3f] ms   (bound: 1)\n", "readout under the pointer",
                r.median, r.low, r.high);
}

} // namespace

int main(int argc, char *argv[])
{
    // --section is looked for in argv before QApplication exists, because the platform must be
    // chosen before it is made: a full run is forced offscreen, while a single section, as run
    // under Xvfb, keeps the platform its environment sets.
    bool oneSection = false;
    for (int i = 1; i < argc; ++i)
        oneSection = oneSection || qstrcmp(argv[i], "--section") == 0;
    if (!oneSection)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Drives the real window and serial layer against the simulated device and prints "
        "run time (with recording and the trend too), waiting cost, start-up, growth, the Auto "
        "period, bytes behind answers and the trend with a day of runs."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Runs per row of the run-time and byte "
                                                       "tables (50)."),
                                        QStringLiteral("N"), QStringLiteral("50"));
    const QCommandLineOption growthOption(
        QStringLiteral("growth"), QStringLiteral("Runs back to back in the growth table (5000)."),
        QStringLiteral("N"), QStringLiteral("5000"));
    const QCommandLineOption sectionOption(
        QStringLiteral("section"),
        QStringLiteral("Only this section: run-time (the benchmark uses it for Xvfb), trend, month "
                       "or records."),
        QStringLiteral("name"));
    parser.addOptions({runsOption, growthOption, sectionOption});
    parser.process(app); // answers --help, rejects unknown options
    bool runsOk = false, growthOk = false;
    const int runs = parser.value(runsOption).toInt(&runsOk);
    const int growth = parser.value(growthOption).toInt(&growthOk);
    // --growth is held to 5 or more so that Growth's block of runs/5 is at least one run; bad
    // values exit with status 2.
    if (!runsOk || runs < 1 || !growthOk || growth < 5) {
        std::fprintf(stderr, "vantrel-bench: --runs takes a number from 1, --growth from 5\n");
        return 2;
    }
    // With --section, only that section runs and the process exits 0; an unknown name exits 2.
    if (oneSection) {
        const QString section = parser.value(sectionOption);
        if (section == QLatin1String("run-time"))
            RunTime(runs);
        else if (section == QLatin1String("trend"))
            DayOfTrend();
        else if (section == QLatin1String("month"))
            MonthOfRecording(QStringLiteral(VANTREL_PROGRAM));
        else if (section == QLatin1String("records"))
            RecordsWritten();
        else {
            std::fprintf(stderr,
                         "vantrel-bench: the sections are run-time, trend, month and records\n");
            return 2;
        }
        return 0;
    }

    // Full run order: section 1 offscreen, then again on Xvfb, then 2 to 7, 8 (the month) and 9
    // (the records), which matches the numbers the sections print.
    std::printf("vantrel-bench: Qt %s, %ld cores\n", qVersion(), sysconf(_SC_NPROCESSORS_ONLN));
    RunTime(runs);
    RunTimeOnXvfb(runs);
    WaitingCost();
    StartUp(50);
    Growth(growth);
    AutoPeriod();
    StrayBytes(runs);
    DayOfTrend();
    MonthOfRecording(QStringLiteral(VANTREL_PROGRAM));
    RecordsWritten();
    return 0;
}
