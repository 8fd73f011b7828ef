#pragma once

#include "link/platform.h"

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
