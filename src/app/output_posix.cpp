// POSIX side of the command line's output (see output.h).
#include "app/output.h"

#include <QSocketNotifier>

#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

bool OutputHoldsData(std::FILE *to)
{
    struct stat info
    {
    };
    return ::fstat(::fileno(to), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

void FailWritesToClosedPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void WatchOutputReader(std::FILE *to, QObject *owner, std::function<void()> gone)
{
    const int fd = ::fileno(to);
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return;
    // The write end of a pipe never has input: it is "readable" only with an
    // error, once the reader has closed its end.
    auto *notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, fd, gone = std::move(gone)] {
                         pollfd look{fd, 0, 0};
                         if (::poll(&look, 1, 0) == 1 && (look.revents & (POLLERR | POLLHUP))) {
                             notifier->setEnabled(false);
                             gone();
                         }
                     });
}
