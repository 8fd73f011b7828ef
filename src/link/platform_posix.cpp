// POSIX side of the serial layer (see platform.h).
#include "link/platform.h"

#include "link/system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#endif

namespace {

// The termios speed for a baud rate, or B0 for a rate termios has no name for
// (Qt then sets it through a driver-specific call, which it checks itself).
speed_t SpeedFor(qint32 baud)
{
    switch (baud) {
        case 50: return B50;
        case 75: return B75;
        case 110: return B110;
        case 134: return B134;
        case 150: return B150;
        case 200: return B200;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 1800: return B1800;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        default: return B0;
    }
}

tcflag_t SizeFor(QSerialPort::DataBits bits)
{
    switch (bits) {
        case QSerialPort::Data5: return CS5;
        case QSerialPort::Data6: return CS6;
        case QSerialPort::Data7: return CS7;
        default: return CS8;
    }
}

bool ParityTook(const termios &tio, QSerialPort::Parity wanted)
{
    const bool parityOn = (tio.c_cflag & PARENB) != 0;
    if (parityOn != (wanted != QSerialPort::NoParity))
        return false;
    if (!parityOn)
        return true;
    const bool odd = (tio.c_cflag & PARODD) != 0;
#ifdef CMSPAR
    const bool sticky = (tio.c_cflag & CMSPAR) != 0;
#else
    const bool sticky = wanted == QSerialPort::MarkParity || wanted == QSerialPort::SpaceParity;
#endif
    switch (wanted) {
        case QSerialPort::EvenParity: return !odd && !sticky;
        case QSerialPort::OddParity: return odd && !sticky;
        case QSerialPort::MarkParity: return odd && sticky;
        case QSerialPort::SpaceParity: return !odd && sticky;
        default: return false;
    }
}

// The process that holds `device`: the one its lock file names, else one of
// this user's processes that has it open. "pid 1234 (minicom)", or empty.
QString HolderOf(const QString &device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QString key = LockFileName(device);
    qint64 pid = 0;
    for (const QString &folder : LockFolders()) {
        QFile lock(folder + QLatin1Char('/') + key);
        if (lock.open(QIODevice::ReadOnly)) {
            pid = lock.readLine().trimmed().toLongLong();
            break;
        }
    }
    // A lock left by a program that died names nobody.
    if (pid > 0 && ProcessDescription(pid).isEmpty())
        pid = 0;
    if (pid <= 0) {
        const QDir proc(QStringLiteral("/proc"));
        for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const qint64 candidate = entry.toLongLong();
            if (candidate <= 0 || candidate == ::getpid())
                continue;
            const QDir fds(proc.filePath(entry + QLatin1String("/fd")));
            for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
                if (QFileInfo(fds.filePath(fd)).symLinkTarget() == canonical)
                    pid = candidate;
            if (pid > 0)
                break;
        }
    }
    return pid > 0 ? ProcessDescription(pid) : QString();
}

} // namespace

QString ProcessDescription(qint64 pid)
{
    if (pid <= 0 || !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QString name = comm.open(QIODevice::ReadOnly)
        ? QString::fromLocal8Bit(comm.read(64).trimmed())
        : QString();
    return name.isEmpty() ? QStringLiteral("pid %1").arg(pid)
                          : QStringLiteral("pid %1 (%2)").arg(pid).arg(name);
}

QString SettingNotTaken(QSerialPort &port, const LineSettings &wanted)
{
    termios tio{};
    if (::tcgetattr(port.handle(), &tio) != 0)
        return QStringLiteral("line settings");
    const speed_t speed = SpeedFor(wanted.baud);
    if (speed != B0 && (::cfgetospeed(&tio) != speed || ::cfgetispeed(&tio) != speed))
        return QStringLiteral("baud rate %1").arg(wanted.baud);
    if ((tio.c_cflag & CSIZE) != SizeFor(wanted.dataBits))
        return QStringLiteral("%1 data bits").arg(int(wanted.dataBits));
    if (((tio.c_cflag & CSTOPB) != 0) != (wanted.stopBits == QSerialPort::TwoStop))
        return QStringLiteral("%1 stop bits").arg(wanted.stopBits == QSerialPort::TwoStop ? 2 : 1);
    if (!ParityTook(tio, wanted.parity))
        return QStringLiteral("parity");
    return {};
}

void RequestLowLatency(QSerialPort &port)
{
#ifdef Q_OS_LINUX
    // USB adapters (FTDI and the like) hold a lone received byte until their
    // latency timer runs out, 16 ms by default, which would add that to every
    // exchange; with this flag their driver hands it over within 1 ms. Any
    // user who may open the port may set it; other devices refuse, harmlessly.
    serial_struct serial{};
    if (::ioctl(port.handle(), TIOCGSERIAL, &serial) != 0)
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(port.handle(), TIOCSSERIAL, &serial);
#else
    Q_UNUSED(port);
#endif
}

InputWait WaitForInput(QSerialPort &port, std::chrono::nanoseconds wait)
{
    if (port.bytesAvailable() > 0)
        return InputWait::Arrived;
    if (wait >= std::chrono::milliseconds(5)) {
        // A long wait (for an answer) in Qt's own, whole milliseconds, which
        // takes the bytes in as it ends; the caller waits out what is left.
        port.clearError();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() - 1;
        if (port.waitForReadyRead(int(ms)))
            return port.bytesAvailable() > 0 ? InputWait::Arrived : InputWait::Gone;
        const QSerialPort::SerialPortError error = port.error();
        return error == QSerialPort::TimeoutError || error == QSerialPort::NoError
            ? InputWait::TimedOut
            : InputWait::Gone;
    }
    // Qt waits in whole milliseconds; an answer's end is a fraction of one.
    const auto ns = std::max<std::int64_t>(0, wait.count());
    timespec timeout{time_t(ns / 1000000000), long(ns % 1000000000)};
    pollfd fd{port.handle(), POLLIN, 0};
    int ready = 0;
    do
        ready = ::ppoll(&fd, 1, &timeout, nullptr);
    while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return InputWait::TimedOut;
    if (ready < 0 || (fd.revents & (POLLERR | POLLNVAL)) != 0)
        return InputWait::Gone;
    // Readable: let Qt take the bytes in. Readable with nothing to read is a
    // hang-up.
    port.clearError();
    port.waitForReadyRead(0);
    return port.bytesAvailable() > 0 ? InputWait::Arrived : InputWait::Gone;
}

bool DeviceMayBePresent(const QString &device)
{
    return QFileInfo::exists(SystemLocationOf(device));
}

QString SystemLocationOf(const QString &device)
{
    if (device.startsWith(QLatin1Char('/')) || device.startsWith(QLatin1String("./"))
        || device.startsWith(QLatin1String("../")))
        return device;
    return QLatin1String("/dev/") + device;
}

QString LockFileName(const QString &device)
{
    // Qt names the lock after the port name, which is the device's path
    // without its leading "/dev/".
    QString name = SystemLocationOf(device);
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QLatin1String("LCK..") + name;
}

OpenProblem ExplainOpenFailure(const QString &named, QSerialPort::SerialPortError error,
                               const QString &systemMessage)
{
    const QString device = SystemLocationOf(named);
    const QByteArray path = QFile::encodeName(device);
    struct stat link
    {
    };
    if (::lstat(path.constData(), &link) != 0)
        return {LinkProblem::NoDevice, {}};
    struct stat target
    {
    };
    if (::stat(path.constData(), &target) != 0)
        return {LinkProblem::DanglingLink, QFileInfo(device).symLinkTarget()};
    // Qt marks a port in use with a lock file named after the device's path:
    // a path too long for a file name cannot be locked, and Qt reports that
    // as it reports a port in use.
    if (const qsizetype name = QFile::encodeName(LockFileName(device)).size(); name > NAME_MAX)
        return {LinkProblem::Other,
                QStringLiteral("its path is too long for the lock file that marks a port in use "
                               "(%1 bytes, at most %2); point the port at a shorter path, "
                               "such as a short symbolic link")
                    .arg(name)
                    .arg(NAME_MAX)};
    const QString holder = HolderOf(device);
    if (!holder.isEmpty())
        return {LinkProblem::Busy, holder};
    if (::access(path.constData(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
        // Joining the device's group helps only when that group may read and
        // write it; joining root's group is never the advice.
        constexpr mode_t GroupReadWrite = S_IRGRP | S_IWGRP;
        if (target.st_gid != 0 && (target.st_mode & GroupReadWrite) == GroupReadWrite) {
            const group *owners = ::getgrgid(target.st_gid);
            return {LinkProblem::PermissionDenied,
                    owners ? QString::fromLocal8Bit(owners->gr_name)
                           : QString::number(target.st_gid)};
        }
        const passwd *owner = ::getpwuid(target.st_uid);
        return {LinkProblem::OwnerOnly,
                owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(target.st_uid)};
    }
    if (error == QSerialPort::PermissionError)
        return {LinkProblem::Busy, {}};
    return {LinkProblem::Other, systemMessage};
}

QString StableNameOf(const QString &device)
{
    const QString canonical = QFileInfo(SystemLocationOf(device)).canonicalFilePath();
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo &link :
         byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (!canonical.isEmpty() && link.canonicalFilePath() == canonical)
            return link.absoluteFilePath();
    return {};
}

QStringList LockFolders()
{
    QStringList folders = QStringLiteral(VANTREL_LOCK_FOLDERS).split(QLatin1Char(':'));
    if (!folders.contains(QDir::tempPath()))
        folders << QDir::tempPath();
    return folders;
}

SettingsFile::State OpenRegularFile(const QString &path, QFile &file, QString &reason)
{
    const QByteArray name = QFile::encodeName(path);
    auto failed = [&reason](int error) {
        reason = SystemErrorText(error);
        return SettingsFile::State::Unreadable;
    };
    auto notRegular = [&reason](mode_t mode) {
        reason = S_ISFIFO(mode)              ? QStringLiteral("a FIFO")
            : S_ISDIR(mode)                  ? QStringLiteral("a folder")
            : S_ISCHR(mode) || S_ISBLK(mode) ? QStringLiteral("a device")
            : S_ISSOCK(mode)                 ? QStringLiteral("a socket")
                                             : QStringLiteral("not a file");
        return SettingsFile::State::NotRegular;
    };
    // Looked at before it is opened: opening a device may have effects of
    // its own (a serial port raises its control lines).
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? SettingsFile::State::Absent : failed(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular(info.st_mode);
    // Whatever was put there since, opening does not wait and what is read
    // is what was looked at.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        return S_ISREG(info.st_mode) ? failed(error) : notRegular(info.st_mode);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        reason = file.errorString();
        return SettingsFile::State::Unreadable;
    }
    return SettingsFile::State::Read;
}
