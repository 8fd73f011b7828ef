/*
 * Writes a block of bytes to a stdio stream and flushes it. A broken pipe counts as the reader
 * leaving; any other failure carries the system's reason.
 */
#include "app/output.h"

#include <cerrno>
#include <cstring>

OutputResult WriteOut(std::FILE *to, const QByteArray &bytes, QString &reason)
{
    errno = 0;
    const auto size = std::size_t(bytes.size());
    const bool written
        = std::fwrite(bytes.constData(), 1, size, to) == size && std::fflush(to) == 0;
    if (written)
        return OutputResult::Written;
    const int error = errno;
    std::clearerr(to);
    reason = QString::fromLocal8Bit(std::strerror(error));
    return error == EPIPE ? OutputResult::ReaderGone : OutputResult::Failed;
}
