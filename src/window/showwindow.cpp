#include "window/showwindow.h"

#include "messages/messages.h"
#include "window/vantrel.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

// Until the window system is up, Qt's messages come here: a fatal one (no
// display, no platform plugin) would abort the program; it says what
// happened and what to do instead, and ends with the documented status.
void BeforeTheWindowSystem(QtMsgType type, const QMessageLogContext &context,
                           const QString &message)
{
    if (type != QtFatalMsg) {
        std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')),
                   stderr);
        return;
    }
    std::fprintf(stderr,
                 "vantrel: the window system could not start: %s\n"
                 "Start the program from a desktop session, or measure without a window: "
                 "vantrel --measure (see vantrel --help).\n",
                 qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
    std::_Exit(1);
}

} // namespace

int ShowWindow(int &argc, char *argv[], SerialLibrary &library,
               const QuitSignalHook &closeOnQuitSignals, const QStringList &recordings,
               const QString &record)
{
    std::fputs(PortsFileWarnings().toLocal8Bit().constData(), stderr);
    const QtMessageHandler usual = qInstallMessageHandler(BeforeTheWindowSystem);
    QApplication app(argc, argv);
    qInstallMessageHandler(usual);
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vantrel-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));

    Vantrel window(library);
    bool quit = false;
    closeOnQuitSignals([&window, &quit] {
        // As the user's close: an open message box goes first.
        quit = true;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
        window.CloseForSignal();
    });
    // A recording named opens first, so that it reads while a start-up
    // message (no device here) waits for the user.
    if (!recordings.isEmpty())
        ShowRecording(recordings, &window);
    window.Load();
    if (quit) // asked to end during the start-up message
        return 0;
    if (!record.isEmpty())
        window.StartRecording(record);
    window.show();
    return QApplication::exec();
}
