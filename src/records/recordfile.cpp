#include "records/recordfile.h"

#include "link/system.h"
#include "records/records.h"

#include <algorithm>
#include <cerrno>

RecordFile::RecordFile(QByteArray header, bool sync, std::function<void()> beforeSync)
    : Header(std::move(header))
    , Sync(sync)
    , BeforeSync(std::move(beforeSync))
{}

RecordFile::~RecordFile()
{
    Close();
}

bool RecordFile::Open(const QString &path, QString &reason)
{
    Close();
    Started = false;
    return OpenHandle(path, reason);
}

bool RecordFile::Adopt(qintptr handle, QString &reason)
{
    Close();
    Started = false;
    return AdoptHandle(handle, reason);
}

void RecordFile::Close()
{
    if (IsOpen())
        CloseHandle();
    Handle = -1;
    Lock = -1;
    ByName = false;
}

bool RecordFile::Append(const QList<QByteArray> &records, QString &reason, qsizetype *kept)
{
    if (kept)
        *kept = 0;
    if (!IsOpen()) {
        reason = SystemErrorText(EBADF);
        return false;
    }
    QByteArray bytes;
    if (!Started) {
        const qint64 size = SizeNow();
        bytes = RecordLead(Header, size, size > 0 ? ByteAt(size - 1) : -1);
    }
    // Where each record ends in `bytes`; the lead goes with the first.
    QList<qint64> ends;
    ends.reserve(records.size());
    for (const QByteArray &record : records) {
        bytes += record;
        ends << bytes.size();
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        int error = 0;
        const qint64 written = WriteSome(bytes.constData() + done, bytes.size() - done, error);
        if (written <= 0) {
            reason = SystemErrorText(written < 0 ? error : EIO);
            // Whole records only: what went of the next one is taken back,
            // when it is still the end of the file. Should another program
            // have appended since, cutting would take its records too.
            const qsizetype whole
                = std::upper_bound(ends.cbegin(), ends.cend(), done) - ends.cbegin();
            const qint64 part = done - (whole > 0 ? ends[whole - 1] : 0);
            const qint64 end = WriteEnd();
            if (part > 0 && !(end >= part && SizeNow() == end && CutTo(end - part)))
                reason += QStringLiteral("; part of a record stays at its end");
            Started = Started || whole > 0;
            if (kept)
                *kept = whole;
            return false;
        }
        done += written;
    }
    Started = true;
    if (kept)
        *kept = records.size();
    if (Sync) {
        if (BeforeSync)
            BeforeSync();
        if (const int error = SyncToDisk(); error != 0) {
            reason = SystemErrorText(error);
            return false;
        }
    }
    // Writes to a file that was removed or replaced still succeed, into
    // nothing anyone will find: that ends the writing as a failure would.
    if (!StillNamed()) {
        reason = QStringLiteral("the file was removed or another took its name, so the "
                                "records went nowhere anyone will find");
        return false;
    }
    return true;
}
