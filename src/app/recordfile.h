#pragma once

// A file that runs are recorded to, made to survive a crash, a kill or a
// power cut with whole records only: opened for appending (made if absent),
// each record written whole or not at all and synced to disk before the
// call returns.

#include <QByteArray>
#include <QString>

class RecordFile
{
public:
    RecordFile() = default;
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;
    ~RecordFile();

    // Opens `path` for appending, making it where there is none. Only a
    // regular file is used (a FIFO, a device or a folder is refused, without
    // waiting on it); false with the system's reason, or ours.
    bool Open(const QString &path, QString &reason);

    // Whether the file held nothing when it was opened (then the records
    // need their header first).
    bool WasEmpty() const { return StartedEmpty; }

    // Appends `bytes` and syncs them to disk. When the system refuses any
    // of them, the part that was written is taken back, so that the file
    // ends with the record before; false with the system's reason. False
    // too when the file is no longer where it was opened (removed, moved).
    bool Append(const QByteArray &bytes, QString &reason);

    bool IsOpen() const { return Handle >= 0; }
    void Close();

private:
    qintptr Handle = -1;
    QString Path;
    qint64 Size = 0;
    bool StartedEmpty = true;
};
