#pragma once

#include <QDir>
#include <QStringList>

// Lock files that name `path`, wherever Qt Serial Port puts them.
inline QStringList LockFilesFor(const QString &path)
{
    QString key = path;
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    QStringList found;
    for (const char *folder : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"})
        for (const QString &name : QDir(QLatin1String(folder)).entryList({"LCK..*"}, QDir::Files))
            if (name.contains(key))
                found << QLatin1String(folder) + QLatin1Char('/') + name;
    return found;
}
