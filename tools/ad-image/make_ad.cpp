// Draws the profile screen's advertisement banner and writes it as a JPEG:
//   ad-image <output.jpg> [width]
// A 16 : 9 picture: a deep night gradient, a dotted globe with routes between
// glowing nodes, the brand name and a short promise. Drawn at 1280 wide so it
// stays sharp on HiDPI screens at the banner's usual 500–850 logical pixels.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>

namespace {

// All drawing below uses this 1280 x 720 space. main() scales it to the requested width, so
// positions and sizes in the code are not output pixels.
constexpr double kWidth = 1280;
constexpr double kHeight = 720;

// A point on a globe of radius r centred at c, seen from the front, for a
// latitude and longitude in degrees; hidden points are reported through `front`.
QPointF onGlobe(QPointF c, double r, double latitude, double longitude, double tilt, bool *front)
{
    const double lat = qDegreesToRadians(latitude);
    const double lon = qDegreesToRadians(longitude);
    double x = std::cos(lat) * std::sin(lon);
    double y = std::sin(lat);
    double z = std::cos(lat) * std::cos(lon);
    // Tilt the globe towards the viewer.
    const double t = qDegreesToRadians(tilt);
    // Turning about the horizontal axis brings the north pole forward. With tilt 18, latitude 0
    // and longitude 0 give y2 = -0.31 and z2 = 0.95: in front, but below the centre.
    const double y2 = y * std::cos(t) - z * std::sin(t);
    const double z2 = y * std::sin(t) + z * std::cos(t);
    *front = z2 > 0;
    // Screen y grows downwards, hence the minus.
    return {c.x() + r * x, c.y() - r * y2};
}

void drawGlobe(QPainter &p, QPointF centre, double radius)
{
    QRadialGradient halo(centre, radius * 1.35);
    // The gradient holds its first colour up to 0.70 * 1.35 = 0.945 of the globe's radius. The
    // body drawn later covers that part, so only the fading rim shows.
    halo.setColorAt(0.70, QColor(32, 201, 120, 60));
    halo.setColorAt(1.0, QColor(32, 201, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, radius * 1.35, radius * 1.35);

    QRadialGradient body(centre + QPointF(-radius * 0.35, -radius * 0.4), radius * 1.4);
    body.setColorAt(0, QColor(0x1F, 0x2A, 0x37));
    body.setColorAt(1, QColor(0x0B, 0x11, 0x18));
    p.setBrush(body);
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    p.drawEllipse(centre, radius, radius);

    // Dotted parallels and meridians.
    p.setPen(Qt::NoPen);
    for (int lat = -75; lat <= 75; lat += 15) {
        for (int lon = -180; lon < 180; lon += 6) {
            bool front = false;
            // The rings are complete, so the 20 only shifts the dots along them. The tilt has to
            // match the one main() uses for the cities, or the nodes would not sit on this grid.
            const QPointF at = onGlobe(centre, radius, lat, lon + 20, 18, &front);
            if (!front)
                continue;
            p.setBrush(QColor(255, 255, 255, lat % 30 == 0 ? 70 : 40));
            p.drawEllipse(at, 2.2, 2.2);
        }
    }
}

void drawRoute(QPainter &p, QPointF from, QPointF to, double lift)
{
    QPainterPath arc(from);
    // A quadratic curve rises only half way to its control point, so a lift of 95 raises the
    // middle of the route by 47.5.
    const QPointF middle = (from + to) / 2 - QPointF(0, lift);
    arc.quadTo(middle, to);
    p.setBrush(Qt::NoBrush);
    // The wide translucent stroke goes first and shows as a glow around and between the dashes.
    p.setPen(QPen(QColor(32, 201, 120, 60), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
    p.setPen(QPen(QColor(0x5B, 0xF0, 0xA8), 3, Qt::DashLine, Qt::RoundCap));
    p.drawPath(arc);
}

void drawNode(QPainter &p, QPointF at, double size)
{
    QRadialGradient glow(at, size * 3);
    glow.setColorAt(0, QColor(32, 201, 120, 150));
    glow.setColorAt(1, QColor(32, 201, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(at, size * 3, size * 3);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(0x20, 0xC9, 0x78));
    p.drawEllipse(at, size, size);
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to exist before fonts are used; Qt does not support drawing text without it.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.jpg> [width]\n", argv[0]);
        return 2;
    }
    // atoi() gives 0 for text that is not a number, which the minimum below then rejects.
    const int width = argc > 2 ? std::atoi(argv[2]) : int(kWidth);
    if (width < 160) {
        std::fprintf(stderr, "width must be at least 160\n");
        return 2;
    }
    const double s = width / kWidth;

    // Keeps 16 : 9 whatever the width: 640 gives a height of 360.
    QImage image(width, qRound(width * kHeight / kWidth), QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(s, s);

    QLinearGradient sky(0, 0, kWidth, kHeight);
    sky.setColorAt(0, QColor(0x09, 0x09, 0x0B));
    sky.setColorAt(0.55, QColor(0x12, 0x1A, 0x22));
    sky.setColorAt(1, QColor(0x0C, 0x3B, 0x2B));
    p.fillRect(QRectF(0, 0, kWidth, kHeight), sky);

    // Faint stars.
    for (int i = 0; i < 90; ++i) {
        // Fixed steps wrapped at the edges scatter the dots, yet repeat exactly in each run: i =
        // 10 gives 1416, which wraps to x = 136.
        const double x = std::fmod(i * 137.5 + 41, kWidth);
        const double y = std::fmod(i * 89.3 + 17, kHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 25 + (i * 37) % 60));
        p.drawEllipse(QPointF(x, y), 1.4, 1.4);
    }

    const QPointF centre(920, 400);
    const double radius = 250;
    drawGlobe(p, centre, radius);

    struct City { double lat; double lon; };
    const City cities[] = {{35, 140}, {22, 114}, {1, 104}, {51, 0}, {40, -74}, {-33, 151}};
    QList<QPointF> points;
    for (const City &city : cities) {
        bool front = false;
        // Subtracting 95 turns that meridian to the front. Five of the six cities stay visible;
        // {40, -74} lands at longitude -169, on the far side, and is left out.
        const QPointF at = onGlobe(centre, radius, city.lat, city.lon - 95, 18, &front);
        if (front)
            points.append(at);
    }
    // Each route starts at the first visible city and is lifted 25 more than the one before: 95,
    // 120, 145, 170. With no points the loop does not run, so first() is not called on an empty
    // list.
    for (int i = 1; i < points.size(); ++i)
        drawRoute(p, points.first(), points[i], 70 + 25 * i);
    // Nodes go on top to cover the ends of the routes.
    for (const QPointF &at : points)
        drawNode(p, at, 9);

    // Brand and promise.
    QFont brand(QStringLiteral("WenQuanYi Micro Hei"));
    brand.setPixelSize(84);
    brand.setWeight(QFont::Bold);
    p.setFont(brand);
    p.setPen(Qt::white);
    p.drawText(QPointF(88, 250), QStringLiteral("VeyraVPN"));

    QFont line(QStringLiteral("WenQuanYi Micro Hei"));
    line.setPixelSize(46);
    line.setWeight(QFont::DemiBold);
    p.setFont(line);
    p.setPen(QColor(0x5B, 0xF0, 0xA8));
    p.drawText(QPointF(90, 330), QStringLiteral("全球节点 一键畅连"));

    QFont small(QStringLiteral("WenQuanYi Micro Hei"));
    small.setPixelSize(28);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 190));
    p.drawText(QPointF(92, 390), QStringLiteral("高速稳定 · 智能选路 · 隐私保护"));

    // The call to action.
    const QRectF pill(90, 450, 300, 78);
    QLinearGradient green(pill.topLeft(), pill.topRight());
    green.setColorAt(0, QColor(0x20, 0xC9, 0x78));
    green.setColorAt(1, QColor(0x12, 0xAA, 0x69));
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    // A corner radius of half the height, 78 / 2, makes the ends semicircles.
    p.drawRoundedRect(pill, 39, 39);
    QFont action(QStringLiteral("WenQuanYi Micro Hei"));
    action.setPixelSize(32);
    action.setWeight(QFont::Bold);
    p.setFont(action);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, QStringLiteral("立即升级 →"));
    p.end();

    if (!image.save(QString::fromLocal8Bit(argv[1]), "JPG", 88)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
