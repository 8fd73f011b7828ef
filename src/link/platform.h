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
