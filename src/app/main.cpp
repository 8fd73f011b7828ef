#include "app/commandline.h"
#include "app/quitsignals.h"
#include "app/vantrel.h"
#include "link/qtseriallibrary.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

namespace {

// The library outlives main's stack: when the display goes away, Qt ends the
// program with exit(), which skips main's locals but not this, so the port
// and its lock file are still released.
QtSerialLibrary &Library()
{
    static QtSerialLibrary library;
    return library;
}

// Answers a command that needs no window: help, version, a usage error, the
// port list, or measuring without a window. Returns its exit status.
int AnswerCommand(const CommandLine &command, int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    auto write = [](std::FILE *to, const QString &text) {
        std::fputs(text.toLocal8Bit().constData(), to);
        std::fflush(to);
    };
    switch (command.mode) {
        case CommandLine::Mode::Help: write(stdout, command.text); return 0;
        case CommandLine::Mode::Version:
            write(stdout, QStringLiteral("vantrel %1\n").arg(QStringLiteral(VANTREL_VERSION)));
            return 0;
        case CommandLine::Mode::UsageError:
            write(stderr, QStringLiteral("vantrel: %1\nTry 'vantrel --help'.\n").arg(command.text));
            return UsageError;
        case CommandLine::Mode::ListPorts: write(stdout, PortListText()); return 0;
        case CommandLine::Mode::Measure:
            return MeasureWithoutWindow(Library(), command.measure, stdout, stderr);
        case CommandLine::Mode::Window: break;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine command = ReadCommandLine(arguments);
    if (command.mode != CommandLine::Mode::Window)
        return AnswerCommand(command, argc, argv);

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
