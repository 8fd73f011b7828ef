#pragma once

#include "link/platform.h"

#include <QDir>
#include <QStringList>

// Lock files that name `path`, wherever Qt Serial Port puts them.
inline QStringList LockFilesFor(const QString &path)
{
    QString key = path;
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    QStringList found;
    for (const QString &folder : LockFolders())
        for (const QString &name : QDir(folder).entryList({"LCK..*"}, QDir::Files))
            if (name.contains(key))
                found << folder + QLatin1Char('/') + name;
    return found;
}
