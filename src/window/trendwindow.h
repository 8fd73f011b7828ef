#pragma once

// The trend: a second window that shows each completed run's mean over clock
// time, with the lowest to highest of its readings as a band around it, and
// the latest run's mean, min, max and standard deviation written out. It
// shows the trend that the main window keeps, and remembers nothing itself.

#include "drawing/trendpicture.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// The drawing of one view of a trend.
class TrendPlot : public QWidget
{
    Q_OBJECT

public:
    TrendPlot(const TrendHistory &trend, QWidget *parent);

    TrendSpan View;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TrendHistory &Trend;
};

class TrendWindow : public QWidget
{
    Q_OBJECT

public:
    // A window of its own over `parent`, which owns `trend` and closes it.
    TrendWindow(const TrendHistory &trend, QWidget *parent);

    // The trend has one run more.
    void RunAdded();
    // Pauses the view, or resumes it and catches up.
    void SetPaused(bool paused);

    QComboBox *const Span;    // the last minute, 10 minutes, hour, everything
    QPushButton *const Pause; // freezes the view while runs go on
    QLabel *const Latest;     // the latest run's values and the number of runs
    TrendPlot *const Plot;

private:
    // Takes the view's times anew, for its runs and the span chosen, and
    // shows it: the latest run's values and the plot.
    void UpdateView();
    // Writes out the latest run's values and the number of runs.
    void ShowLatest();

    const TrendHistory &Trend;
};
