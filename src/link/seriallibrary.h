#pragma once

#include "link/portnames.h"

#include <QString>

#include <cstdint>

// Why the last open failed, in terms a user can act on.
enum class LinkProblem {
    None,
    BadSettings,      // the settings text is malformed
    NoDevice,         // nothing at the device path
    DanglingLink,     // the device path is a link that leads nowhere
    PermissionDenied, // the user may not open the device; a group may
    OwnerOnly,        // the user may not open the device; only its owner may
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
    QString detail;         // the refused setting, who holds the port, the group that may
                            // use the device, its owner, or the system's own message;
                            // may be empty
    PortsConfig portsFiles; // the ports files as the attempt to open read them
};

// The serial-port and timing library: every byte to and from the device passes
// through these six routines. The library holds the one open port itself; no
// handle ever passes to the caller, and at most one port is open at a time.
//
// One exchange with the device is TIMEINIT, SENDBYTE, DELAY, READBYTE.
// No routine blocks longer than the bound given with it; every wait is in the
// operating system, and none waits on anything while no port is open.
//
// Answers are framed by their length. The protocol has none, but a device
// answers every request alike (one byte, or a value and a line end), so:
// - The first answered exchange on a newly opened or reopened port learns
//   the answer's length: it counts every byte that comes within its whole
//   DELAY. Its first byte is the reading.
// - Every later exchange is complete as soon as that many bytes have come,
//   and waits for them up to its DELAY's bound, however late the last one is.
//   So a trailing byte (a line end 40 ms behind its value) is taken with its
//   own answer and never by the next request; a one-byte device costs no
//   wait beyond its byte. The first byte is the reading.
// - When answers stop matching, the length is learned again, after a quiet
//   line: an answer shorter than learned by its bound (its reading stands),
//   or bytes found behind a complete answer (a stray byte costs the same).
// - Bytes that lie on the line before a request are dropped. After an
//   exchange that got no answer, or a short one, the line must be quiet
//   before the next request (the implementation gives how long), so a late
//   answer is dropped too.
// Limits: what no program can tell apart on a line without framing. When a
// device starts sending longer answers than learned, the extra bytes of the
// first few may be taken as readings before the layer learns again.
// A byte that the device sends on its own, unasked, and that arrives once
// the next request is out, is taken as that request's answer; so is an
// answer later than the quiet time.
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
    // exchange that got no answer or a short one, or when the answer's length
    // is to be learned again, it first lets the line go quiet (dropping a
    // late answer); when the port was lost it first tries to open it again.
    // Bound: one open of the device, then at most 300 ms.
    virtual void TIMEINIT() = 0;

    // Puts the low byte of `value` on the line, the request to the device.
    // Bound: 100 ms plus the byte's own time on the line.
    virtual void SENDBYTE(std::int16_t value) = 0;

    // Waits for the device's complete answer (see above): until the learned
    // number of bytes has come, or, while learning, the whole wait. Bound:
    // `milliseconds` after TIMEINIT; at once when no port is open.
    virtual void DELAY(double milliseconds) = 0;

    // The reading: the first byte of this exchange's answer, 0..255, or -1 when
    // none came or no port is open. Bound: does not wait.
    virtual std::int16_t READBYTE() = 0;

    // The port open, lost or last tried, and why the last OPENCOM failed.
    // Does not wait.
    virtual LinkStatus Status() const = 0;
};
