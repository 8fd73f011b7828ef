#pragma once

#include <cstdint>

// The serial-port and timing library: every byte to and from the device passes
// through these six routines. The library holds the one open port itself; no
// handle ever passes to the caller, and at most one port is open at a time.
//
// One exchange with the device is TIMEINIT, SENDBYTE, DELAY, READBYTE.
// No routine blocks longer than the bound given with it, and none waits on
// anything while no port is open.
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
    // did not take. After 0 no port is open.
    // Waits: only as long as the operating system takes to open the device.
    virtual std::int16_t OPENCOM(const char *settings) = 0;

    // Closes the open port; returns at once when none is open.
    virtual void CLOSECOM() = 0;

    // Starts the clock of one exchange and drops everything the device sent
    // before it, so that READBYTE returns the answer to this exchange's request.
    virtual void TIMEINIT() = 0;

    // Puts the low byte of `value` on the line, the request to the device.
    // Returns once the byte is written; bounded by 100 ms plus the byte's own
    // time on the line.
    virtual void SENDBYTE(std::int16_t value) = 0;

    // Waits for the device's answer: returns as soon as a byte is in, and at the
    // latest `milliseconds` after TIMEINIT. The wait is in the operating system.
    // Returns at once when no port is open.
    virtual void DELAY(double milliseconds) = 0;

    // Returns the oldest unread byte, 0..255, or -1 when nothing has arrived or
    // no port is open. Does not wait.
    virtual std::int16_t READBYTE() = 0;
};
