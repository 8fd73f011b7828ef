#include "app/portbox.h"

PortBox::PortBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{}

void PortBox::nextCheckState()
{
    // QCheckBox would cycle through indeterminate once code has set it.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
