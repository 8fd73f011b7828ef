// Windows side of RecordFile (see recordfile.h).
#include "app/recordfile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

RecordFile::~RecordFile()
{
    Close();
}

bool RecordFile::Open(const QString &path, QString &reason)
{
    Close();
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        reason = QStringLiteral("it is not a regular file");
        return false;
    }
    int fd = -1;
    const std::wstring name = path.toStdWString();
    if (::_wsopen_s(&fd, name.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _SH_DENYWR, _S_IREAD | _S_IWRITE)
        != 0) {
        reason = SystemReason(errno);
        return false;
    }
    // Opened without sharing deletion: the file cannot be removed or moved
    // while it is recorded to.
    Handle = fd;
    Path = path;
    Size = ::_lseeki64(fd, 0, SEEK_END);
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
        const int written
            = ::_write(fd, bytes.constData() + done, unsigned(bytes.size() - done));
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            if (done > 0 && ::_chsize_s(fd, Size) != 0)
                reason = SystemReason(error) + QStringLiteral("; part of a record stays at its end");
            else
                reason = SystemReason(error);
            return false;
        }
        done += written;
    }
    if (::_commit(fd) != 0) {
        reason = SystemReason(errno);
        return false;
    }
    Size += bytes.size();
    return true;
}

void RecordFile::Close()
{
    if (Handle >= 0)
        ::_close(int(Handle));
    Handle = -1;
}
