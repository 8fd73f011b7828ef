// Windows side of RecordFile (see recordfile.h).
#include "records/recordfile.h"

#include "link/system.h"

#include <QFileInfo>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace {

// Takes the lock that makes the sink writing through `fd` the only one
// writing its file, on a handle of its own (see recordfile.h): that handle,
// or none with the reason when another sink holds the lock. Windows' byte
// locks keep every other handle from the bytes they cover, so the lock is
// on a byte far past anything a file holds.
HANDLE OnlyWriter(int fd, QString &reason)
{
    const auto shared = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    HANDLE own = ::ReOpenFile(shared, GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (own == INVALID_HANDLE_VALUE)
        own = nullptr; // the shared handle carries the lock
    OVERLAPPED past{};
    past.Offset = 0xFFFFFFFE;
    past.OffsetHigh = 0x7FFFFFFF;
    if (::LockFileEx(own ? own : shared, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                     0, &past))
        return own ? own : INVALID_HANDLE_VALUE;
    const DWORD error = ::GetLastError();
    if (own)
        ::CloseHandle(own);
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
        return INVALID_HANDLE_VALUE; // a file system without locks: unlocked
    reason = QStringLiteral("another program is writing to it");
    return nullptr;
}

} // namespace

bool RecordFile::OpenHandle(const QString &path, QString &reason)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        reason = QStringLiteral("it is not a regular file");
        return false;
    }
    int fd = -1;
    const std::wstring name = path.toStdWString();
    const int error
        = ::_wsopen_s(&fd, name.c_str(), _O_RDWR | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                      _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (error != 0) {
        reason = SystemErrorText(error);
        return false;
    }
    const HANDLE lock = OnlyWriter(fd, reason);
    if (!lock) {
        ::_close(fd);
        return false;
    }
    Handle = fd;
    Lock = lock == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<qintptr>(lock);
    Path = path;
    ByName = true;
    return true;
}

bool RecordFile::AdoptHandle(qintptr handle, QString &reason)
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
        reason = SystemErrorText(errno);
        return false;
    }
    // Standard output starts in text mode, which would write each line end
    // as two bytes and leave the sink's count of what it wrote wrong.
    ::_setmode(fd, _O_BINARY);
    const HANDLE lock = OnlyWriter(fd, reason);
    if (!lock) {
        ::_close(fd);
        return false;
    }
    Handle = fd;
    Lock = lock == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<qintptr>(lock);
    Path.clear();
    return true;
}

qint64 RecordFile::WriteSome(const char *bytes, qint64 size, int &error)
{
    const int written = ::_write(int(Handle), bytes, unsigned(std::min<qint64>(size, 1 << 30)));
    error = errno;
    return written;
}

qint64 RecordFile::SizeNow() const
{
    return ::_filelengthi64(int(Handle));
}

qint64 RecordFile::WriteEnd() const
{
    return ::_telli64(int(Handle));
}

int RecordFile::ByteAt(qint64 offset) const
{
    // Appends go to the end whatever the position, so reading may move it.
    unsigned char value = 0;
    if (::_lseeki64(int(Handle), offset, SEEK_SET) != offset)
        return -1;
    const bool read = ::_read(int(Handle), &value, 1) == 1;
    ::_lseeki64(int(Handle), 0, SEEK_END);
    return read ? value : -1;
}

bool RecordFile::CutTo(qint64 size)
{
    return ::_chsize_s(int(Handle), size) == 0;
}

int RecordFile::SyncToDisk()
{
    return ::_commit(int(Handle)) == 0 ? 0 : errno;
}

QString RecordFile::WriterOf(const QString &path)
{
    const std::wstring name = path.toStdWString();
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    QString writer;
    // The byte a sink locks (see OnlyWriter): a shared lock on it is refused
    // while a sink holds it.
    OVERLAPPED past{};
    past.Offset = 0xFFFFFFFE;
    past.OffsetHigh = 0x7FFFFFFF;
    if (::GetFileType(file) == FILE_TYPE_DISK) {
        if (::LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &past))
            ::UnlockFileEx(file, 0, 1, 0, &past);
        else if (::GetLastError() == ERROR_LOCK_VIOLATION)
            writer = QStringLiteral("a program is recording to it");
    }
    ::CloseHandle(file);
    return writer;
}

bool RecordFile::StillNamed() const
{
    // Opened without sharing deletion, the file cannot be removed or moved.
    return true;
}

void RecordFile::CloseHandle()
{
    if (Lock >= 0)
        ::CloseHandle(reinterpret_cast<HANDLE>(Lock));
    ::_close(int(Handle));
}
