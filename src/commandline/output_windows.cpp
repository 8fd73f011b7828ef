// Windows side of the command line's output (see output.h).
#include "commandline/output.h"

#include "link/system.h"

#include <cerrno>
#include <io.h>
#include <sys/stat.h>

OutputResult WriteOut(std::FILE *to, const QByteArray &bytes, QString &reason)
{
    errno = 0;
    const auto size = std::size_t(bytes.size());
    const bool written
        = std::fwrite(bytes.constData(), 1, size, to) == size && std::fflush(to) == 0;
    if (written)
        return OutputResult::Written;
    const int error = errno;
    std::clearerr(to);
    reason = SystemErrorText(error);
    return error == EPIPE ? OutputResult::ReaderGone : OutputResult::Failed;
}

bool IsRegularFile(std::FILE *to)
{
    struct _stat64 info
    {
    };
    return ::_fstat64(::_fileno(to), &info) == 0 && (info.st_mode & _S_IFREG) != 0;
}

void FailWritesToClosedPipes()
{
    // Windows has no SIGPIPE: a write to a closed pipe fails with EPIPE.
}

void WatchOutputReader(std::FILE *, QObject *, std::function<void()>)
{
    // A closed pipe is found at the next write.
}
