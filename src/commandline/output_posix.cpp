// POSIX side of the command line's output (see output.h).
#include "commandline/output.h"

#include "commandline/quitsignals.h"
#include "link/system.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

OutputResult WriteOut(std::FILE *to, const QByteArray &bytes, QString &reason)
{
    // Nothing is left in stdio's buffer; from here the descriptor is written.
    std::fflush(to);
    const int fd = ::fileno(to);
    qint64 done = 0;
    while (done < bytes.size()) {
        // Written only once the reader has made room, so that a full pipe
        // holds the program in poll, where a quit signal ends the wait, and
        // not in write.
        pollfd watch[2] = {{fd, POLLOUT, 0}, {int(QuitSignalHandle()), POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            reason = SystemErrorText(errno);
            return OutputResult::Failed;
        }
        if (watch[1].revents & POLLIN)
            return OutputResult::Stopped;
        if (!(watch[0].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)))
            continue;
        const ssize_t written
            = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            const int error = errno;
            reason = SystemErrorText(error);
            return error == EPIPE ? OutputResult::ReaderGone : OutputResult::Failed;
        }
        done += written;
    }
    return OutputResult::Written;
}

bool IsRegularFile(std::FILE *to)
{
    struct stat info
    {
    };
    return ::fstat(::fileno(to), &info) == 0 && S_ISREG(info.st_mode);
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
