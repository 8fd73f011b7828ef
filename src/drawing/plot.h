#pragma once

class PlotPicture;

// Clears the plot and draws the grid: green lines every 25 units, and
// foreground lines at x = 125, 250, 375, 500 and y = 10, 135, 260.
void DrawGrid(PlotPicture &plot);

// Bar bases: readings during acquisition stand 60 units higher than the
// results, where reading 0 sits on the bottom line.
inline constexpr int AcquisitionBase = 200;
inline constexpr int ResultBase = 260;

// Draws the bar of `reading` at `slot`: a foreground line from (slot, 250) to
// (slot, base - reading).
void DrawBar(PlotPicture &plot, int slot, int reading, int base);
