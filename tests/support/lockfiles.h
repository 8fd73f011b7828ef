#pragma once

#include "link/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

// Lock files that Qt Serial Port keeps for `path`, wherever it puts them.
inline QStringList LockFilesFor(const QString &path)
{
    // Some folders are links to others (/var/lock to /run/lock): each file once.
    QStringList found;
    const QString name = LockFileName(path);
    for (const QString &folder : LockFolders()) {
        const QString file = QFileInfo(folder + QLatin1Char('/') + name).canonicalFilePath();
        if (!file.isEmpty() && !found.contains(file))
            found << file;
    }
    return found;
}

// Removes the lock files for `path` that a process no longer running left
// (a lock file's first line is its owner's process number), so that a test
// that fails before the program clears them leaves nothing behind.
inline void RemoveStaleLockFiles(const QString &path)
{
    for (const QString &lock : LockFilesFor(path)) {
        QFile file(lock);
        const qint64 owner
            = file.open(QIODevice::ReadOnly) ? file.readLine(32).trimmed().toLongLong() : 0;
        file.close();
        if (owner <= 0 || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(owner)))
            QFile::remove(lock);
    }
}
