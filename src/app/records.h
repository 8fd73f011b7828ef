#pragma once

// A complete run as it leaves the program: a record on the command line, or
// the text that Copy puts on the clipboard. Both hand the readings to the
// user; the program stores nothing.

#include "measure/measurement.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

struct RunRecord
{
    QDateTime end;                                   // when the run ended
    QString port;                                    // "COM4" or "COM3"
    QString device;                                  // the device behind it, e.g. "/dev/ttyS3"
    std::array<std::int16_t, TableCells> readings{}; // Label1 .. Label24's
    float average = 0;                               // the run's Average, as the readout shows it
};

enum class RecordFormat {
    Csv,  // a header line, then a line a run; a point and three decimals
    Json, // one object a line (JSON Lines), the raw readings beside the volts
    Text, // the table as the window lays it out and the mean, for a person
};

// What goes before the first record: the header line of csv, else nothing.
QString RecordHeader(RecordFormat format);

// One run's record, with its line end.
QString FormatRecord(const RunRecord &record, RecordFormat format);

// Tab-separated, as a spreadsheet pastes it into cells: a header row, then
// the time, the 24 readings in the table's order and the mean, as the window
// shows them (the user's decimal separator).
QString ClipboardText(const RunRecord &record);
