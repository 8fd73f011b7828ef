// POSIX side of CloseOnQuitSignals (see quitsignals.h).
#include "commandline/quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int WakeUp[2] = {-1, -1}; // the handler writes to [0], the event loop reads [1]

extern "C" void OnQuitSignal(int)
{
    // The interrupted code may be about to read errno. The socket does not
    // block: with its buffer full of earlier signals, this one is not needed.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(WakeUp[0], &byte, 1);
    errno = saved;
}

} // namespace

qintptr QuitSignalHandle()
{
    return WakeUp[1];
}

void CloseOnQuitSignals(std::function<void()> quit)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, WakeUp) != 0)
        return;
    auto *notifier
        = new QSocketNotifier(WakeUp[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        char drained[16];
        [[maybe_unused]] const ssize_t got = ::read(WakeUp[1], drained, sizeof drained);
        quit();
    });
    struct sigaction action
    {
    };
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
