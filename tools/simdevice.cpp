// vantrel-simdevice: stands in for the measuring device on a pseudo-terminal.
//
// It answers every request byte 1 with one reading byte, after an optional
// conversion latency and, with --line-time, the time the two bytes would take
// on a real line at the baud the program set. Faults can be switched on to
// test how the program copes. POSIX only: this tool never builds on Windows.
//
// Standard output, one line per event, flushed at once:
//   pty PATH             the device end is ready (again after --return-after)
//   request SETTINGS SEQ AT
//                        request number SEQ (from 1) arrived at AT, nanoseconds
//                        of the monotonic clock; SETTINGS as "38400,N,8,2" (--log)
//   answer VALUE MICROS SEQ AT
//                        the answer to request SEQ left at AT, MICROS after
//                        the request came                              (--log)
//   suffix SEQ AT        a byte of the line end behind the answer to SEQ
//                        left at AT (--suffix)                         (--log)
//   stale COUNT SEQ      COUNT stray bytes went out after the answer to SEQ
//                        (--stale, --stale-after)                      (--log)
//   hangup               the line was hung up (--hangup-after N: once, at the
//                        request after the Nth answer, --hangup-wait MS later)

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char RequestByte = 1;
constexpr unsigned char JunkByte = 0xEE;

struct Options
{
    std::string link;
    std::string pattern = "constant:128";
    double latencyMs = 0;
    double lateFromMs = -1, lateToMs = -1; // --late A[:B]: latency drawn from A..B
    bool lineTime = false;
    bool silent = false;
    bool zeros = false;
    int extra = 0;
    int stale = 0;
    double staleAfterMs = 1;
    std::vector<unsigned char> suffix;
    double suffixFromMs = 0, suffixToMs = 0; // --suffix-delay A[:B]
    long suffixFirst = 1, suffixLast = -1;   // --suffix-from N, --suffix-until N
    long hangupAfter = -1;
    double hangupWaitMs = 0;
    double returnAfterMs = -1;
    bool log = false;
    long chaosSeed = -1;
};

[[noreturn]] void Usage(const char *why)
{
    std::fprintf(stderr,
                 "vantrel-simdevice: %s\n"
                 "usage: vantrel-simdevice [--link PATH] [--pattern P] [--latency MS]\n"
                 "         [--late MS[:MS]] [--line-time] [--silent] [--zeros] [--extra N]\n"
                 "         [--stale N] [--stale-after MS] [--suffix A,B,...]\n"
                 "         [--suffix-delay MS[:MS]] [--suffix-from N] [--suffix-until N]\n"
                 "         [--hangup-after N] [--hangup-wait MS]\n"
                 "         [--return-after MS] [--chaos SEED]\n"
                 "         [--log]\n"
                 "patterns: constant:N  sequence:A,B,C (cycled)  ramp  sine  noise[:SEED]\n"
                 "          drift (a slow swing over about two minutes of Auto, with noise)\n",
                 why);
    std::exit(2);
}

double Number(const char *text)
{
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value))
        Usage("not a number");
    return value;
}

// "A" or "A:B", milliseconds: a range to draw from.
void Range(const std::string &text, double &from, double &to)
{
    const auto colon = text.find(':');
    from = Number(text.substr(0, colon).c_str());
    to = colon == std::string::npos ? from : Number(text.substr(colon + 1).c_str());
    if (from < 0 || to < from)
        Usage("a range is MS or MS:MS, from low to high");
}

Options ParseOptions(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> const char * {
            if (i + 1 >= argc)
                Usage("missing value");
            return argv[++i];
        };
        if (arg == "--link")
            o.link = value();
        else if (arg == "--pattern")
            o.pattern = value();
        else if (arg == "--latency")
            o.latencyMs = Number(value());
        else if (arg == "--late")
            Range(value(), o.lateFromMs, o.lateToMs);
        else if (arg == "--suffix-delay")
            Range(value(), o.suffixFromMs, o.suffixToMs);
        else if (arg == "--suffix-from")
            o.suffixFirst = long(Number(value()));
        else if (arg == "--suffix-until")
            o.suffixLast = long(Number(value()));
        else if (arg == "--line-time")
            o.lineTime = true;
        else if (arg == "--silent")
            o.silent = true;
        else if (arg == "--zeros")
            o.zeros = true;
        else if (arg == "--extra")
            o.extra = int(Number(value()));
        else if (arg == "--stale")
            o.stale = int(Number(value()));
        else if (arg == "--stale-after")
            o.staleAfterMs = Number(value());
        else if (arg == "--suffix") {
            const std::string list = value();
            for (std::size_t from = 0; from <= list.size();) {
                const auto comma = std::min(list.find(',', from), list.size());
                const double byte = Number(list.substr(from, comma - from).c_str());
                if (byte < 0 || byte > 255)
                    Usage("a byte is 0..255");
                o.suffix.push_back(static_cast<unsigned char>(byte));
                from = comma + 1;
            }
        } else if (arg == "--hangup-after")
            o.hangupAfter = long(Number(value()));
        else if (arg == "--hangup-wait")
            o.hangupWaitMs = Number(value());
        else if (arg == "--return-after")
            o.returnAfterMs = Number(value());
        else if (arg == "--chaos")
            o.chaosSeed = long(Number(value()));
        else if (arg == "--log")
            o.log = true;
        else
            Usage("unknown option");
    }
    return o;
}

// The readings the device gives, one per answer.
class Pattern
{
public:
    explicit Pattern(const std::string &text)
    {
        const auto colon = text.find(':');
        Kind = text.substr(0, colon);
        const std::string arg = colon == std::string::npos ? "" : text.substr(colon + 1);
        if (Kind == "constant") {
            Values.push_back(Byte(arg.empty() ? 128 : Number(arg.c_str())));
        } else if (Kind == "sequence") {
            std::size_t from = 0;
            while (from <= arg.size()) {
                const auto comma = arg.find(',', from);
                Values.push_back(Byte(Number(arg.substr(from, comma - from).c_str())));
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
        } else if (Kind == "noise") {
            Random.seed(arg.empty() ? 1u : unsigned(Number(arg.c_str())));
        } else if (Kind != "ramp" && Kind != "sine" && Kind != "drift") {
            Usage("unknown pattern");
        }
    }

    unsigned char Next()
    {
        const long k = Count++;
        if (Kind == "ramp")
            return static_cast<unsigned char>(1 + k % 255);
        if (Kind == "sine")
            return static_cast<unsigned char>(
                std::lround(128 + 100 * std::sin(double(k) * M_PI / 16)));
        if (Kind == "noise")
            return static_cast<unsigned char>(std::uniform_int_distribution<int>(1, 255)(Random));
        if (Kind == "drift") // Auto asks for about 64 readings a second
            return static_cast<unsigned char>(
                std::lround(128 + 60 * std::sin(double(k) * 2 * M_PI / 7680))
                + std::uniform_int_distribution<int>(-4, 4)(Random));
        return Values[std::size_t(k) % Values.size()];
    }

private:
    static unsigned char Byte(double v)
    {
        if (v < 0 || v > 255)
            Usage("a reading is 0..255");
        return static_cast<unsigned char>(v);
    }

    std::string Kind;
    std::vector<unsigned char> Values;
    std::mt19937 Random;
    long Count = 0;
};

struct Pending
{
    enum Kind { Answer, Junk, Suffix, HangUp };
    Clock::time_point due;
    Clock::time_point arrived;
    std::vector<unsigned char> bytes;
    Kind kind;
    long sequence;
};

class Device
{
public:
    explicit Device(Options options)
        : O(std::move(options))
        , Readings(O.pattern)
        , Chaos(unsigned(O.chaosSeed))
        , ReturnAfterMs(O.returnAfterMs)
    {}

    int Run()
    {
        Open();
        for (;;) {
            if (Master < 0) {
                if (ReturnAfterMs < 0)
                    return 0;
                SleepFor(ReturnAfterMs);
                Open();
                continue;
            }
            pollfd fd{Master, POLLIN, 0};
            timespec wait{};
            timespec *timeout = nullptr;
            if (!Queue.empty()) {
                const auto left
                    = std::max(Clock::duration::zero(), Queue.front().due - Clock::now());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                wait = {time_t(ns / 1000000000), long(ns % 1000000000)};
                timeout = &wait;
            }
            if (::ppoll(&fd, 1, timeout, nullptr) < 0 && errno != EINTR)
                return 1;
            if (fd.revents & POLLIN)
                ReadRequests();
            SendDue();
        }
    }

private:
    void Open()
    {
        Master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0)
            Fail("cannot make a pseudo-terminal");
        const std::string path = ::ptsname(Master);
        // Holding the device end open keeps the line up between the program's
        // opens and lets us read the settings it makes.
        Slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        if (Slave < 0)
            Fail("cannot open the device end");
        termios tio{};
        ::tcgetattr(Slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(Slave, TCSANOW, &tio);
        if (!O.link.empty()) {
            ::unlink(O.link.c_str());
            if (::symlink(path.c_str(), O.link.c_str()) != 0)
                Fail("cannot link the given path");
        }
        Say("pty " + path);
    }

    void HangUp()
    {
        ::close(Slave);
        ::close(Master);
        Slave = Master = -1;
        Queue.clear();
        if (!O.link.empty())
            ::unlink(O.link.c_str()); // as a device node vanishes with its adapter
        Say("hangup");
    }

    // Bits per character and baud as the program set them.
    std::string LineSettings(double *byteSeconds) const
    {
        termios tio{};
        ::tcgetattr(Slave, &tio);
        static const std::pair<speed_t, long> speeds[] = {
            {B1200, 1200},   {B2400, 2400},   {B4800, 4800},     {B9600, 9600},    {B19200, 19200},
            {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
        long baud = 0;
        for (const auto &[speed, rate] : speeds)
            if (::cfgetospeed(&tio) == speed)
                baud = rate;
        int dataBits = 8;
        switch (tio.c_cflag & CSIZE) {
            case CS5: dataBits = 5; break;
            case CS6: dataBits = 6; break;
            case CS7: dataBits = 7; break;
            default: break;
        }
        const bool parity = tio.c_cflag & PARENB;
        const char parityLetter = !parity ? 'N' : (tio.c_cflag & PARODD) ? 'O' : 'E';
        const int stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
        if (byteSeconds)
            *byteSeconds = baud ? double(1 + dataBits + parity + stopBits) / double(baud) : 0;
        return std::to_string(baud) + "," + parityLetter + "," + std::to_string(dataBits) + ","
            + std::to_string(stopBits);
    }

    void ReadRequests()
    {
        unsigned char buffer[256];
        const ssize_t got = ::read(Master, buffer, sizeof buffer);
        if (got <= 0)
            return;
        const auto now = Clock::now();
        for (ssize_t i = 0; i < got; ++i)
            if (buffer[i] == RequestByte)
                Request(now);
    }

    void Request(Clock::time_point arrived)
    {
        ++Requests;
        double byteSeconds = 0;
        const std::string settings = LineSettings(&byteSeconds);
        if (O.log)
            Say("request " + settings + " " + std::to_string(Requests) + " "
                + std::to_string(Nanoseconds(arrived)));

        double latencyMs = O.latencyMs;
        bool silent = O.silent;
        bool zero = O.zeros;
        int extra = O.extra;
        bool hangUp = false;
        if (O.lateFromMs >= 0)
            latencyMs = std::uniform_real_distribution<double>(O.lateFromMs, O.lateToMs)(Chaos);
        if (O.chaosSeed >= 0) {
            // Mostly good answers, with every fault now and then.
            const int dice = std::uniform_int_distribution<int>(0, 99)(Chaos);
            silent = dice < 2;
            zero = dice >= 2 && dice < 4;
            extra = dice >= 4 && dice < 7 ? 3 : 0;
            hangUp = dice == 7;
            // Late answers stay within 250 ms of their request, what the
            // program promises to keep apart from the next request's answer;
            // a later one cannot be told from it on a line without framing.
            latencyMs = dice >= 8 && dice < 10
                ? std::uniform_real_distribution<double>(150, 250)(Chaos)
                : std::uniform_real_distribution<double>(0, 5)(Chaos);
            ReturnAfterMs = std::uniform_real_distribution<double>(20, 200)(Chaos);
        }
        if (O.hangupAfter >= 0 && Answers >= O.hangupAfter && !HungUpOnce) {
            // The line drops while the program waits for this answer.
            HungUpOnce = true;
            hangUp = true;
        }
        if (hangUp) {
            Schedule(
                {arrived + Milliseconds(O.hangupWaitMs), arrived, {}, Pending::HangUp, Requests});
            return;
        }
        if (silent)
            return;

        const double lineMs = O.lineTime ? 2000 * byteSeconds : 0;
        const auto due = arrived + Milliseconds(latencyMs + lineMs);
        std::vector<unsigned char> bytes{zero ? static_cast<unsigned char>(0) : Readings.Next()};
        bytes.insert(bytes.end(), std::size_t(extra), JunkByte);
        Schedule({due, arrived, std::move(bytes), Pending::Answer, Requests});
        ++AnswersMade;
        if (!O.suffix.empty() && AnswersMade >= O.suffixFirst
            && (O.suffixLast < 0 || AnswersMade <= O.suffixLast)) {
            // Right behind the answer, one byte time apart as a UART sends
            // them back to back; --suffix-delay holds them back as a USB
            // adapter's packet boundary or a slow device would.
            const double byteMs = O.lineTime ? 1000 * byteSeconds : 0;
            double at = byteMs * double(1 + extra)
                + std::uniform_real_distribution<double>(O.suffixFromMs, O.suffixToMs)(Chaos);
            for (unsigned char byte : O.suffix) {
                Schedule({due + Milliseconds(at), arrived, {byte}, Pending::Suffix, Requests});
                at += byteMs;
            }
        }
        if (O.stale > 0)
            Schedule({due + Milliseconds(O.staleAfterMs), arrived,
                      std::vector<unsigned char>(std::size_t(O.stale), JunkByte), Pending::Junk,
                      Requests});
    }

    static long long Nanoseconds(Clock::time_point t)
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    }

    static Clock::duration Milliseconds(double ms)
    {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(ms));
    }

    void Schedule(Pending p)
    {
        auto at = Queue.begin();
        while (at != Queue.end() && at->due <= p.due)
            ++at;
        Queue.insert(at, std::move(p));
    }

    void SendDue()
    {
        while (Master >= 0 && !Queue.empty() && Queue.front().due <= Clock::now()) {
            Pending p = std::move(Queue.front());
            Queue.pop_front();
            if (p.kind == Pending::HangUp) {
                HangUp();
                return;
            }
            const auto now = Clock::now(); // the answer leaves as the write begins
            if (::write(Master, p.bytes.data(), p.bytes.size()) < 0)
                continue;
            if (p.kind == Pending::Suffix) {
                if (O.log)
                    Say("suffix " + std::to_string(p.sequence) + " "
                        + std::to_string(Nanoseconds(now)));
                continue;
            }
            if (p.kind == Pending::Junk) {
                if (O.log)
                    Say("stale " + std::to_string(p.bytes.size()) + " "
                        + std::to_string(p.sequence));
                continue;
            }
            ++Answers;
            if (O.log) {
                const auto micros
                    = std::chrono::duration_cast<std::chrono::microseconds>(now - p.arrived)
                          .count();
                Say("answer " + std::to_string(p.bytes.front()) + " " + std::to_string(micros) + " "
                    + std::to_string(p.sequence) + " " + std::to_string(Nanoseconds(now)));
            }
        }
    }

    static void SleepFor(double ms)
    {
        const long ns = long(ms * 1e6);
        timespec t{time_t(ns / 1000000000), ns % 1000000000};
        while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
        }
    }

    static void Say(const std::string &line)
    {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    }

    [[noreturn]] static void Fail(const char *why)
    {
        std::fprintf(stderr, "vantrel-simdevice: %s: %s\n", why, std::strerror(errno));
        std::exit(1);
    }

    Options O;
    Pattern Readings;
    std::mt19937 Chaos;
    std::deque<Pending> Queue;
    int Master = -1;
    int Slave = -1;
    long Answers = 0;
    long AnswersMade = 0;
    long Requests = 0;
    bool HungUpOnce = false;
    double ReturnAfterMs;
};

} // namespace

int main(int argc, char **argv)
{
    ::signal(SIGPIPE, SIG_IGN);
    // Whoever started the device owns it: it goes when they go.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1)
        return 0;
    // Sub-millisecond byte times need wake-ups on time, not 50 us late, and
    // not a few milliseconds late behind a busy process: where we may, we
    // run ahead of ordinary processes. We only ever sleep or wait in ppoll().
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    const sched_param priority{1};
    ::sched_setscheduler(0, SCHED_FIFO, &priority);
    return Device(ParseOptions(argc, argv)).Run();
}
