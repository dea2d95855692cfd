#include "ui/HelpWindow.h"

#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/Controls.h"

namespace ostrel {

namespace {
QPointer<HelpWindow>& Instance() {
  static QPointer<HelpWindow> instance;
  return instance;
}
QString TopicPath(int topic) {
  return QString(":/help/%1.html").arg(topic);
}
}  // namespace

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window), browser_(new QTextBrowser(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Ostrel Help");
  setWindowIcon(ProgramIcon(120));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  browser_->setOpenLinks(true);
  browser_->setSearchPaths({":/help"});
  resize(560, 480);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool HelpWindow::HasTopic(int topic) {
  InitOstrelResources();
  return topic > 0 && QFile::exists(TopicPath(topic));
}

bool HelpWindow::ShowTopic(int topic) {
  if (!HasTopic(topic)) return false;
  QPointer<HelpWindow>& w = Instance();
  if (!w) w = new HelpWindow;
  w->Load(topic);
  w->show();
  w->raise();
  w->activateWindow();
  return true;
}

void HelpWindow::Load(int topic) {
  topic_ = topic;
  browser_->setSource(QUrl("qrc" + TopicPath(topic)));
}

void HelpWindow::CloseAll() {
  QPointer<HelpWindow>& w = Instance();
  if (w) {
    w->close();
    delete w.data();
  }
  w = nullptr;
}

HelpWindow* HelpWindow::Current() {
  return Instance().data();
}

}  // namespace ostrel
