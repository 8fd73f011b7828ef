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
    // The platform's side (recordfile_posix.cpp, recordfile_windows.cpp).
    // Writes some of `bytes`: how many, or -1 with `error` set.
    qint64 WriteSome(const char *bytes, qint64 size, int &error);
    // Cuts the file back to `size` bytes.
    bool CutTo(qint64 size);
    // Syncs what was written to the disk: 0, or the error.
    int SyncToDisk();
    // Whether the file is still found where it was opened.
    bool StillWhereOpened() const;

    qintptr Handle = -1;
    QString Path;
    qint64 Size = 0;
    bool StartedEmpty = true;
};
