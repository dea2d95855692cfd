// Prints the mouse events Qt delivers to a button, one a line (Press, Release, DblClick),
// so the real-display suite can compare a real double-click with the model the dialog tests
// use (tests/gui/DialogDriver.h). Ends after four events or ten seconds.
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {
class Probe : public QPushButton {
 public:
  Probe() : QPushButton("Double-click me") {}

 protected:
  bool event(QEvent* e) override {
    const char* name = nullptr;
    switch (e->type()) {
      case QEvent::MouseButtonPress: name = "Press"; break;
      case QEvent::MouseButtonRelease: name = "Release"; break;
      case QEvent::MouseButtonDblClick: name = "DblClick"; break;
      default: break;
    }
    if (name) {
      std::printf("%s\n", name);
      std::fflush(stdout);
      if (++events_ == 4) QTimer::singleShot(0, qApp, &QApplication::quit);
    }
    return QPushButton::event(e);
  }

 private:
  int events_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Probe probe;
  probe.setWindowTitle("Event order probe");
  probe.setFixedSize(240, 120);
  probe.move(40, 40);
  probe.show();
  QTimer::singleShot(10000, &app, &QApplication::quit);
  return app.exec();
}
