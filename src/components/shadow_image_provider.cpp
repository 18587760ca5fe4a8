/*
 * Builds shadow images on request: the id is parsed into blur, corner radius and colour, an opaque
 * shape is drawn into a mask, the mask's alpha is blurred, and its middle is cropped and tinted.
 */
#include "components/shadow_image_provider.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <vector>

namespace {

// One horizontal and one vertical box blur of the alpha channel.
void boxBlurAlpha(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(std::max(w, h));
    const auto blurLine = [&](auto get, auto set, int length) {
        // The setter overwrites the pixels being read, so the sums work from this copy.
        for (int i = 0; i < length; ++i)
            line[i] = get(i);
        int sum = 0;
        const int window = 2 * radius + 1;
        // Positions past an end repeat the edge sample, so the sum holds 2 * radius + 1 values
        // everywhere and one divisor fits.
        for (int i = -radius; i <= radius; ++i)
            sum += line[std::clamp(i, 0, length - 1)];
        for (int i = 0; i < length; ++i) {
            set(i, sum / window);
            // Slides the window by one: with radius 1, going from 0 to 1 adds sample 2 and drops
            // the clamped sample 0.
            sum += line[std::clamp(i + radius + 1, 0, length - 1)] - line[std::clamp(i - radius, 0, length - 1)];
        }
    };
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        blurLine([&](int x) { return qAlpha(row[x]); }, [&](int x, int a) { row[x] = qRgba(0, 0, 0, a); }, w);
    }
    for (int x = 0; x < w; ++x) {
        blurLine([&](int y) { return qAlpha(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x]); },
                 [&](int y, int a) { reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(0, 0, 0, a); }, h);
    }
}

} // namespace

ShadowImageProvider::ShadowImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage ShadowImageProvider::render(int blur, int radius, QColor color)
{
    // The limits bound the result to 385 pixels a side and the mask to 513.
    blur = std::clamp(blur, 0, 64);
    radius = std::clamp(radius, 0, 128);
    const int edge = radius + blur;
    const int size = 2 * edge + 1;
    // Draw the shape with room for the blur, blur it, then tint it.
    QImage mask(size + 2 * blur, size + 2 * blur, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the blur accesses the pixels directly.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(2 * blur, 2 * blur, size - 2 * blur, size - 2 * blur), radius, radius);
    }
    // Three box blurs approximate a Gaussian; a blur "radius" is about two sigmas.
    const int pass = std::max(1, blur / 3);
    // For blur 28 each pass has radius 9, so the three together spread 27 pixels, inside the
    // 28-pixel border of the result.
    for (int i = 0; i < 3; ++i)
        boxBlurAlpha(mask, pass);

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < size; ++y) {
        // Skips the mask's outer margin of `blur` pixels on each side.
        const auto *src = reinterpret_cast<const QRgb *>(mask.constScanLine(y + blur));
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            // Mask alpha 128 with colour alpha 23 gives 2944 / 255 = 11.
            const int alpha = qAlpha(src[x + blur]) * color.alpha() / 255;
            dst[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), alpha));
        }
    }
    return image;
}

QImage ShadowImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(u'/');
    bool ok = parts.size() == 3;
    // Each conversion rewrites `ok`, so one bad field skips the rest and yields the 1x1 image.
    const int blur = ok ? parts[0].toInt(&ok) : 0;
    const int radius = ok ? parts[1].toInt(&ok) : 0;
    const quint32 argb = ok ? parts[2].toUInt(&ok, 16) : 0;
    const QImage image = ok ? render(blur, radius, QColor::fromRgba(argb)) : QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    if (size)
        *size = image.size();
    return image;
}
