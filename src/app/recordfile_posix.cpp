// POSIX side of RecordFile (see recordfile.h).
#include "app/recordfile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString NotARegularFile = QStringLiteral("it is not a regular file");

// A file just made is only sure to be found after a crash once its folder is
// synced too.
void SyncFolderOf(const QString &path)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

RecordFile::~RecordFile()
{
    Close();
}

bool RecordFile::Open(const QString &path, QString &reason)
{
    Close();
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    const bool existed = ::stat(name.constData(), &info) == 0;
    if (existed && !S_ISREG(info.st_mode)) {
        reason = NotARegularFile;
        return false;
    }
    // Not blocking: should a FIFO have taken the name since, the open does
    // not wait for a reader.
    const int fd = ::open(name.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = SystemReason(errno);
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = NotARegularFile;
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!existed)
        SyncFolderOf(path);
    Handle = fd;
    Path = path;
    Size = qint64(info.st_size);
    StartedEmpty = Size == 0;
    return true;
}

qint64 RecordFile::WriteSome(const char *bytes, qint64 size, int &error)
{
    ssize_t written;
    do
        written = ::write(int(Handle), bytes, std::size_t(size));
    while (written < 0 && errno == EINTR);
    error = errno;
    return qint64(written);
}

bool RecordFile::CutTo(qint64 size)
{
    return ::ftruncate(int(Handle), off_t(size)) == 0;
}

int RecordFile::SyncToDisk()
{
    return ::fsync(int(Handle)) == 0 ? 0 : errno;
}

bool RecordFile::StillWhereOpened() const
{
    struct stat open
    {
    }, named{};
    return ::fstat(int(Handle), &open) == 0
        && ::stat(QFile::encodeName(Path).constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

void RecordFile::Close()
{
    if (Handle >= 0)
        ::close(int(Handle));
    Handle = -1;
}
