#pragma once

#include <QImage>
#include <QWidget>

// The drawing surface Picture1: a white area in plot units, x 0..500 across
// its whole width and y 0..260 down its whole height, origin top left.
// It keeps the picture drawn on it, so a covered or minimised window shows it
// again; lines are one device pixel wide and clipped to the area.
class PlotSurface : public QWidget
{
    Q_OBJECT

public:
    static constexpr double UnitsAcross = 500;
    static constexpr double UnitsDown = 260;

    explicit PlotSurface(QWidget *parent);

    // Erases the whole picture to white.
    void Clear();

    // Draws a straight line between two points in plot units.
    void Line(QPointF from, QPointF to, const QColor &colour);

    // The colour of lines drawn in the foreground colour: the system colour
    // for button text.
    QColor ForegroundColour() const;

    // The picture as it stands, one pixel per device pixel.
    const QImage &Picture() const { return Image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FitImage();
    // The device pixel that a point in plot units falls on.
    QPoint ToPixel(QPointF point) const;

    QImage Image;
};
