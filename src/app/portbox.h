#pragma once

#include <QCheckBox>

// A port check box. Code may set any of the three states; a user's click only
// toggles between unchecked and checked, and from indeterminate gives checked.
class PortBox : public QCheckBox
{
    Q_OBJECT

public:
    PortBox(const QString &text, QWidget *parent);

protected:
    void nextCheckState() override;
};
