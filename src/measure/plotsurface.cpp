#include "measure/plotsurface.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

PlotSurface::PlotSurface(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotSurface::FitImage()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (Image.size() == pixels && Image.devicePixelRatio() == ratio)
        return;
    // A new screen scale or size keeps what was drawn, stretched to fit.
    QImage fitted(pixels, QImage::Format_RGB32);
    fitted.fill(Qt::white);
    if (!Image.isNull()) {
        QPainter painter(&fitted);
        painter.drawImage(fitted.rect(), Image, Image.rect());
    }
    fitted.setDevicePixelRatio(ratio);
    Image = std::move(fitted);
}

void PlotSurface::Clear()
{
    FitImage();
    Image.fill(Qt::white);
    update();
}

QPoint PlotSurface::ToPixel(QPointF point) const
{
    // The last pixel column and row carry x = 500 and y = 260.
    return QPoint(qRound(point.x() * (Image.width() - 1) / UnitsAcross),
                  qRound(point.y() * (Image.height() - 1) / UnitsDown));
}

void PlotSurface::Line(QPointF from, QPointF to, const QColor &colour)
{
    FitImage();
    const QPoint a = ToPixel(from);
    const QPoint b = ToPixel(to);
    const QRect span(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    if (span.width() == 1 || span.height() == 1) {
        // Every line of the grid and every bar is upright or level: set its
        // pixels directly, an order of magnitude faster than stroking.
        const QRect visible = span & Image.rect();
        const QRgb pixel = colour.rgb();
        for (int y = visible.top(); y <= visible.bottom(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(Image.scanLine(y));
            std::fill(row + visible.left(), row + visible.right() + 1, pixel);
        }
    } else {
        const qreal ratio = Image.devicePixelRatio();
        Image.setDevicePixelRatio(1); // draw in device pixels
        QPainter painter(&Image);
        painter.setPen(QPen(colour, 0)); // cosmetic: one device pixel wide
        painter.drawLine(a, b);
        painter.end();
        Image.setDevicePixelRatio(ratio);
    }
    const qreal ratio = Image.devicePixelRatio();
    const QRect pixels = span.adjusted(-1, -1, 1, 1);
    update(QRectF(pixels.topLeft() / ratio, pixels.size() / ratio).toAlignedRect());
}

QColor PlotSurface::ForegroundColour() const
{
    return palette().color(QPalette::ButtonText);
}

void PlotSurface::paintEvent(QPaintEvent *event)
{
    FitImage();
    QPainter painter(this);
    for (const QRect &area : event->region())
        painter.drawImage(area, Image,
                          QRectF(QPointF(area.topLeft()) * Image.devicePixelRatio(),
                                 QSizeF(area.size()) * Image.devicePixelRatio()));
}

void PlotSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitImage();
}
