// Starts like the program (PROBE_VANTREL), as a bare Qt window of the same
// size, or as that window with one bold label (PROBE_LABEL: what loading a
// font costs), and exits as soon as the window is on screen.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>

#ifdef PROBE_VANTREL
#include "window/vantrel.h"
#include "link/qtseriallibrary.h"
#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#ifdef PROBE_VANTREL
    QtSerialLibrary library;
    Vantrel window(library);
    window.Load();
#else
    QWidget window;
    window.resize(711, 423);
#ifdef PROBE_LABEL
    QLabel label(QStringLiteral("5.083"), &window);
    QFont font = label.font();
    font.setBold(true);
    font.setPointSize(24);
    label.setFont(font);
#endif
#endif
    window.show();
    while (!window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.repaint();

    // CPU time so far, and peak resident memory as the kernel counts it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("cpu_us %ld\n",
                long(usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec
                     + usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec));
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                std::printf("%s\n", line.simplified().constData());
    return 0;
}
