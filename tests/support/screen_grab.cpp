// Saves what an X screen shows as a PNG, for the README's pictures of the
// windows: screen_grab FILE.png (on the screen $DISPLAY names).
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: screen_grab FILE.png\n", stderr);
    return 2;
  }
  QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "screen_grab: cannot save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
