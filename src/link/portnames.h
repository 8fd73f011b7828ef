#pragma once

#include <QString>

// The operating-system device behind a port name such as "COM4": the device
// named by the environment variable VANTREL_COM4 when that is set; otherwise
// the name itself on Windows, and /dev/ttyS3 (n - 1) elsewhere.
QString DeviceForPort(const QString &portName);
