#include "app/recordfile.h"

#include <cerrno>
#include <cstring>

bool RecordFile::Append(const QByteArray &bytes, QString &reason)
{
    auto because = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    if (!IsOpen()) {
        reason = because(EBADF);
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        int error = 0;
        const qint64 written = WriteSome(bytes.constData() + done, bytes.size() - done, error);
        if (written <= 0) {
            reason = because(written < 0 ? error : EIO);
            // Whole records only: the part of this one that went is taken back.
            if (done > 0 && !CutTo(Size))
                reason += QStringLiteral("; part of a record stays at its end");
            return false;
        }
        done += written;
    }
    if (const int error = SyncToDisk(); error != 0) {
        reason = because(error);
        return false;
    }
    Size += bytes.size();
    // Writes to a file that was removed or moved still succeed, into nothing
    // anyone will find: that ends the recording as a failure would.
    if (!StillWhereOpened()) {
        reason = QStringLiteral("the file was removed, moved or replaced");
        return false;
    }
    return true;
}
