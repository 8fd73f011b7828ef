/*
 * Maps a tri-state check box to a PortMark both ways: checked is Chosen, indeterminate is FellBack
 * and unchecked is NotChosen, while a user's click never lands on indeterminate.
 */
#include "window/portbox.h"

PortBox::PortBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{}

void PortBox::nextCheckState()
{
    // QCheckBox would cycle through indeterminate once code has set it.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

PortMark PortBox::Mark() const
{
    switch (checkState()) {
        case Qt::Checked: return PortMark::Chosen;
        case Qt::PartiallyChecked: return PortMark::FellBack;
        // Any other state, unchecked included, reads as NotChosen.
        default: return PortMark::NotChosen;
    }
}

void PortBox::SetMark(PortMark mark)
{
    switch (mark) {
        case PortMark::NotChosen: setCheckState(Qt::Unchecked); break;
        case PortMark::Chosen: setCheckState(Qt::Checked); break;
        case PortMark::FellBack: setCheckState(Qt::PartiallyChecked); break;
    }
}
