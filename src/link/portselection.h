#pragma once

#include "link/seriallibrary.h"

#include <QList>
#include <QString>
#include <Qt>

#include <functional>

// A port box as port selection sees it: its state (unchecked, checked or
// indeterminate), read and set. Setting it may run that box's own
// SelectPort before the call returns, as the window's check boxes do.
class PortToggle
{
public:
    virtual ~PortToggle() = default;
    virtual Qt::CheckState State() const = 0;
    virtual void SetState(Qt::CheckState state) = 0;
};

// Tells the user that a port did not open: `prompt` is the message box's
// text, `tried` what the library said of each port that was tried, in order.
using PortFailureFunction
    = std::function<void(const QString &prompt, const QList<LinkStatus> &tried)>;

// What port selection works on; the window owns all of it.
struct PortSelectionView
{
    SerialLibrary &Library;
    PortToggle &Check1; // COM4
    PortToggle &Check2; // COM3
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

// Opens COM4 at start-up, else COM3; after a fall-back the COM3 box shows the
// indeterminate state. Reports "COM Interface Error" when neither opens.
void OpenStartupPort(const PortSelectionView &view);

// Runs when `box` (Check1 or Check2) has a new state. Only a box that became
// checked acts: it reopens its port with 1 stop bit and clears the other box.
void SelectPort(const PortSelectionView &view, PortToggle &box);

// Closes the port as the window unloads.
void ClosePort(const PortSelectionView &view);
