// A Qt generic plugin that writes down the capabilities of every thread of the process it is
// loaded into: when it is loaded, when the first window is shown, and at the marks of a small
// click script, one step every 700 ms (OSTREL_CAPSPROBE_SCRIPT, comma separated: a control
// number to click in the active dialog, "default" for a message box's default button, @NAME to
// record; a click waits until its button is there). Files go to OSTREL_CAPSPROBE_DIR, one line
// per thread: "TID CapInh CapPrm CapEff CapAmb"; the file "loaded" starts with the plugin's own
// thread as "self". At a mark, NAME.text holds the active window's title, a message box's text
// and the dialog's pane texts, so a test can tell what was on screen.
#include <dirent.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Caps(const std::string& status) {
  std::ifstream in(status);
  std::string line, out[4];
  const char* fields[4] = {"CapInh:", "CapPrm:", "CapEff:", "CapAmb:"};
  while (std::getline(in, line))
    for (int i = 0; i < 4; ++i)
      if (line.rfind(fields[i], 0) == 0) out[i] = line.substr(line.find_first_not_of(" \t", 7));
  return out[0] + " " + out[1] + " " + out[2] + " " + out[3];
}

void Record(const char* name, bool self = false) {
  const char* dir = std::getenv("OSTREL_CAPSPROBE_DIR");
  if (!dir) return;
  const std::string path = std::string(dir) + "/" + name;
  {
    std::ofstream out(path + ".tmp");
    if (self) out << "self " << Caps("/proc/thread-self/status") << "\n";
    if (DIR* d = opendir("/proc/self/task")) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        out << e->d_name << " " << Caps(std::string("/proc/self/task/") + e->d_name + "/status") << "\n";
      }
      closedir(d);
    }
  }
  std::rename((path + ".tmp").c_str(), path.c_str());
}

class CapsProbe : public QObject {
 public:
  CapsProbe() {
    steps_ = QString::fromLocal8Bit(qgetenv("OSTREL_CAPSPROBE_SCRIPT")).split(',', Qt::SkipEmptyParts);
    connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!shown_ && event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
      shown_ = true;
      Record("shown");
      timer_.start(700);
    }
    return false;
  }

 private:
  void Step() {
    if (steps_.isEmpty()) {
      timer_.stop();
      return;
    }
    const QString step = steps_.takeFirst();
    QWidget* window = QApplication::activeModalWidget();
    if (step.startsWith('@')) {
      const std::string name = step.mid(1).toStdString();
      Record(name.c_str());
      if (const char* dir = std::getenv("OSTREL_CAPSPROBE_DIR"); dir && window) {
        std::ofstream out(std::string(dir) + "/" + name + ".text");
        out << window->windowTitle().toStdString() << "\n";
        if (auto* box = qobject_cast<QMessageBox*>(window)) out << box->text().toStdString() << "\n";
        for (auto* pane : window->findChildren<QPlainTextEdit*>())
          out << pane->toPlainText().toStdString() << "\n";
      }
      return;
    }
    QAbstractButton* button = window ? window->findChild<QAbstractButton*>(step) : nullptr;
    if (auto* box = qobject_cast<QMessageBox*>(window); box && step == "default")
      button = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
    if (!button || !button->isVisible() || !button->isEnabled()) {
      steps_.prepend(step);  // not there yet (the splash still stands, a dialog still opens)
      return;
    }
    // Queued: the modal loop the click opens must not run inside this timer's own handler,
    // or the timer would stand still until the dialog closed.
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
  }

  QStringList steps_;
  QTimer timer_;
  bool shown_ = false;
};

}  // namespace

class CapsProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "capsprobe.json")

 public:
  QObject* create(const QString&, const QString&) override {
    Record("loaded", true);
    auto* probe = new CapsProbe;
    qApp->installEventFilter(probe);
    return probe;
  }
};

#include "CapsProbePlugin.moc"
