/*
 * Opens the start-up port, and reacts to the window's marks through the callbacks in
 * PortSelectionContext. OpenStartupChoice tries ports in order, taking a nonzero OPENCOM result as
 * success and keeping Status() for each failure. Marks set here may run SelectPort again before
 * Mark returns, so only a port marked Chosen is reopened.
 */
#include "link/portselection.h"

#include "link/portlist.h"

PortChoice OpenStartupChoice(SerialLibrary &library, const QString &only)
{
    PortChoice choice;
    // A non-empty `only` replaces both program ports with that single name.
    for (const QString &port : only.isEmpty() ? ProgramPorts : QStringList{only}) {
        const QByteArray settings = (port + QStringLiteral(":38400,N,8,2")).toLatin1();
        if (library.OPENCOM(settings.constData()) != 0) {
            choice.opened = port;
            return choice;
        }
        choice.tried << library.Status();
    }
    return choice;
}

void OpenStartupPort(const PortSelectionContext &view)
{
    const PortChoice choice = OpenStartupChoice(view.Library);
    if (choice.opened == ProgramPorts.first())
        return;
    // After a fall-back COM3 shows it, whether COM3 opened or not.
    view.Mark(ProgramPorts.first(), PortMark::NotChosen);
    // FellBack is not Chosen, so a SelectPort run from this Mark returns without reopening.
    view.Mark(ProgramPorts.last(), PortMark::FellBack);
    if (choice.opened.isEmpty())
        view.ShowFailure(QStringLiteral("COM Interface Error"), choice.tried);
}

void SelectPort(const PortSelectionContext &view, const QString &port)
{
    // Unchoosing, and every mark that code sets here, leaves the port alone.
    if (view.MarkOf(port) != PortMark::Chosen)
        return;
    view.Library.CLOSECOM();
    const QByteArray settings = (port + QStringLiteral(":38400,N,8,1")).toLatin1();
    if (view.Library.OPENCOM(settings.constData()) == 0) {
        view.ShowFailure(QStringLiteral("%1 not available").arg(port), {view.Library.Status()});
        // This NotChosen mark runs SelectPort again at most, and that run returns at once.
        view.Mark(port, PortMark::NotChosen);
    }
    // The other port is shown not chosen whether or not this port opened.
    view.Mark(port == ProgramPorts.first() ? ProgramPorts.last() : ProgramPorts.first(),
              PortMark::NotChosen);
}

void ClosePort(const PortSelectionContext &view)
{
    view.Library.CLOSECOM();
}
