#pragma once

class QWidget;

// Lets screen readers name what the window shows: the plot as a graphic,
// each table cell and the readout by the reading it shows ("Reading 7:
// 2.990 V", "Mean: 2.392 V"). The value is in the name because that is what
// Qt's platform bridges carry for static text: AT-SPI's accessible name on
// Linux, UI Automation's Name property on Windows. Installed once, by the
// first window.
void InstallAccessibility();

// While a run goes, the readout's changes (one a reading) are kept from
// screen readers; when it ends, its value is announced once.
void HoldReadoutChanges(QWidget *readout);
void AnnounceReadout(QWidget *readout);
