#include "drawing/plotpicture.h"

#include <QPainter>

#include <algorithm>

PlotPicture::PlotPicture(std::function<void(const QRect &)> changed)
    : Changed(std::move(changed))
{}

void PlotPicture::Fit(QSize pixels, qreal ratio)
{
    if (Pixels.size() == pixels && Pixels.devicePixelRatio() == ratio)
        return;
    QImage fitted(pixels, QImage::Format_RGB32);
    fitted.fill(Qt::white);
    if (!Pixels.isNull()) {
        QPainter painter(&fitted);
        painter.drawImage(fitted.rect(), Pixels, Pixels.rect());
    }
    fitted.setDevicePixelRatio(ratio);
    Pixels = std::move(fitted);
}

void PlotPicture::Clear()
{
    Pixels.fill(Qt::white);
    if (Changed)
        Changed(QRectF(QPointF(0, 0), QSizeF(Pixels.size()) / Pixels.devicePixelRatio())
                    .toAlignedRect());
}

QPoint PlotPicture::ToPixel(QPointF point) const
{
    // The last pixel column and row carry x = 500 and y = 260.
    return QPoint(qRound(point.x() * (Pixels.width() - 1) / UnitsAcross),
                  qRound(point.y() * (Pixels.height() - 1) / UnitsDown));
}

void PlotPicture::Line(QPointF from, QPointF to, const QColor &colour)
{
    if (Pixels.isNull())
        return;
    const QPoint a = ToPixel(from);
    const QPoint b = ToPixel(to);
    const QRect span(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    if (span.width() == 1 || span.height() == 1) {
        // Every line of the grid and every bar is upright or level: set its
        // pixels directly, an order of magnitude faster than stroking.
        // One detach check for the whole line, not one per row.
        const QRect visible = span & Pixels.rect();
        const QRgb pixel = colour.rgb();
        uchar *const bits = Pixels.bits();
        const qsizetype stride = Pixels.bytesPerLine();
        for (int y = visible.top(); y <= visible.bottom(); ++y) {
            QRgb *row = reinterpret_cast<QRgb *>(bits + y * stride);
            std::fill(row + visible.left(), row + visible.right() + 1, pixel);
        }
    } else {
        const qreal ratio = Pixels.devicePixelRatio();
        Pixels.setDevicePixelRatio(1); // draw in device pixels
        QPainter painter(&Pixels);
        painter.setPen(QPen(colour, 0)); // cosmetic: one device pixel wide
        painter.drawLine(a, b);
        painter.end();
        Pixels.setDevicePixelRatio(ratio);
    }
    if (Changed) {
        const qreal ratio = Pixels.devicePixelRatio();
        const QRect pixels = span.adjusted(-1, -1, 1, 1);
        Changed(QRectF(pixels.topLeft() / ratio, pixels.size() / ratio).toAlignedRect());
    }
}
