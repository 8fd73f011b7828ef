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
const QString NoLongerThere = QStringLiteral("the file was removed, moved or replaced");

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

bool RecordFile::Append(const QByteArray &bytes, QString &reason)
{
    const int fd = int(Handle);
    if (fd < 0) {
        reason = SystemReason(EBADF);
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            // Whole records only: the part of this one that went is taken back.
            if (done > 0 && ::ftruncate(fd, Size) != 0)
                reason = SystemReason(error) + QStringLiteral("; part of a record stays at its end");
            else
                reason = SystemReason(error);
            return false;
        }
        done += written;
    }
    if (::fsync(fd) != 0) {
        reason = SystemReason(errno);
        return false;
    }
    Size += bytes.size();
    // Writes to a file that was removed or replaced still succeed, into
    // nothing anyone will find: that ends the recording as a failure would.
    struct stat open
    {
    }, named{};
    if (::fstat(fd, &open) != 0 || ::stat(QFile::encodeName(Path).constData(), &named) != 0
        || open.st_dev != named.st_dev || open.st_ino != named.st_ino) {
        reason = NoLongerThere;
        return false;
    }
    return true;
}

void RecordFile::Close()
{
    if (Handle >= 0)
        ::close(int(Handle));
    Handle = -1;
}
