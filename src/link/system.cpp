#include "link/system.h"

#include <QFile>

#include <system_error>

QString SystemErrorText(int error)
{
    // Unlike strerror, which may share one buffer between threads.
    return QString::fromStdString(std::generic_category().message(error));
}

SettingsFile ReadSettingsFile(const QString &path, qint64 limit)
{
    SettingsFile file;
    QFile handle;
    file.state = OpenRegularFile(path, handle, file.reason);
    if (file.state != SettingsFile::State::Read)
        return file;
    // Read to one byte past the limit: a file that grew while being read is
    // too large as well.
    file.bytes = handle.size() > limit ? QByteArray() : handle.read(limit + 1);
    if (handle.error() != QFileDevice::NoError) {
        file.state = SettingsFile::State::Unreadable;
        file.reason = handle.errorString();
        file.bytes.clear();
    } else if (handle.size() > limit || file.bytes.size() > limit) {
        file.state = SettingsFile::State::TooLarge;
        file.bytes.clear();
    }
    return file;
}
