// Draws the VeyraVPN brand mark and writes it as a PNG:
//   brand-logo <output.png> [size]
// The mark: a bold "V" in near-black whose right stroke ends in a green node,
// with a soft arc behind it for the route. Drawn large so it stays sharp on
// HiDPI screens when shown at 92 logical pixels.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.png> [size]\n", argv[0]);
        return 2;
    }
    const int size = argc > 2 ? std::atoi(argv[2]) : 512;
    const double s = size / 512.0;

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(s, s);

    // Route arc behind the letter.
    QPen arc(QColor(0x20, 0xC9, 0x78, 70), 22, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    p.drawArc(QRectF(86, 96, 340, 340), 200 * 16, 140 * 16);

    // The V.
    QPainterPath v;
    v.moveTo(126, 132);
    v.lineTo(256, 392);
    v.lineTo(386, 132);
    QLinearGradient ink(0, 120, 0, 400);
    ink.setColorAt(0, QColor(0x3F, 0x3F, 0x46));
    ink.setColorAt(1, QColor(0x09, 0x09, 0x0B));
    p.setPen(QPen(QBrush(ink), 64, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);

    // The node at the end of the right stroke.
    p.setPen(QPen(Qt::white, 14));
    p.setBrush(QColor(0x20, 0xC9, 0x78));
    p.drawEllipse(QPointF(386, 132), 40, 40);
    p.end();

    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
