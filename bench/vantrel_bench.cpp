// vantrel-bench: how close a measurement run comes to the serial line's own
// limit, what waiting costs, and what start-up, memory and long use cost.
// It drives the real window (offscreen), the real serial layer and the
// simulated device on a pseudo-terminal, and prints its figures as tables.
//
//   vantrel-bench [--runs N] [--growth N]
#include "support/windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

struct Spread
{
    double median = 0, low = 0, high = 0; // low and high: 10th and 90th percentile
};

Spread SpreadOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[qsizetype(q * double(values.size() - 1) + 0.5)]; };
    return {at(0.5), at(0.1), at(0.9)};
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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
    explicit Station(const QStringList &device, bool log = true) : DeviceStation(device, log)
    {
        Fixture.Open();
        QApplication::processEvents();
    }

    // One Start click until its results are painted; returns milliseconds.
    double Run()
    {
        QElapsedTimer clock;
        clock.start();
        Window.Command1->click();
        QApplication::processEvents(); // paints whatever is still pending
        return double(clock.nsecsElapsed()) / 1e6;
    }
};

// The same 32 exchanges with bare POSIX calls and no window: what the
// pseudo-terminal and the scheduler cost on their own.
double BareExchanges(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return 0;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B38400);
    tio.c_cflag |= CSTOPB;
    ::tcsetattr(fd, TCSANOW, &tio);
    QElapsedTimer clock;
    clock.start();
    for (int accepted = 0; accepted < 32;) {
        ::tcflush(fd, TCIFLUSH);
        unsigned char byte = 1;
        if (::write(fd, &byte, 1) != 1)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 200) == 1 && ::read(fd, &byte, 1) == 1 && byte > 0)
            ++accepted;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    ::close(fd);
    return ms;
}

void RunTime(int runs)
{
    std::printf("\n1. Run time at 38400 baud, 8N2, line time emulated (%d runs each)\n", runs);
    std::printf("%-5s %-22s %26s %30s %8s\n", "lat.", "who", "run: median [p10, p90] ms",
                "device side: median [p10, p90]", "ratio");
    for (double latency : {0.0, 1.0}) {
        Station station({QStringLiteral("--line-time"), QStringLiteral("--latency"),
                         QString::number(latency), QStringLiteral("--pattern"),
                         QStringLiteral("noise")});
        for (int i = 0; i < 3; ++i)
            station.Run();
        station.Device.WaitFor(QStringLiteral("answer "), 96);
        QList<double> program, device;
        for (int i = 0; i < runs; ++i) {
            station.Device.Forget();
            program << station.Run();
            station.Device.WaitFor(QStringLiteral("answer "), 32);
            const QList<qint64> micros = station.Device.AnswerMicroseconds();
            device << double(std::accumulate(micros.begin(), micros.end(), qint64(0))) / 1000.0;
        }
        station.Library.CLOSECOM();
        QList<double> bare, bareDevice;
        for (int i = 0; i < runs; ++i) {
            station.Device.Forget();
            bare << BareExchanges(station.Device.LinkPath());
            station.Device.WaitFor(QStringLiteral("answer "), 32);
            const QList<qint64> micros = station.Device.AnswerMicroseconds();
            bareDevice << double(std::accumulate(micros.begin(), micros.end(), qint64(0))) / 1000.0;
        }
        auto row = [latency](const char *who, const QList<double> &run, const QList<double> &dev) {
            const Spread p = SpreadOf(run), d = SpreadOf(dev);
            std::printf("%-5s %-22s %8.2f [%6.2f, %6.2f] %14.2f [%6.2f, %6.2f] %8.3f\n",
                        qPrintable(QStringLiteral("%1 ms").arg(latency)), who, p.median, p.low,
                        p.high, d.median, d.low, d.high, p.median / d.median);
        };
        row("vantrel", program, device);
        row("bare POSIX loop", bare, bareDevice);
    }
}

void WaitingCost()
{
    Station station({QStringLiteral("--silent")});
    const double cpuBefore = CpuSeconds();
    const double wall = station.Run();
    const double cpu = CpuSeconds() - cpuBefore;
    std::printf("\n2. Waiting cost: one run against a silent device (ends in the give-up)\n");
    std::printf("%-18s %12s %12s %14s\n", "", "wall ms", "CPU ms", "share of a core");
    std::printf("%-18s %12.1f %12.2f %13.2f%%\n", "program", wall, cpu * 1000,
                100 * cpu * 1000 / wall);
}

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
    QProcess probe;
    QElapsedTimer clock;
    clock.start();
    probe.start(QString::fromLocal8Bit(program), {});
    probe.waitForFinished(10000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    Launch launch{ms, 0, 0};
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) == "cpu_us")
            launch.cpuMs = fields.value(1).toDouble() / 1000.0;
        if (fields.value(0) == "VmHWM:")
            launch.peakMiB = fields.value(1).toDouble() / 1024.0;
    }
    return launch;
}

void StartUp(int launches)
{
    SimDevice device;
    device.MapPort(QStringLiteral("COM4"));
    std::printf("\n3. Start-up to the window on screen with the port open (%d launches, offscreen)\n",
                launches);
    std::printf("%-22s %26s %10s %14s\n", "", "wall: median [p10, p90] ms", "CPU ms",
                "peak RSS MiB");
    constexpr int Programs = 3;
    const char *programs[Programs] = {VANTREL_STARTUP_PROBE, BARE_WINDOW_PROBE,
                                      LABEL_WINDOW_PROBE};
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

void Growth(int runs)
{
    Station station({QStringLiteral("--pattern"), QStringLiteral("noise")}, false);
    const int block = std::min(1000, runs / 5);
    QList<double> first, last;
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

int Option(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int runs = Option(args, QStringLiteral("--runs"), 50);
    const int growth = Option(args, QStringLiteral("--growth"), 5000);

    std::printf("vantrel-bench: Qt %s, %ld cores\n", qVersion(), sysconf(_SC_NPROCESSORS_ONLN));
    RunTime(runs);
    WaitingCost();
    StartUp(50);
    Growth(growth);
    return 0;
}
