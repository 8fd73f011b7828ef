#pragma once

// One input of the reader's fuzz target, and of the reader's test for each
// case the fuzzer found: its first byte chooses the parts the rest arrives
// in (as a file is read, or grows while followed); the rest is read as a
// recording, and what was read is drawn in a few views, as the window and
// --plot draw it; and where its runs begin and end is looked for at its
// ends, as several files are put in order.

#include <QtGlobal>

struct FuzzOutcome
{
    bool refused = false;
    qint64 runs = 0;
    qint64 skipped = 0;
    // Read in parts, the same runs and the same lines skipped as read whole.
    bool partsAgree = true;
    // A look at the file's ends finds its first and last run, or nothing.
    bool endsAgree = true;
};

FuzzOutcome ReadAndDraw(const char *data, qsizetype size);
