#pragma once

#include "measure/measurement.h"

#include <QLabel>

// A label that shows a reading in volts: Label1 .. Label24 (the table) and
// Label25 (the mean). Screen readers name it by the reading it holds.
class ReadoutLabel : public QLabel
{
    Q_OBJECT

public:
    ReadoutLabel(int number, QWidget *parent);

    // 1 .. 24 for the table's cells, ReadoutLabelNumber for the mean.
    int Number() const { return ReadingNumber; }

private:
    int ReadingNumber;
};
