#include "link/portselection.h"

#include "app/portbox.h"
#include "app/vantrel.h"

namespace {

struct BoxPort
{
    const char *settings;
    const char *failure;
};

BoxPort PortOf(const Vantrel &window, const QCheckBox &box)
{
    if (&box == window.Check1)
        return {"COM4:38400,N,8,1", "COM4 not available"};
    return {"COM3:38400,N,8,1", "COM3 not available"};
}

QCheckBox &OtherBox(Vantrel &window, const QCheckBox &box)
{
    return &box == window.Check1 ? *window.Check2 : *window.Check1;
}

} // namespace

void OpenStartupPort(Vantrel &window)
{
    SerialLibrary &library = window.Library;
    std::int16_t result = library.OPENCOM("COM4:38400,N,8,2");
    if (result == 0) {
        result = library.OPENCOM("COM3:38400,N,8,2");
        window.Check1->setCheckState(Qt::Unchecked);
        window.Check2->setCheckState(Qt::PartiallyChecked);
    }
    if (result == 0)
        window.ShowMessage(QStringLiteral("COM Interface Error"));
}

void SelectPort(Vantrel &window, QCheckBox &box)
{
    // Unchecking, and every state that code sets here, leaves the port alone.
    if (box.checkState() != Qt::Checked)
        return;
    const BoxPort port = PortOf(window, box);
    window.Library.CLOSECOM();
    if (window.Library.OPENCOM(port.settings) == 0) {
        window.ShowMessage(QString::fromLatin1(port.failure));
        box.setCheckState(Qt::Unchecked);
    }
    OtherBox(window, box).setCheckState(Qt::Unchecked);
}

void ClosePort(Vantrel &window)
{
    window.Library.CLOSECOM();
}
