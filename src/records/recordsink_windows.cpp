// Windows side of RecordSink (see recordsink.h).
#include "records/recordsink.h"

#include <QFileInfo>

#include <algorithm>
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

bool RecordSink::OpenHandle(const QString &path, QString &reason)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        reason = QStringLiteral("it is not a regular file");
        return false;
    }
    int fd = -1;
    const std::wstring name = path.toStdWString();
    // Shared for reading only: a second writer, in this program or another,
    // is refused by the system when it opens the file.
    const int error
        = ::_wsopen_s(&fd, name.c_str(), _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                      _SH_DENYWR, _S_IREAD | _S_IWRITE);
    if (error != 0) {
        reason = error == EACCES && info.exists()
            ? QStringLiteral("another program is writing to it, or it may not be written")
            : SystemReason(error);
        return false;
    }
    Handle = fd;
    Path = path;
    ByName = true;
    return true;
}

bool RecordSink::AdoptHandle(qintptr handle, QString &reason)
{
    struct _stat64 info
    {
    };
    if (::_fstat64(int(handle), &info) != 0 || (info.st_mode & _S_IFREG) == 0) {
        reason = QStringLiteral("it is not a regular file");
        return false;
    }
    const int fd = ::_dup(int(handle));
    if (fd < 0) {
        reason = SystemReason(errno);
        return false;
    }
    Handle = fd;
    Path.clear();
    return true;
}

qint64 RecordSink::WriteSome(const char *bytes, qint64 size, int &error)
{
    const int written = ::_write(int(Handle), bytes, unsigned(std::min<qint64>(size, 1 << 30)));
    error = errno;
    return written;
}

qint64 RecordSink::SizeNow() const
{
    return ::_filelengthi64(int(Handle));
}

qint64 RecordSink::WriteEnd() const
{
    return ::_telli64(int(Handle));
}

int RecordSink::ByteAt(qint64 offset) const
{
    // Appends go to the end whatever the position, so reading may move it.
    unsigned char byte = 0;
    if (::_lseeki64(int(Handle), offset, SEEK_SET) != offset)
        return -1;
    const bool read = ::_read(int(Handle), &byte, 1) == 1;
    ::_lseeki64(int(Handle), 0, SEEK_END);
    return read ? byte : -1;
}

bool RecordSink::CutTo(qint64 size)
{
    return ::_chsize_s(int(Handle), size) == 0;
}

int RecordSink::SyncToDisk()
{
    return ::_commit(int(Handle)) == 0 ? 0 : errno;
}

bool RecordSink::StillWhereOpened() const
{
    // Opened without sharing deletion, the file cannot be removed or moved.
    return true;
}

void RecordSink::CloseHandle()
{
    ::_close(int(Handle));
}
