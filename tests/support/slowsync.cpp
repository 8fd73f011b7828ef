// Makes every sync of a file take a second, as an SD card, a USB stick or a
// network share can: preloaded into the program by the recording check.
// With VANTREL_STUCK_SYNC set, a sync of a file whose path holds it never
// returns, as on a network share that went away.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Slowly()
{
    timespec left{1, 0};
    while (::nanosleep(&left, &left) != 0) {
    }
}

bool Stuck(int fd)
{
    const char *part = std::getenv("VANTREL_STUCK_SYNC");
    if (!part || !*part)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length < 0)
        return false;
    path[length] = '\0';
    return std::strstr(path, part) != nullptr;
}

void Wait(int fd)
{
    if (Stuck(fd))
        for (;;)
            ::pause();
    Slowly();
}

} // namespace

extern "C" int fsync(int fd)
{
    Wait(fd);
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    Wait(fd);
    return int(::syscall(SYS_fdatasync, fd));
}
