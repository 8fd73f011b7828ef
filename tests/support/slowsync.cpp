// Makes every sync of a file take a second, as an SD card, a USB stick or a
// network share can: preloaded into the program by the recording check.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

void Slowly()
{
    timespec left{1, 0};
    while (::nanosleep(&left, &left) != 0) {
    }
}

} // namespace

extern "C" int fsync(int fd)
{
    Slowly();
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    Slowly();
    return int(::syscall(SYS_fdatasync, fd));
}
