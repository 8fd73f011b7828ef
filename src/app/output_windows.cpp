// Windows side of the command line's output (see output.h).
#include "app/output.h"

#include <io.h>
#include <sys/stat.h>

bool OutputHoldsData(std::FILE *to)
{
    struct _stat64 info
    {
    };
    return ::_fstat64(::_fileno(to), &info) == 0 && (info.st_mode & _S_IFREG) != 0
        && info.st_size > 0;
}

void FailWritesToClosedPipes()
{
    // Windows has no SIGPIPE: a write to a closed pipe fails with EPIPE.
}

void WatchOutputReader(std::FILE *, QObject *, std::function<void()>)
{
    // A closed pipe is found at the next write.
}
