#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

// The picture of the plot Picture1, in plot units: x 0..500 across its whole
// width and y 0..260 down its whole height, origin top left. It is drawn on
// in device pixels, lines one pixel wide and clipped to the picture; whoever
// shows it is told which part changed.
class PlotPicture
{
public:
    static constexpr double UnitsAcross = 500;
    static constexpr double UnitsDown = 260;

    // `changed` hears of each part that changed, in logical pixels.
    explicit PlotPicture(std::function<void(const QRect &)> changed = {});

    // Sizes the picture in device pixels for a screen scale of `ratio`;
    // what was drawn is kept, stretched to fit.
    void Fit(QSize pixels, qreal ratio);

    // Erases the whole picture to white.
    void Clear();

    // Draws a straight line between two points in plot units.
    void Line(QPointF from, QPointF to, const QColor &colour);

    // The colour of lines drawn in the foreground colour.
    QColor ForegroundColour() const { return Foreground; }
    void SetForegroundColour(const QColor &colour) { Foreground = colour; }

    // The picture as it stands, one pixel per device pixel.
    const QImage &Image() const { return Pixels; }

private:
    // The device pixel that a point in plot units falls on.
    QPoint ToPixel(QPointF point) const;

    QImage Pixels;
    QColor Foreground = Qt::black;
    std::function<void(const QRect &)> Changed;
};
