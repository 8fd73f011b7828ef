#pragma once

class Vantrel;

// How many readings of 0 or less one slot may get in a row before a run gives
// up: about two seconds against a silent device.
inline constexpr int MaxRejectedReadings = 10;

// A run that has held the window this long shows the busy cursor until it ends.
inline constexpr int BusyAfterMilliseconds = 200;

// One measurement run: 32 accepted readings in Samples slots 1, 6, ..., 156,
// each drawn as a bar and shown in Label25 as it arrives, then the table and
// the mean. A run whose slot gets MaxRejectedReadings rejections in a row
// stops the auto-repeat and says why; the table keeps the last complete run.
void RunMeasurement(Vantrel &window);

// Label1 .. Label24 from slots 1, 6, ..., 116, then ShowAverage.
void ShowTable(Vantrel &window);

// Bars of the 24 table readings and their mean in Label25.
void ShowAverage(Vantrel &window);
