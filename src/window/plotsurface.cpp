/*
 * Shows a PlotPicture on a widget. The picture reports each area drawn to Changed, which widens
 * one pending rectangle and schedules an update. paintEvent copies the requested areas out of the
 * picture's image, scaled by its pixel ratio. The picture is refitted to the widget's size and
 * screen scale when handed out, on each paint and on each resize.
 */
#include "window/plotsurface.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

PlotSurface::PlotSurface(QWidget *parent)
    : QWidget(parent)
    , Drawn([this](const QRect &area) { Changed(area); })
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    Drawn.SetForegroundColour(palette().color(QPalette::ButtonText));
}

PlotPicture &PlotSurface::Picture()
{
    FitPicture();
    return Drawn;
}

void PlotSurface::FitPicture()
{
    const qreal ratio = devicePixelRatioF();
    Drawn.Fit((QSizeF(size()) * ratio).toSize(), ratio);
}

void PlotSurface::Changed(const QRect &area)
{
    // One growing rectangle instead of a region of many: a grid's 38 lines
    // and a run's bars cost one update each only while they spread it.
    if (Unpainted.contains(area))
        return;
    Unpainted |= area;
    update(Unpainted);
}

void PlotSurface::paintEvent(QPaintEvent *event)
{
    // Emptied before painting, so the next change schedules a fresh update rather than being
    // skipped as already covered.
    Unpainted = QRect();
    FitPicture();
    const QImage &image = Drawn.Image();
    QPainter painter(this);
    for (const QRect &area : event->region())
        painter.drawImage(area, image,
                          QRectF(QPointF(area.topLeft()) * image.devicePixelRatio(),
                                 QSizeF(area.size()) * image.devicePixelRatio()));
}

void PlotSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitPicture();
}

void PlotSurface::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        Drawn.SetForegroundColour(palette().color(QPalette::ButtonText));
}
