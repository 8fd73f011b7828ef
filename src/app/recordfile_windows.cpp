// Windows side of RecordFile (see recordfile.h).
#include "app/recordfile.h"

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
    Handle = fd;
    Path = path;
    Size = ::_lseeki64(fd, 0, SEEK_END);
    StartedEmpty = Size == 0;
    return true;
}

qint64 RecordFile::WriteSome(const char *bytes, qint64 size, int &error)
{
    const int written = ::_write(int(Handle), bytes, unsigned(std::min<qint64>(size, 1 << 30)));
    error = errno;
    return written;
}

bool RecordFile::CutTo(qint64 size)
{
    return ::_chsize_s(int(Handle), size) == 0;
}

int RecordFile::SyncToDisk()
{
    return ::_commit(int(Handle)) == 0 ? 0 : errno;
}

bool RecordFile::StillWhereOpened() const
{
    // Opened without sharing deletion, the file cannot be removed or moved.
    return true;
}

void RecordFile::Close()
{
    if (Handle >= 0)
        ::_close(int(Handle));
    Handle = -1;
}
