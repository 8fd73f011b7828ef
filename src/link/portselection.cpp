#include "link/portselection.h"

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

void OpenStartupPort(const PortSelectionView &view)
{
    QList<LinkStatus> tried;
    std::int16_t result = view.Library.OPENCOM("COM4:38400,N,8,2");
    if (result == 0) {
        tried << view.Library.Status();
        result = view.Library.OPENCOM("COM3:38400,N,8,2");
        if (result == 0)
            tried << view.Library.Status();
        view.Check1.SetState(Qt::Unchecked);
        view.Check2.SetState(Qt::PartiallyChecked);
    }
    if (result == 0)
        view.ShowFailure(QStringLiteral("COM Interface Error"), tried);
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
