#pragma once

// Where records go when they go to a file: the window's recording, and the
// command line's standard output when that is a regular file. One guarantee
// for both, that a crash, a kill, a full disk or a second program never
// leaves the file holding anything but whole records:
//
// - each record goes out in one write; one that did not go out whole is
//   taken back, only the bytes this sink wrote and never what another
//   program appended after them;
// - a file that held nothing gets the header before the first record, and
//   one whose last line has no line end (cut short by another program, or
//   edited) gets a line end first, so that the record is a line of its own;
// - one writer at a time: a sink on a file that another sink is writing (in
//   another program or this one) is refused when it opens, with the program
//   that writes it where the system can tell;
// - a file-size limit (ulimit -f) is a failed write like a full disk, not
//   the end of the program;
// - only regular files: a FIFO, a device or a folder is refused without
//   waiting on it.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class RecordFile
{
public:
    // `header` goes before the first record of a file that holds nothing;
    // with `sync`, what Append wrote is on the disk when it returns.
    // `beforeSync`, where given, runs before each sync (tests slow the disk
    // down with it).
    explicit RecordFile(QByteArray header = {}, bool sync = false,
                        std::function<void()> beforeSync = {});
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;
    ~RecordFile();

    // Opens `path` for appending, making it where there is none. False with
    // the system's reason, or ours.
    bool Open(const QString &path, QString &reason);
    // Takes `handle`, a file already open for writing (standard output sent
    // to a file), as Open takes a path; the handle itself stays open.
    bool Adopt(qintptr handle, QString &reason);

    // Appends `records`, each a whole record with its line end, in one write
    // and (syncing) one sync, with the header or a line end first where the
    // file needs one. True when all of them went. False with the reason when
    // the system refused some of it, when the sync failed, or when the file
    // has lost its name (removed, or replaced); `kept` then counts
    // the records that went whole (the first ones), and what went of the
    // next one has been taken back.
    bool Append(const QList<QByteArray> &records, QString &reason, qsizetype *kept = nullptr);
    bool Append(const QByteArray &record, QString &reason)
    {
        return Append(QList<QByteArray>{record}, reason);
    }

    // Why `path` must not be replaced: a sink, in this program or another,
    // is writing to it (its lock says so), with the program where the
    // system tells; empty when none is, or the file is not there. Never
    // waits on a FIFO or a device.
    static QString WriterOf(const QString &path);

    bool IsOpen() const { return Handle >= 0; }
    // The file's name, for messages; empty when a handle's is not known.
    QString Name() const { return Path; }
    void Close();

private:
    // The platform's side (recordfile_posix.cpp, recordfile_windows.cpp).
    // Opens or takes the handle and makes it this sink's only writer.
    bool OpenHandle(const QString &path, QString &reason);
    bool AdoptHandle(qintptr handle, QString &reason);
    // Writes some of `bytes`: how many, or -1 with `error` set.
    qint64 WriteSome(const char *bytes, qint64 size, int &error);
    // The file's size now, and where this sink's last write ended; -1 when
    // the system cannot tell.
    qint64 SizeNow() const;
    qint64 WriteEnd() const;
    // The file's byte at `offset`, or -1 when it cannot be read.
    int ByteAt(qint64 offset) const;
    // Cuts the file back to `size` bytes.
    bool CutTo(qint64 size);
    // Syncs what was written to the disk: 0, or the error.
    int SyncToDisk();
    // Whether the file still has a name: one removed, or another renamed
    // over it, has none, and what is written to it goes nowhere anyone
    // will look. One only moved (a rotation) still has one.
    bool StillNamed() const;
    void CloseHandle();

    QByteArray Header;
    bool Sync;
    std::function<void()> BeforeSync;
    qintptr Handle = -1;
    // A handle of this sink's own on the same file, which holds the lock
    // that keeps other writers out: the lock ends with this program, not
    // with whoever else has the file open (a shell holding standard output),
    // and two programs handed one open file still exclude each other. -1
    // where Handle holds the lock itself.
    qintptr Lock = -1;
    QString Path;
    bool ByName = false;  // opened by its path, rather than taken as a handle
    bool Started = false; // a record went out: the file needs nothing before the next
};
