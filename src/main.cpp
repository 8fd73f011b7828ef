#include "app/commandline.h"
#include "app/messages.h"
#include "app/output.h"
#include "app/quitsignals.h"
#include "app/vantrel.h"
#include "link/portnames.h"
#include "link/qtseriallibrary.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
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

// Answers a command that needs no window: help, version, a usage error, the
// port list, or measuring without a window. Returns its exit status.
int AnswerCommand(const CommandLine &command, int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
    FailWritesToClosedPipes();
    // The answer is all the command does: one that cannot be written fails.
    auto answer = [](const QString &text) {
        QString reason;
        switch (WriteOut(stdout, text.toLocal8Bit(), reason)) {
            case OutputResult::Written:
            case OutputResult::Stopped: return int(AllRunsComplete);
            case OutputResult::ReaderGone: return int(OutputClosed);
            case OutputResult::Failed: break;
        }
        std::fprintf(stderr, "vantrel: could not write to standard output: %s\n",
                     qPrintable(reason));
        return int(OutputFailed);
    };
    switch (command.mode) {
        case CommandLine::Mode::Help: return answer(command.text);
        case CommandLine::Mode::Version:
            return answer(QStringLiteral("%1 %2\n").arg(QString::fromLatin1(ApplicationTitle),
                                                        QStringLiteral(VANTREL_VERSION)));
        case CommandLine::Mode::UsageError:
            std::fprintf(stderr, "vantrel: %s\nTry 'vantrel --help'.\n",
                         command.text.toLocal8Bit().constData());
            return UsageError;
        case CommandLine::Mode::ListPorts: return answer(PortListText());
        case CommandLine::Mode::Measure:
            return MeasureWithoutWindow(Library(), command.measure, stdout, stderr);
        case CommandLine::Mode::Window: break;
    }
    return 0;
}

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

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine command = ReadCommandLine(arguments);
    if (command.mode == CommandLine::Mode::Window || command.mode == CommandLine::Mode::Measure)
        for (const PortsFileProblem &problem : PortsFileProblems(ReadPortsFiles()))
            std::fprintf(stderr, "vantrel: not used: %s\n",
                         PortsFileProblemText(problem).toLocal8Bit().constData());
    if (command.mode != CommandLine::Mode::Window)
        return AnswerCommand(command, argc, argv);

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
