#pragma once

#include "link/portselection.h"

#include <QCheckBox>

// A box's state changed, by a click or by code. stateChanged is deprecated
// from Qt 6.9; checkStateChanged exists from 6.7.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
inline constexpr auto BoxStateChanged = &QCheckBox::checkStateChanged;
#else
inline constexpr auto BoxStateChanged = &QCheckBox::stateChanged;
#endif

// A port check box: unchecked, checked, or indeterminate for the start-up's
// fall-back. Code may set any of the three states; a user's click only
// toggles between unchecked and checked, and from indeterminate gives checked.
class PortBox : public QCheckBox
{
    Q_OBJECT

public:
    PortBox(const QString &text, QWidget *parent);

    PortMark Mark() const;
    void SetMark(PortMark mark);

protected:
    void nextCheckState() override;
};
