#pragma once

// Recordings looked back at without a window, for scripts and daily
// reports: vantrel --plot FILE... -o OUT.png (or .svg) draws them as the
// trend draws, each run's mean over clock time and its lowest to highest
// reading as a band; vantrel --stats FILE... prints the figures of their
// runs. The files (csv, json lines or influx lines, as --measure writes
// them, or folders of them) are read as one history, in time order, as the
// trend window reads them.

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

struct PlotOptions
{
    QStringList files; // recordings, and folders of them
    QString output;    // .png or .svg; none for the figures
    QSize size{1200, 600};
    std::optional<qint64> from, to; // milliseconds since the epoch
};

// Reads `options.files`, writes the picture to `options.output` and returns
// the exit status: 0, 6 when the picture could not be written, or 8 when
// a file could not be read or they hold no runs (in view). Lines that are
// not records, and files that overlap in time, are named on `err`. Needs a
// QGuiApplication.
int PlotRecording(const PlotOptions &options, std::FILE *err);

// Reads `options.files` as PlotRecording does, summing the runs as they
// come rather than keeping them, and writes the figures of
// their runs from `options.from` to `options.to` to `out` as csv, with its
// header: 0, 6 or 7 when they could not be written (as --measure), or 8.
// Needs a QCoreApplication.
int PrintFigures(const PlotOptions &options, std::FILE *out, std::FILE *err);
