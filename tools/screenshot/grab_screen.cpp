// Saves a picture of the whole screen of the running display (X11), after a
// pause: what a user sees, tray and menus included.
//   veyra-screen-grab <out.png> [delay-ms]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out.png> [delay-ms]\n", argv[0]);
        return 2;
    }
    if (argc > 2)
        QThread::msleep(std::strtoul(argv[2], nullptr, 10));
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot grab the screen into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
