#pragma once

#include "link/qtseriallibrary.h"
#include "simdevice_client.h"
#include "support/fakeseriallibrary.h"
#include "support/messagelog.h"
#include "support/recordinglibrary.h"
#include "window/vantrel.h"

#include <QStringList>

// The real window over a serial library, with its message boxes recorded.
class WindowFixture
{
public:
    explicit WindowFixture(SerialLibrary &library, MonotonicClock clock = SteadyClock(),
                           WallClock wallClock = SystemClock(),
                           std::function<void()> beforeSync = {});

    // Loads the window (opening its port) and puts it on screen; false when
    // it never got there.
    bool Open();
    // One click on Start; returns when the run has.
    void Start();
    // Label1 .. Label24 as they read now.
    QStringList Table() const;

    MessageLog Messages;
    Vantrel Window;
};

// The window over the fake library, on its clock: loaded, on screen, with
// the load's library calls cleared. Its time of day is Wall, which moves
// only when a test moves it; a recording's disk calls SlowDisk, where set,
// before each sync.
struct FakeStation
{
    FakeStation();

    FakeSerialLibrary Library;
    QDateTime Wall = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    std::function<void()> SlowDisk;
    WindowFixture Fixture{Library, Library.Clock(), [this] { return Wall; },
                          [this] {
                              if (SlowDisk)
                                  SlowDisk();
                          }};
    Vantrel &Window = Fixture.Window;
    MessageLog &Messages = Fixture.Messages;
};

// The window over the real serial layer against the simulated device started
// with `device`, every exchange recorded for the pairing check. COM4 and COM3
// both lead to the device.
struct DeviceStation
{
    explicit DeviceStation(const QStringList &device, bool log = true);

    SimDevice Device;
    QtSerialLibrary Real;
    RecordingLibrary Library{Real};
    WindowFixture Fixture{Library};
    Vantrel &Window = Fixture.Window;
    MessageLog &Messages = Fixture.Messages;
};

// This process's open file descriptors, all of them or those on `device`.
int OpenDescriptors(const QString &device = {});
