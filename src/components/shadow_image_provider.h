#pragma once

#include <QQuickImageProvider>

// Renders blurred rounded-rectangle shadows as nine-patch images, so that card
// shadows cost one cached image blit and look the same with or without a GPU.
// Id: "<blur>/<radius>/<AARRGGBB>", e.g. "image://shadow/28/32/171E5F8C".
class ShadowImageProvider : public QQuickImageProvider
{
public:
    static inline const QString kId = QStringLiteral("shadow");

    ShadowImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The shadow of a rounded rectangle with corner `radius`, blurred by `blur`;
    // the image is 2 × (radius + blur) + 1 square and stretches in its middle row/column.
    static QImage render(int blur, int radius, QColor color);
};
