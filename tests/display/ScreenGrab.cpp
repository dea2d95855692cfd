// Saves the whole screen as the X server answers a GetImage on the root window (what
// screenshot tools read), so the real-display suite can check painting both there and in the
// server's frame buffer. Usage: ScreenGrab OUT.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ScreenGrab OUT.png\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    std::fprintf(stderr, "ScreenGrab: no screen\n");
    return 1;
  }
  const QPixmap shot = screen->grabWindow(0);
  if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "ScreenGrab: cannot grab the screen into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
