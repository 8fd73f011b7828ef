#pragma once

// Drawing a recording without a window, for scripts and daily reports:
// vantrel --plot FILE -o OUT.png (or .svg). The file is read as the trend
// window reads one (csv, json lines or influx lines, as --measure writes
// them) and drawn as the trend draws: each run's mean over clock time, its
// lowest to highest reading as a band.

#include <QSize>
#include <QString>

#include <cstdio>
#include <optional>

struct PlotOptions
{
    QString file;
    QString output; // .png or .svg
    QSize size{1200, 600};
    std::optional<qint64> from, to; // milliseconds since the epoch
};

// Reads `options.file`, writes the picture to `options.output` and returns
// the exit status: 0, 6 when the picture could not be written, or 8 when
// the file could not be read or holds no runs (in view). Lines that are not
// records are named on `err`. Needs a QGuiApplication.
int PlotRecording(const PlotOptions &options, std::FILE *err);
