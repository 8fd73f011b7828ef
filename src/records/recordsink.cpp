#include "records/recordsink.h"

#include <cerrno>
#include <cstring>

namespace {

QString Because(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

RecordSink::RecordSink(QByteArray header, bool syncEachRecord)
    : Header(std::move(header))
    , SyncEachRecord(syncEachRecord)
{}

RecordSink::~RecordSink()
{
    Close();
}

bool RecordSink::Open(const QString &path, QString &reason)
{
    Close();
    Started = false;
    return OpenHandle(path, reason);
}

bool RecordSink::Adopt(qintptr handle, QString &reason)
{
    Close();
    Started = false;
    return AdoptHandle(handle, reason);
}

void RecordSink::Close()
{
    if (IsOpen())
        CloseHandle();
    Handle = -1;
    ByName = false;
}

bool RecordSink::Append(const QByteArray &record, QString &reason)
{
    if (!IsOpen()) {
        reason = Because(EBADF);
        return false;
    }
    QByteArray bytes;
    if (!Started) {
        const qint64 size = SizeNow();
        if (size == 0)
            bytes = Header;
        else if (const int last = size > 0 ? ByteAt(size - 1) : -1; last >= 0 && last != '\n')
            bytes = QByteArrayLiteral("\n");
    }
    bytes += record;
    qint64 done = 0;
    while (done < bytes.size()) {
        int error = 0;
        const qint64 written = WriteSome(bytes.constData() + done, bytes.size() - done, error);
        if (written <= 0) {
            reason = Because(written < 0 ? error : EIO);
            // Whole records only: what went of this one is taken back, when
            // it is still the end of the file. Should another program have
            // appended since, cutting would take its records too.
            const qint64 end = WriteEnd();
            if (done > 0 && !(end >= done && SizeNow() == end && CutTo(end - done)))
                reason += QStringLiteral("; part of a record stays at its end");
            return false;
        }
        done += written;
    }
    Started = true;
    if (SyncEachRecord)
        if (const int error = SyncToDisk(); error != 0) {
            reason = Because(error);
            return false;
        }
    // Writes to a file that was removed or moved still succeed, into nothing
    // anyone will find: that ends the writing as a failure would.
    if (!StillWhereOpened()) {
        reason = QStringLiteral("the file was removed, moved or replaced");
        return false;
    }
    return true;
}
