#pragma once

#include "drawing/trendnavigation.h"
#include "drawing/trendpicture.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

// The drawing of one view of a trend, and what the pointer and the keyboard
// do to it: Left and Right move the cursor run by run, Up and + zoom in,
// Down and - out, Shift with Left or Right pans, Home and a double-click
// show everything, Backspace goes back; M (or a Ctrl+click) marks the run
// read out, two marks making a span of their own, and Shift+M clears them.
class TrendPlot : public QWidget
{
    Q_OBJECT

public:
    TrendPlot(const TrendHistory &trend, QWidget *parent);

    // What following shows now (the span chosen, up to the present); the
    // view shown is that until the user zooms or pans.
    void SetFollowed(const TrendSpan &followed);
    TrendSpan Shown() const;
    // The run read out, by number (see TrendHistory::Added), while there is one.
    std::optional<std::uint64_t> Cursor() const { return Reading; }
    // The runs were replaced (a file read again): no run read out, no view
    // held or remembered, no marks.
    void Reset();
    // The span between the two marks, once there are two (monotonic).
    std::optional<TimeRange> Marked() const;

    TrendNavigation Navigation;

signals:
    // The view or the run read out changed.
    void ViewChanged();
    void CursorMoved();
    void MarksChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TimeRange ShownRange() const;
    // Where `x` falls across the plot, 0 at its left edge and 1 at its right.
    double Across(double x) const;
    void Changed();
    void ReadAt(double x);
    void MoveCursor(int runs);
    // Marks the run read out; a third mark starts a new pair.
    void Mark();

    const TrendHistory &Trend;
    TrendSpan Followed;
    std::optional<std::uint64_t> Reading;
    std::vector<qint64> Marks; // at most two, by the monotonic clock
    std::optional<double> DragFrom;
    TimeRange DragView;
    bool Dragged = false;
};
