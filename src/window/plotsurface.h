#pragma once

#include "drawing/plotpicture.h"

#include <QWidget>

// The drawing surface Picture1: shows its PlotPicture on a white area. It
// keeps the picture drawn on it, so a covered or minimised window shows it
// again; the picture follows the widget's size and screen scale.
class PlotSurface : public QWidget
{
    Q_OBJECT

public:
    explicit PlotSurface(QWidget *parent);

    // What the run draws on. Lines in the foreground colour take the system
    // colour for button text.
    PlotPicture &Picture();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FitPicture();
    void Changed(const QRect &area);

    PlotPicture Drawn;
    QRect Unpainted; // what changed since the last paint, in logical pixels
};
