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

// A port check box. Code may set any of the three states; a user's click only
// toggles between unchecked and checked, and from indeterminate gives checked.
class PortBox : public QCheckBox, public PortToggle
{
    Q_OBJECT

public:
    PortBox(const QString &text, QWidget *parent);

    Qt::CheckState State() const override { return checkState(); }
    void SetState(Qt::CheckState state) override { setCheckState(state); }

protected:
    void nextCheckState() override;
};
