#pragma once

#include <QString>

#include <cstdint>

// Why the last open failed, in terms a user can act on.
enum class LinkProblem {
    None,
    BadSettings,      // the settings text is malformed
    NoDevice,         // nothing at the device path
    DanglingLink,     // the device path is a link that leads nowhere
    PermissionDenied, // the user may not open the device
    Busy,             // another program holds the port
    SettingRefused,   // the driver would not take a setting
    Other,            // anything else the system said
};

// What the library can tell about its port: the one open, lost, or last tried.
struct LinkStatus
{
    QString settings; // the OPENCOM text, e.g. "COM4:38400,N,8,2"; empty before any
    QString device;   // the operating-system device behind its port, e.g. "/dev/ttyS3"
    LinkProblem problem = LinkProblem::None; // why the last OPENCOM returned 0
    QString detail; // the refused setting, who holds the port, the device's group,
                    // or the system's own message; may be empty
};

// The serial-port and timing library: every byte to and from the device passes
// through these six routines. The library holds the one open port itself; no
// handle ever passes to the caller, and at most one port is open at a time.
//
// One exchange with the device is TIMEINIT, SENDBYTE, DELAY, READBYTE.
// No routine blocks longer than the bound given with it; every wait is in the
// operating system, and none waits on anything while no port is open.
//
// An answer is complete once a byte has come in and the line has then been
// quiet for 1.5 character times at the port's settings, and for 2 ms at
// least. Its first byte is the reading; bytes right behind it, however they
// trickle in at line speed, are dropped with the exchange, never taken as a
// later reading. A byte that the device sends on its own after that silence
// and that arrives once the next request is out cannot be told from that
// request's answer.
class SerialLibrary
{
public:
    virtual ~SerialLibrary() = default;

    // Opens the port described by `settings`, a zero-terminated text of the form
    // "COM4:38400,N,8,2" (port, baud, parity N/E/O/M/S, data bits 5..8,
    // stop bits 1 or 2), closing any port open before. The port is opened for
    // this program alone, without flow control, and every setting is read back.
    // Returns 1 when the port is open as described; 0 when the text is
    // malformed, the port is missing or held by another program, or a setting
    // did not take (Status() then says which). After 0 no port is open.
    // Bound: no wait of its own; as long as the operating system takes to open
    // and configure the device.
    virtual std::int16_t OPENCOM(const char *settings) = 0;

    // Closes the open port and forgets a lost one. Bound: as long as the
    // operating system takes to close the device; at once when none is open.
    virtual void CLOSECOM() = 0;

    // Starts one exchange: drops everything the device sent before it, so that
    // READBYTE returns the answer to this exchange's request. After an
    // exchange that got no answer it first lets the line go quiet (dropping a
    // late answer); when the port was lost it first tries to open it again.
    // Bound: one open of the device, then at most 300 ms.
    virtual void TIMEINIT() = 0;

    // Puts the low byte of `value` on the line, the request to the device.
    // Bound: 100 ms plus the byte's own time on the line.
    virtual void SENDBYTE(std::int16_t value) = 0;

    // Waits for the device's complete answer (see above). Bound: `milliseconds`
    // after TIMEINIT; at once when no port is open.
    virtual void DELAY(double milliseconds) = 0;

    // The reading: the first byte of this exchange's answer, 0..255, or -1 when
    // none came or no port is open. Bound: does not wait.
    virtual std::int16_t READBYTE() = 0;

    // The port open, lost or last tried, and why the last OPENCOM failed.
    // Does not wait.
    virtual LinkStatus Status() const = 0;
};
