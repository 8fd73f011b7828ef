/*
 * The real Vantrel window, wired to a given serial library, clocks and a MessageLog. Open loads it
 * and puts it on screen, Start clicks Command1, and Table reads the labels. FakeStation pairs it
 * with a FakeSerialLibrary on that library's clock and a settable wall time. DeviceStation pairs
 * it with the real serial layer, recorded, against the simulated device.
 */
#include "support/windowfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Messages.Function() captures Messages, so Messages must be declared before Window in the class
// and so built first.
WindowFixture::WindowFixture(SerialLibrary &library, MonotonicClock clock, WallClock wallClock,
                             std::function<void()> beforeSync)
    : Window(library, Messages.Function(), std::move(clock), std::move(wallClock),
             std::move(beforeSync))
{}

bool WindowFixture::Open()
{
    Window.Load();
    Window.show();
    return QTest::qWaitForWindowExposed(&Window);
}

void WindowFixture::Start()
{
    QTest::mouseClick(Window.Command1, Qt::LeftButton);
}

QStringList WindowFixture::Table() const
{
    QStringList texts;
    for (int k = 1; k <= TableCells; ++k)
        texts << Window.Label(k)->text();
    return texts;
}

FakeStation::FakeStation()
{
    // Loading makes library calls; clearing them leaves Calls with only what the test itself
    // causes.
    if (!Fixture.Open())
        qFatal("window not exposed");
    Library.Calls.clear();
}

DeviceStation::DeviceStation(const QStringList &device, bool log)
    : Device(device, log)
{
    // Runs once the fixture and its window are built; the port is opened only when Load runs, in
    // Open.
    Device.MapPort();
}

int OpenDescriptors(const QString &device)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    int count = 0;
    // Each entry of /proc/self/fd is a link to what it has open; an empty `device` counts every
    // entry.
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files))
        count += device.isEmpty() || QFileInfo(fds.filePath(fd)).symLinkTarget() == device ? 1 : 0;
    return count;
}
