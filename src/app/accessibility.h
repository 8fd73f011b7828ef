#pragma once

// Lets screen readers name what the window shows: the plot as a graphic,
// each table cell as the reading it holds, Label25 as the mean. Installed
// once, by the first window.
void InstallAccessibility();
