// Chooses the program's face: the window, or the command line for a command
// that needs none.
#include "commandline/commandline.h"
#include "commandline/quitsignals.h"
#include "link/qtseriallibrary.h"
#include "window/showwindow.h"

#include <QStringList>

namespace {

// The library outlives main's stack: when the display goes away, Qt ends the
// program with exit(), which skips main's locals but not this, so the port
// and its lock file are still released.
QtSerialLibrary &Library()
{
    static QtSerialLibrary library;
    return library;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine command = ReadCommandLine(arguments);
    if (command.mode == CommandLine::Mode::Window)
        return ShowWindow(argc, argv, Library(), CloseOnQuitSignals, command.recordings,
                          command.record);
    return AnswerCommand(command, argc, argv, Library());
}
