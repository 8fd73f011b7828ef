// POSIX side of RecordFile (see recordfile.h).
#include "records/recordfile.h"

#include "link/system.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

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

// The program that holds the write lock on the file `info` describes, as
// "pid 1234 (vantrel)", where the system tells (Linux lists its locks in
// /proc/locks); empty where it does not.
QString LockHolder(const struct stat &info)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    const QByteArray file = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(qulonglong(info.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; "->" marks a waiter.
    // The system reports no size for it: read up to a bound.
    for (const QByteArray &line : locks.read(1 << 20).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] != "FLOCK" || fields[4] == "->" || fields[5] != file)
            continue;
        return ProcessDescription(fields[4].toLongLong());
    }
    return {};
}

// Takes the lock that makes `fd`'s sink the only one writing its file: false
// with the reason when another holds it. The lock belongs to the open file
// `fd` and goes with it; a file system without such locks is written
// unlocked.
bool OnlyWriter(int fd, QString &reason)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return true;
    struct stat info
    {
    };
    const QString holder = ::fstat(fd, &info) == 0 ? LockHolder(info) : QString();
    reason = holder.isEmpty() ? QStringLiteral("another program is writing to it")
                              : QStringLiteral("another program is writing to it: %1").arg(holder);
    return false;
}

// A file-size limit (ulimit -f, systemd's LimitFSIZE) would end the program
// with SIGXFSZ in the middle of a record; ignored, the write that passes it
// fails with EFBIG, which the sink handles as it handles a full disk.
void FailWritesPastTheSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

// The same file opened anew, not blocking on anything that took its place:
// for reading where it may be, else for appending.
int OpenAgain(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::open(name.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

} // namespace

bool RecordFile::OpenHandle(const QString &path, QString &reason)
{
    FailWritesPastTheSizeLimit();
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
    // not wait for a reader. Open for reading too where it may be, to see how
    // the file ends.
    constexpr int flags = O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(name.constData(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(name.constData(), O_WRONLY | flags, 0666);
    if (fd < 0) {
        reason = SystemErrorText(errno);
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = NotARegularFile;
        ::close(fd);
        return false;
    }
    if (!OnlyWriter(fd, reason)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!existed)
        SyncFolderOf(path);
    Handle = fd;
    Path = path;
    ByName = true;
    return true;
}

bool RecordFile::AdoptHandle(qintptr handle, QString &reason)
{
    FailWritesPastTheSizeLimit();
    struct stat info
    {
    };
    if (::fstat(int(handle), &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = NotARegularFile;
        return false;
    }
    // A descriptor of its own on the same open file: closing it leaves the
    // caller's alone.
    const int fd = ::fcntl(int(handle), F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        reason = SystemErrorText(errno);
        return false;
    }
    // Its name where the system tells, for messages only.
    const QString self = QStringLiteral("/proc/self/fd/%1").arg(fd);
    Path = QFileInfo(self).symLinkTarget();
    // The open file is shared with whoever handed it (the shell, and every
    // program it started on it): the lock goes on an open of this sink's
    // own, which only this program holds. Where the file cannot be opened
    // again, the shared one carries it.
    struct stat again
    {
    };
    int lock = OpenAgain(self);
    if (lock >= 0
        && (::fstat(lock, &again) != 0 || again.st_dev != info.st_dev
            || again.st_ino != info.st_ino)) {
        ::close(lock);
        lock = -1;
    }
    if (!OnlyWriter(lock >= 0 ? lock : fd, reason)) {
        if (lock >= 0)
            ::close(lock);
        ::close(fd);
        return false;
    }
    Handle = fd;
    Lock = lock;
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

qint64 RecordFile::SizeNow() const
{
    struct stat info
    {
    };
    return ::fstat(int(Handle), &info) == 0 ? qint64(info.st_size) : -1;
}

qint64 RecordFile::WriteEnd() const
{
    return qint64(::lseek(int(Handle), 0, SEEK_CUR));
}

int RecordFile::ByteAt(qint64 offset) const
{
    // Standard output sent with >> is open for writing only: the lock's own
    // open may read where it does not.
    unsigned char byte = 0;
    for (const qintptr fd : {Handle, Lock})
        if (fd >= 0 && ::pread(int(fd), &byte, 1, off_t(offset)) == 1)
            return byte;
    return -1;
}

bool RecordFile::CutTo(qint64 size)
{
    return ::ftruncate(int(Handle), off_t(size)) == 0;
}

int RecordFile::SyncToDisk()
{
    return ::fsync(int(Handle)) == 0 ? 0 : errno;
}

QString RecordFile::WriterOf(const QString &path)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info
    {
    };
    QString writer;
    // A shared lock is refused while a sink holds its own; taken, it goes
    // with the descriptor.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0
        && errno == EWOULDBLOCK) {
        const QString holder = LockHolder(info);
        writer = holder.isEmpty() ? QStringLiteral("a program is recording to it")
                                  : QStringLiteral("a program is recording to it: %1").arg(holder);
    }
    ::close(fd);
    return writer;
}

bool RecordFile::StillNamed() const
{
    struct stat open
    {
    };
    return ::fstat(int(Handle), &open) != 0 || open.st_nlink > 0;
}

void RecordFile::CloseHandle()
{
    if (Lock >= 0)
        ::close(int(Lock));
    ::close(int(Handle));
}
