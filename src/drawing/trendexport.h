#pragma once

// A trend's picture as a file or an image: a caption over the drawing of a
// span, as PNG or SVG, the same from the window and from the command line.

#include "drawing/trendpicture.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

enum class PictureFormat { Png, Svg };

// The format a picture file's name asks for: .svg, else PNG.
PictureFormat PictureFormatOf(const QString &fileName);

// `span` of `trend` under `caption`, `size` pixels.
QImage TrendImage(const TrendHistory &trend, const TrendSpan &span, const QString &caption,
                  QSize size);

// The same as the bytes of a PNG or SVG file; empty when it could not be
// made (an image too large for the memory there is).
QByteArray TrendPicture(const TrendHistory &trend, const TrendSpan &span, const QString &caption,
                        QSize size, PictureFormat format);
