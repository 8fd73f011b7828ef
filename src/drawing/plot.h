#pragma once

class PlotPicture;

// Clears the plot and draws the grid: green lines every 25 units, and
// foreground lines at x = 125, 250, 375, 500 and y = 10, 135, 260.
void DrawGrid(PlotPicture &plot);

// Draws the bar of `reading` at `slot`: a foreground line from (slot, 250) to
// (slot, base - reading).
void DrawBar(PlotPicture &plot, int slot, int reading, int base);
