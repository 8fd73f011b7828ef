// Starts like the program (or, without PROBE_VANTREL, as a bare Qt window of
// the same size) and exits as soon as the window is on screen.
#include <QApplication>
#include <QWidget>
#include <QWindow>

#ifdef PROBE_VANTREL
#include "app/vantrel.h"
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
#endif
    window.show();
    while (!window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.repaint();
    return 0;
}
