#include "link/qtseriallibrary.h"

#include "link/platform.h"
#include "link/portnames.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcLink, "vantrel.link", QtInfoMsg)

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

int BitsPerCharacter(const LineSettings &s)
{
    return 1 + int(s.dataBits) + (s.parity == QSerialPort::NoParity ? 0 : 1)
        + (s.stopBits == QSerialPort::TwoStop ? 2 : 1);
}

nanoseconds CharacterTime(const LineSettings &s)
{
    return nanoseconds(std::int64_t(1e9 * BitsPerCharacter(s) / s.baud));
}

nanoseconds Left(Clock::time_point until)
{
    return std::chrono::duration_cast<nanoseconds>(until - Clock::now());
}

} // namespace

QtSerialLibrary::~QtSerialLibrary()
{
    Port.close();
}

std::int16_t QtSerialLibrary::OPENCOM(const char *settings)
{
    Close();
    Last = LinkStatus();
    Last.settings = QString::fromLatin1(settings ? settings : "");
    const auto wanted = ParseSettings(settings ? settings : "");
    if (!wanted) {
        Last.problem = LinkProblem::BadSettings;
        qCDebug(lcLink) << "OPENCOM" << Last.settings << "refused: malformed settings";
        return 0;
    }
    Last.portsFiles = ReadPortsFiles();
    if (!Open(*wanted, DeviceForPort(wanted->port, Last.portsFiles)))
        return 0;
    Current = State::Open;
    Settings = *wanted;
    return 1;
}

void QtSerialLibrary::CLOSECOM()
{
    Close();
}

void QtSerialLibrary::TIMEINIT()
{
    if (Current == State::Lost)
        TryReopen();
    bool dropped = false;
    if (Current == State::Open && !QuietFrom && Framed) {
        // Bytes behind a complete answer: the answers grew, or a stray byte.
        // Either way the length is learned again: a stray byte costs a quiet
        // line and one whole wait, answers that grew would cost readings.
        dropped = true;
        if (DropInput("hung up between exchanges") > 0)
            LearnAgain("bytes behind an answer");
    }
    if (Current == State::Open && QuietFrom) {
        WaitForQuiet();
        dropped = false;
    }
    ExchangeStart = Clock::now();
    Answer.reset();
    Framed = false;
    if (Current == State::Open && !dropped)
        DropInput("hung up before a request");
}

void QtSerialLibrary::SENDBYTE(std::int16_t value)
{
    if (Current != State::Open)
        return;
    const char byte = char(value & 0xff);
    Port.clearError();
    if (Port.write(&byte, 1) != 1) {
        ReleaseLostPort("write failed");
        return;
    }
    // flush() hands the byte to the driver without waiting; only a full
    // output queue makes us wait, and then for a bounded time.
    if (Port.flush() || Port.bytesToWrite() == 0)
        return;
    const auto byteTime = std::chrono::ceil<milliseconds>(CharacterTime(Settings));
    if (!Port.waitForBytesWritten(WriteBoundMilliseconds + int(byteTime.count()))
        && Port.error() != QSerialPort::TimeoutError)
        ReleaseLostPort("write wait failed");
}

void QtSerialLibrary::DELAY(double milliseconds)
{
    if (Current != State::Open || Answer)
        return;
    const auto end = ExchangeStart
        + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double, std::milli>(milliseconds));
    // While learning, every byte of the whole wait counts.
    const qint64 wanted = AnswerLength.value_or(std::numeric_limits<qint64>::max());
    qint64 received = 0;
    while (received < wanted) {
        const nanoseconds left = Left(end);
        if (left <= nanoseconds::zero())
            break;
        const InputWait wait = WaitForInput(Port, left);
        if (wait == InputWait::Gone) {
            ReleaseLostPort("hung up while waiting for an answer");
            return;
        }
        if (wait != InputWait::Arrived)
            continue;
        if (received == 0) {
            char byte = 0;
            Port.getChar(&byte);
            Answer = static_cast<unsigned char>(byte);
            received = 1;
        }
        // Bytes beyond the answer stay for TIMEINIT to find.
        const qint64 part = std::min(Port.bytesAvailable(), wanted - received);
        Port.skip(part);
        received += part;
    }
    if (received == 0) {
        QuietFrom = Clock::now();
    } else if (!AnswerLength) {
        AnswerLength = received;
        qCDebug(lcLink) << "answers are" << received << "bytes long";
    } else if (received < *AnswerLength) {
        // The reading stands; the rest of the answer may still come.
        LearnAgain("an answer shorter than learned");
    } else {
        Framed = true;
    }
}

std::int16_t QtSerialLibrary::READBYTE()
{
    return Answer ? std::int16_t(*Answer) : std::int16_t(-1);
}

LinkStatus QtSerialLibrary::Status() const
{
    return Last;
}

bool QtSerialLibrary::DropUntilQuiet(Clock::time_point quietUntil, nanoseconds settle,
                                     Clock::time_point bound, const char *whenLost)
{
    for (;;) {
        Port.skip(Port.bytesAvailable());
        const nanoseconds wait = std::min(Left(quietUntil), Left(bound));
        if (wait <= nanoseconds::zero())
            return true;
        const InputWait got = WaitForInput(Port, wait);
        if (got == InputWait::Gone) {
            ReleaseLostPort(whenLost);
            return false;
        }
        if (got == InputWait::Arrived)
            quietUntil = Clock::now() + settle;
    }
}

bool QtSerialLibrary::Open(const LineSettings &settings, const QString &device)
{
    Last.device = device;
    if (device.isEmpty()) {
        Last.problem = LinkProblem::NoDevice;
        qCDebug(lcLink) << "open" << settings.port << "failed: no device for this port";
        return false;
    }
    Port.setPortName(device);
    if (!Port.open(QIODevice::ReadWrite)) {
        const OpenProblem why = ExplainOpenFailure(device, Port.error(), Port.errorString());
        Last.problem = why.problem;
        Last.detail = why.detail;
        qCDebug(lcLink) << "open" << device << "failed:" << Port.errorString() << why.detail;
        return false;
    }
    QString refused;
    if (!Port.setBaudRate(settings.baud))
        refused = QStringLiteral("baud rate %1").arg(settings.baud);
    else if (!Port.setDataBits(settings.dataBits))
        refused = QStringLiteral("%1 data bits").arg(int(settings.dataBits));
    else if (!Port.setParity(settings.parity))
        refused = QStringLiteral("parity");
    else if (!Port.setStopBits(settings.stopBits))
        refused
            = QStringLiteral("%1 stop bits").arg(settings.stopBits == QSerialPort::TwoStop ? 2 : 1);
    else if (!Port.setFlowControl(QSerialPort::NoFlowControl))
        refused = QStringLiteral("no flow control");
    else
        refused = SettingNotTaken(Port, settings);
    if (!refused.isEmpty()) {
        Port.close();
        Last.problem = LinkProblem::SettingRefused;
        Last.detail = refused;
        qCDebug(lcLink) << "open" << device << "failed: the driver did not take" << refused;
        return false;
    }
    RequestLowLatency(Port);
    Port.clear(QSerialPort::Input);
    Port.skip(Port.bytesAvailable());
    AnswerLength.reset();
    Framed = false;
    qCDebug(lcLink) << "opened" << device << "as" << Last.settings;
    return true;
}

void QtSerialLibrary::Close()
{
    if (Current == State::Open)
        qCDebug(lcLink) << "closing" << Port.portName();
    Port.close();
    Current = State::Closed;
    QuietFrom.reset();
    Answer.reset();
}

void QtSerialLibrary::ReleaseLostPort(const char *why)
{
    // Closing releases the handle and the lock, so that another program, or
    // this one once the device is back, can open the port.
    qCDebug(lcLink) << "lost" << Port.portName() << "-" << why << "-" << Port.errorString();
    Port.close();
    Current = State::Lost;
    QuietFrom.reset();
}

void QtSerialLibrary::TryReopen()
{
    // A quick look first: opening takes a lock file, which costs more than a
    // failed open should.
    Last.portsFiles = ReadPortsFiles();
    const QString device = DeviceForPort(Settings.port, Last.portsFiles);
    if (!DeviceMayBePresent(device)) {
        // Why it is not there (a link that leads nowhere, say) costs no more
        // than the look itself.
        const OpenProblem why
            = ExplainOpenFailure(device, QSerialPort::DeviceNotFoundError, QString());
        Last.device = device;
        Last.problem = why.problem;
        Last.detail = why.detail;
        return;
    }
    if (Open(Settings, device)) {
        Current = State::Open;
        Last.problem = LinkProblem::None;
        Last.detail.clear();
        qCDebug(lcLink) << "reopened" << device;
    }
}

void QtSerialLibrary::WaitForQuiet()
{
    // Wait for the late answer or for QuietMilliseconds of silence; once
    // something has come, only for the line to settle.
    if (!DropUntilQuiet(*QuietFrom + milliseconds(QuietMilliseconds),
                        milliseconds(SettleMilliseconds),
                        Clock::now() + milliseconds(QuietBoundMilliseconds),
                        "hung up while the line went quiet"))
        return;
    qCDebug(lcLink) << "line quiet after an unanswered exchange";
    QuietFrom.reset();
}

void QtSerialLibrary::LearnAgain(const char *why)
{
    qCDebug(lcLink) << "learning the answers' length again:" << why;
    AnswerLength.reset();
    // Whatever is still on its way must not be counted into the new length.
    if (!QuietFrom)
        QuietFrom = Clock::now();
}

qint64 QtSerialLibrary::DropInput(const char *whenLost)
{
    // One look at the line, so that what has come can be counted; clear()
    // then drops what the driver still holds.
    qint64 dropped = Port.bytesAvailable();
    Port.skip(dropped);
    const InputWait look = WaitForInput(Port, nanoseconds::zero());
    if (look == InputWait::Gone) {
        ReleaseLostPort(whenLost);
        return -1;
    }
    dropped += Port.bytesAvailable();
    Port.skip(Port.bytesAvailable());
    Port.clear(QSerialPort::Input);
    return dropped;
}
