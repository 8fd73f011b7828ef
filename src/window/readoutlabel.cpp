/*
 * Creates a readout label whose text starts as L followed by its number.
 */
#include "window/readoutlabel.h"

ReadoutLabel::ReadoutLabel(int number, QWidget *parent)
    : QLabel(QStringLiteral("L%1").arg(number), parent)
    , ReadingNumber(number)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}
