#include "app/quitsignals.h"
#include "app/vantrel.h"
#include "link/qtseriallibrary.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdlib>

namespace {

// The library outlives main's stack: when the display goes away, Qt ends the
// program with exit(), which skips main's locals but not this, so the port
// and its lock file are still released.
QtSerialLibrary &Library()
{
    static QtSerialLibrary library;
    return library;
}

// --help and --version print and end the program, before any display is
// needed; every other argument is left to Qt.
void AnswerHelpOrVersion(int argc, char *argv[])
{
    bool asked = false;
    for (int i = 1; i < argc; ++i)
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            asked = asked || qstrcmp(argv[i], option) == 0;
    if (!asked)
        return;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads a measuring device on a serial port (COM4, else COM3) and shows its readings "
        "in volts.\n\n"
        "Environment:\n"
        "  VANTREL_COM4, VANTREL_COM3  the device that each port stands for, e.g. "
        "/dev/ttyUSB0\n"
        "  QT_LOGGING_RULES=\"vantrel.link.debug=true\"  traces the serial port"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(help))
        parser.showHelp(); // exits
    if (parser.isSet(version))
        parser.showVersion(); // exits
}

} // namespace

int main(int argc, char *argv[])
{
    AnswerHelpOrVersion(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vantrel-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QApplication::setDesktopFileName(QStringLiteral("vantrel"));

    Vantrel window(Library());
    bool quit = false;
    CloseOnQuitSignals([&window, &quit] {
        // As the user's close: an open message box goes first.
        quit = true;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
        window.close();
    });
    window.Load();
    if (quit) // asked to end during the start-up message
        return 0;
    window.show();
    return QApplication::exec();
}
