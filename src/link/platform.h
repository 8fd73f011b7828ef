#pragma once

// The serial layer's only platform-specific code: platform_posix.cpp and
// platform_windows.cpp implement these. Everything else goes through Qt.

#include "link/linesettings.h"

#include <QtGlobal>

// Reads the line settings back from the open device behind `handle`
// (QSerialPort::handle()) and tells whether all of `wanted` took. Drivers may
// accept a request and quietly keep other settings (a pseudo-terminal keeps
// 8 data bits and no parity whatever it is asked), which Qt does not see.
bool LineSettingsTook(qintptr handle, const LineSettings &wanted);

// Whether the device may be there to open: false only when it surely is not
// (on POSIX, no such path, or a link that leads nowhere). Costs a stat().
bool DeviceMayBePresent(const QString &device);
