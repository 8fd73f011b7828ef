#pragma once

class QCheckBox;
class Vantrel;

// Opens COM4 at start-up, else COM3; after a fall-back the COM3 box shows the
// indeterminate state. Reports "COM Interface Error" when neither opens.
void OpenStartupPort(Vantrel &window);

// Runs when `box` (Check1 or Check2) has a new state. Only a box that became
// checked acts: it reopens its port with 1 stop bit and clears the other box.
void SelectPort(Vantrel &window, QCheckBox &box);

// Closes the port as the window unloads.
void ClosePort(Vantrel &window);
