#pragma once

#include "app/vantrel.h"
#include "support/fakeseriallibrary.h"
#include "support/messagelog.h"

#include <QLabel>
#include <QTest>

// Label1 .. Label24 as they read now.
inline QStringList TableTexts(const Vantrel &window)
{
    QStringList texts;
    for (int k = 1; k <= 24; ++k)
        texts << window.Label(k)->text();
    return texts;
}

// The real window over a fake library and a message log: loaded, on screen,
// with the load's library calls cleared.
struct ShownWindow
{
    FakeSerialLibrary Library;
    MessageLog Messages;
    Vantrel Window{Library, Messages.Function()};

    ShownWindow()
    {
        Window.Load();
        Window.show();
        if (!QTest::qWaitForWindowExposed(&Window))
            qFatal("window not exposed");
        Library.Calls.clear();
    }

    QStringList Table() const { return TableTexts(Window); }
};
