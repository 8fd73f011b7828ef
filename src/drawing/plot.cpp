/*
 * Draws the plot's grid and its bars onto a PlotPicture in plot units; the picture maps them to
 * device pixels and reports what changed.
 */
#include "drawing/plot.h"

#include "drawing/plotpicture.h"

namespace {

// 65280 in the 0x00BBGGRR form.
const QColor Green(0, 255, 0);

} // namespace

void DrawGrid(PlotPicture &plot)
{
    plot.Clear();
    const QColor foreground = plot.ForegroundColour();
    // Later lines lie over earlier ones where they coincide.
    for (int k = 0; k <= 20; ++k)
        plot.Line({25.0 * k, 260}, {25.0 * k, 0}, Green);
    // Drawn after the green lines so that they cover them; k starts at 1, which leaves x = 0 green
    // only.
    for (int k = 1; k <= 4; ++k)
        plot.Line({125.0 * k, 260}, {125.0 * k, 0}, foreground);
    for (int k = 1; k <= 10; ++k)
        plot.Line({500, 25.0 * k + 10}, {0, 25.0 * k + 10}, Green);
    for (int k = 0; k <= 2; ++k)
        plot.Line({500, 125.0 * k + 10}, {0, 125.0 * k + 10}, foreground);
}

void DrawBar(PlotPicture &plot, int slot, int reading, int base)
{
    // y grows downward, so a larger reading reaches higher: with base 250 and reading 100 the bar
    // runs from y 250 up to y 150.
    plot.Line({double(slot), 250}, {double(slot), double(base - reading)}, plot.ForegroundColour());
}
