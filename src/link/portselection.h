#pragma once

#include "link/seriallibrary.h"

#include <QList>
#include <QString>

#include <functional>

// How the window shows a port: not chosen, chosen, or chosen as the
// start-up's fall-back (whether or not it opened).
enum class PortMark { NotChosen, Chosen, FellBack };

// Tells the user that a port did not open: `prompt` is the message box's
// text, `tried` what the library said of each port that was tried, in order.
using PortFailureFunction
    = std::function<void(const QString &prompt, const QList<LinkStatus> &tried)>;

// What port selection works on; the window owns all of it.
struct PortSelectionContext
{
    SerialLibrary &Library;
    // How `port` ("COM4" or "COM3") is shown now.
    std::function<PortMark(const QString &port)> MarkOf;
    // Shows `port` as `mark`. This may run SelectPort for that port before it
    // returns, as the window's check boxes do.
    std::function<void(const QString &port, PortMark mark)> Mark;
    PortFailureFunction ShowFailure;
};

// What opening the first port that opens of several came to.
struct PortChoice
{
    QString opened;          // the port now open, e.g. "COM4"; empty when none opened
    QList<LinkStatus> tried; // what the library said of each port that did not open
};

// The start-up choice, for the window and the command line alike: COM4, else
// COM3 (or the port `only` alone), at 38400 baud, no parity, 8 data bits,
// 2 stop bits.
PortChoice OpenStartupChoice(SerialLibrary &library, const QString &only = {});

// Opens COM4 at start-up, else COM3; after a fall-back COM4 is shown not
// chosen and COM3 as the fall-back. Reports "COM Interface Error" when
// neither opens.
void OpenStartupPort(const PortSelectionContext &view);

// Runs when the user has changed how `port` is shown. Only a port that became
// chosen acts: it is opened again with 1 stop bit, and the other port is shown
// not chosen.
void SelectPort(const PortSelectionContext &view, const QString &port);

// Closes the port as the window unloads.
void ClosePort(const PortSelectionContext &view);
