#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Where COM4 and COM3 lead: the ports files, read once per open attempt into
// a PortsConfig that is handed to whoever needs it.
//
// A ports file holds lines "COMn=DEVICE". Space around the name and the
// device does not count; a "#" at the start of a line, or after a space,
// begins a comment that runs to the line's end (so "COM4=/dev/ttyS0  # my
// adapter" leads COM4 to /dev/ttyS0). A UTF-8 byte order mark and CR LF line
// ends are taken. When a file names a port twice, its last line counts, and
// the earlier ones are named as problems. Anything else is named as a
// problem; the rest of the file still counts. The program only reads them.

// The most a ports file may hold: far more than any real one needs.
inline constexpr qint64 PortsFileLimit = 1024 * 1024;

// A line of a ports file, or the whole file, that the program cannot use.
// `text` is the line as the file has it: untrusted, to be quoted with care.
struct PortsFileProblem
{
    enum class Kind {
        NotUnderstood, // the line is not of the form COMn=DEVICE
        NotText,       // the line is not valid UTF-8, or holds control characters
        GivenTwice,    // the port is given again on a later line, `other`, which counts
        NotRegular,    // the path holds something other than a file: `reason`
        Unreadable,    // the file could not be read: `reason`, the system's
        TooLarge,      // larger than PortsFileLimit; not read
    };
    Kind kind = Kind::NotUnderstood;
    QString file;
    int line = 0; // from 1; 0 for the whole file
    QByteArray text;
    int other = 0;
    QString reason;
};

// One port that a file leads somewhere.
struct PortsFileEntry
{
    QString port;   // "COM4"
    QString device; // "/dev/ttyUSB0"
    int line = 0;
};

struct PortsFile
{
    QString path;
    bool present = false;          // something is there, even when it could not be used
    QList<PortsFileEntry> entries; // one per port: the line that counts
    QList<PortsFileProblem> problems;
};

// The ports files as read at one moment, the user's first.
struct PortsConfig
{
    QList<PortsFile> files;
};

// What `bytes`, the contents of the ports file at `path`, say. Does nothing
// else: no file is read, nothing else is looked at.
PortsFile ParsePortsFile(const QString &path, const QByteArray &bytes);

// The ports files' paths, the user's first ($XDG_CONFIG_HOME/vantrel/ports.conf,
// by default ~/.config/vantrel/ports.conf), then the system's
// (/etc/vantrel/ports.conf). None on Windows.
QStringList PortsFiles();

// Reads the ports files: only regular files, at most PortsFileLimit bytes
// each; a FIFO or a device in their place is named, never waited on.
PortsConfig ReadPortsFiles();

// Every problem of every ports file, the user's file first.
QList<PortsFileProblem> PortsFileProblems(const PortsConfig &config);

// The operating-system device behind a port name such as "COM4", the first
// that names one of:
// - the environment variable VANTREL_COM4;
// - on Windows, the name itself;
// - the line for COM4 of the user's ports file, then of the system's;
// - /dev/ttyS3 (the port's number less one).
QString DeviceForPort(const QString &portName, const PortsConfig &config);
