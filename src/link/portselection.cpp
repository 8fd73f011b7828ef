#include "link/portselection.h"

#include "link/portlist.h"

namespace {

struct BoxPort
{
    const char *settings;
    const char *failure;
};

BoxPort PortOf(const PortSelectionView &view, const PortToggle &box)
{
    if (&box == &view.Check1)
        return {"COM4:38400,N,8,1", "COM4 not available"};
    return {"COM3:38400,N,8,1", "COM3 not available"};
}

PortToggle &OtherBox(const PortSelectionView &view, const PortToggle &box)
{
    return &box == &view.Check1 ? view.Check2 : view.Check1;
}

} // namespace

PortChoice OpenStartupChoice(SerialLibrary &library, const QString &only)
{
    PortChoice choice;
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

void OpenStartupPort(const PortSelectionView &view)
{
    const PortChoice choice = OpenStartupChoice(view.Library);
    if (choice.opened == ProgramPorts.first())
        return;
    // After a fall-back the COM3 box shows it, whether COM3 opened or not.
    view.Check1.SetState(Qt::Unchecked);
    view.Check2.SetState(Qt::PartiallyChecked);
    if (choice.opened.isEmpty())
        view.ShowFailure(QStringLiteral("COM Interface Error"), choice.tried);
}

void SelectPort(const PortSelectionView &view, PortToggle &box)
{
    // Unchecking, and every state that code sets here, leaves the port alone.
    if (box.State() != Qt::Checked)
        return;
    const BoxPort port = PortOf(view, box);
    view.Library.CLOSECOM();
    if (view.Library.OPENCOM(port.settings) == 0) {
        view.ShowFailure(QString::fromLatin1(port.failure), {view.Library.Status()});
        box.SetState(Qt::Unchecked);
    }
    OtherBox(view, box).SetState(Qt::Unchecked);
}

void ClosePort(const PortSelectionView &view)
{
    view.Library.CLOSECOM();
}
