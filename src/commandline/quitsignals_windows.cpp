// Windows side of CloseOnQuitSignals (see quitsignals.h).
#include "commandline/quitsignals.h"

void CloseOnQuitSignals(std::function<void()>)
{
    // A windowed program has no console to be interrupted from; a logout
    // closes its window, which ends it as the user's close does.
}

qintptr QuitSignalHandle()
{
    return -1;
}
