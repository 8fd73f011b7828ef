/*
 * Renders a trend span under a one-line caption, either into an image or as the bytes of a PNG or
 * SVG file. Draw paints the white background and the middle-elided caption, then hands the area
 * below to DrawTrend; TrendImage and the SVG path both go through it, so the two formats match.
 */
#include "drawing/trendexport.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

namespace {

void Draw(QPainter &painter, QSize size, const QString &caption, const TrendHistory &trend,
          const TrendSpan &span)
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const int line = painter.fontMetrics().height();
    painter.setPen(Qt::black);
    painter.drawText(QRect(8, 4, size.width() - 16, line), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(caption, Qt::ElideMiddle, size.width() - 16));
    // The caption takes one text line plus 8 pixels: with a 16-pixel line, the trend starts at y
    // 24.
    DrawTrend(painter, QRect(0, line + 8, size.width(), size.height() - line - 8), trend, span);
}

} // namespace

PictureFormat PictureFormatOf(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ? PictureFormat::Svg
                                                                          : PictureFormat::Png;
}

QImage TrendImage(const TrendHistory &trend, const TrendSpan &span, const QString &caption,
                  QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    Draw(painter, size, caption, trend, span);
    return image;
}

QByteArray TrendPicture(const TrendHistory &trend, const TrendSpan &span, const QString &caption,
                        QSize size, PictureFormat format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == PictureFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(caption);
        // The painter is destroyed at the end of this block, which finishes the SVG before the
        // bytes are returned.
        QPainter painter(&svg);
        Draw(painter, size, caption, trend, span);
    } else {
        const QImage image = TrendImage(trend, span, caption, size);
        // A null image, as when the size cannot be allocated, or a failed encode gives empty bytes
        // rather than a partial file.
        if (image.isNull() || !image.save(&buffer, "PNG"))
            return {};
    }
    return bytes;
}
