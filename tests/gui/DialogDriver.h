#pragma once
// Driving dialogs in tests, by control number, the way a user would; and scripting the
// desktop services (message boxes, file chooser, help, beep, file manager).
//
//   ScriptedServices services;                 // replaces TheServices() for the test
//   services.boxAnswers = {BoxAnswer::Yes};    // answers in order
//   CQuickTestDlg dlg(nullptr);
//   int result = RunModal(dlg, [&](CDialog& d) {   // runs while the modal loop runs
//     Click(d, 1015);
//     PumpUntil([&] { return !d.IsEnabled(1009) ; });
//     PressKey(d, Qt::Key_Escape);
//   });
//   EXPECT_EQ(services.boxes.size(), 1u);
//
// A dialog that another dialog opens modally is reached with WhenDialogOpens(number, action),
// set up before the click that opens it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "worker/BackgroundOperation.h"
#include "ui/Dialog.h"
#include "ui/Services.h"

namespace ostrel::testing {

// Processes events until `done` is true or `timeoutMs` has passed; returns done(). The time
// limits here only end a test that would hang; a loaded machine never comes near them.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return done();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(1);
  }
  return true;
}

inline void Pump(int ms = 20) {
  QTest::qWait(ms);
}

// What a real display delivers to a widget for one left click, and for a double-click. Qt
// turns the second press of a double-click into the DblClick, so no second press arrives.
// Captured from Qt 6 on an X server (Xvfb, xdotool click --repeat 2); the real-display
// suite (tests/display) checks this model against the X server on every run.
enum class MouseStep { Press, Release, DblClick };
inline const std::vector<MouseStep>& RealClick() {
  static const std::vector<MouseStep> steps = {MouseStep::Press, MouseStep::Release};
  return steps;
}
inline const std::vector<MouseStep>& RealDoubleClick() {
  static const std::vector<MouseStep> steps = {MouseStep::Press, MouseStep::Release, MouseStep::DblClick,
                                               MouseStep::Release};
  return steps;
}

inline void SendMouse(QWidget* c, const std::vector<MouseStep>& steps, QPoint at) {
  for (MouseStep step : steps) {
    switch (step) {
      case MouseStep::Press: QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, at); break;
      case MouseStep::Release: QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, at); break;
      case MouseStep::DblClick: QTest::mouseDClick(c, Qt::LeftButton, Qt::NoModifier, at); break;
    }
  }
}

// Where a user clicks a control: check boxes and radio buttons answer clicks on their box and
// label, at the left; everything else in its middle.
inline QPoint ClickPoint(QWidget* c) {
  const bool boxed = qobject_cast<QCheckBox*>(c) || qobject_cast<QRadioButton*>(c);
  return boxed ? QPoint(std::min(6, c->width() / 2), c->height() / 2) : c->rect().center();
}

// A mouse click on the control (nothing happens when it is disabled, as for a user).
inline void Click(ControlWindow& w, int id) {
  QWidget* c = w.Control(id);
  ASSERT_NE(c, nullptr) << "no control " << id;
  SendMouse(c, RealClick(), ClickPoint(c));
}

// A double-click as the display delivers it (list boxes: on their current item).
inline void DoubleClick(ControlWindow& w, int id) {
  QWidget* c = w.Control(id);
  ASSERT_NE(c, nullptr) << "no control " << id;
  if (auto* list = qobject_cast<QListWidget*>(c); list && list->currentItem()) {
    SendMouse(list->viewport(), RealDoubleClick(), list->visualItemRect(list->currentItem()).center());
    return;
  }
  SendMouse(c, RealDoubleClick(), ClickPoint(c));
}

// Replaces the field's text as if the user selected it all and typed `text` (digits-only
// fields refuse other characters, as they do for the user).
inline void Type(ControlWindow& w, int id, const std::string& text) {
  QWidget* c = w.Control(id);
  ASSERT_NE(c, nullptr) << "no control " << id;
  if (auto* e = qobject_cast<QLineEdit*>(c)) {
    e->setFocus();
    e->selectAll();
    e->del();
    if (text.empty()) return;
    QTest::keyClicks(e, QString::fromStdString(text));
    return;
  }
  if (auto* combo = qobject_cast<QComboBox*>(c); combo && combo->lineEdit()) {
    combo->lineEdit()->selectAll();
    combo->lineEdit()->del();
    QTest::keyClicks(combo->lineEdit(), QString::fromStdString(text));
    return;
  }
  if (auto* e = qobject_cast<QPlainTextEdit*>(c)) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, QString::fromStdString(text));
    return;
  }
  ADD_FAILURE() << "control " << id << " takes no typing";
}

// The control loses the keyboard focus.
inline void FocusOut(ControlWindow& w, int id) {
  QWidget* c = w.Control(id);
  ASSERT_NE(c, nullptr) << "no control " << id;
  QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(c, &event);
}

// The user picks item `index` of a combo or list box.
inline void ChooseItem(ControlWindow& w, int id, int index) {
  QWidget* c = w.Control(id);
  ASSERT_NE(c, nullptr) << "no control " << id;
  ASSERT_TRUE(c->isEnabled()) << "control " << id << " is disabled";
  if (auto* combo = qobject_cast<QComboBox*>(c)) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  } else if (auto* list = qobject_cast<QListWidget*>(c)) {
    list->setCurrentRow(index);  // reported as the user's selection change
  }
}

// A key pressed in the dialog (Escape, F1, Enter...).
inline void PressKey(QWidget& window, Qt::Key key) {
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != window.window()) target = &window;
  QTest::keyClick(target, key);
}

// The close box.
inline void CloseBox(QWidget& window) {
  window.close();
}

struct ShownBox {
  std::string text;
  std::string caption;
  BoxKind kind;
};

// Replaces the desktop services for the lifetime of the object: boxes are answered from
// `boxAnswers` (a box with no answer left is a test failure, answered No / OK), files from
// `fileAnswers` (nullopt = the user cancels), help topics are recorded (and succeed unless
// `helpWorks` is false), beeps counted.
class ScriptedServices {
 public:
  ScriptedServices() {
    Services& s = TheServices();
    s.messageBox = [this](QWidget*, const std::string& text, const std::string& caption, BoxKind kind) {
      boxes.push_back({text, caption, kind});
      if (onBox) onBox(boxes.back());
      if (boxAnswers.empty()) {
        if (failOnUnexpectedBox) ADD_FAILURE() << "unexpected box: " << caption << ": " << text;
        return kind == BoxKind::Error ? BoxAnswer::Ok : BoxAnswer::No;
      }
      BoxAnswer a = boxAnswers.front();
      boxAnswers.pop_front();
      return a;
    };
    s.chooseFile = [this](QWidget*, const FileRequest& request) -> std::optional<std::string> {
      fileRequests.push_back(request);
      if (fileAnswers.empty()) {
        ADD_FAILURE() << "unexpected file chooser: " << request.title;
        return std::nullopt;
      }
      auto a = fileAnswers.front();
      fileAnswers.pop_front();
      return a;
    };
    s.showHelp = [this](QWidget*, int topic) {
      helpTopics.push_back(topic);
      return helpWorks;
    };
    s.closeHelp = [this] { ++helpClosed; };
    s.beep = [this] { ++beeps; };
    s.openFolder = [this](QWidget*, const std::string& folder) {
      openedFolders.push_back(folder);
      return folderOpens;
    };
  }
  ~ScriptedServices() { RestoreDefaultServices(); }
  ScriptedServices(const ScriptedServices&) = delete;
  ScriptedServices& operator=(const ScriptedServices&) = delete;

  std::deque<BoxAnswer> boxAnswers;
  std::vector<ShownBox> boxes;
  std::function<void(const ShownBox&)> onBox;
  bool failOnUnexpectedBox = true;
  std::deque<std::optional<std::string>> fileAnswers;
  std::vector<FileRequest> fileRequests;
  std::vector<int> helpTopics;
  bool helpWorks = true;
  int helpClosed = 0;
  int beeps = 0;
  std::vector<std::string> openedFolders;  // what Open Folder asked the file manager to show
  bool folderOpens = true;
};

// Window activation is the window system's, asynchronous, and late on a loaded machine, so no
// test may depend on it. To prove that, OSTREL_TEST_INACTIVE=1 takes the activation away just
// before a test acts on a dialog; with OSTREL_TEST_INACTIVE=MS it comes back MS ms later.
inline void MaybeDeactivate(QWidget& window) {
  const char* inactive = std::getenv("OSTREL_TEST_INACTIVE");
  if (!inactive) return;
  QApplication::setActiveWindow(nullptr);
  if (const int later = std::atoi(inactive); later > 1) {
    QPointer<QWidget> w(&window);
    QTimer::singleShot(later, [w] {
      if (w) QApplication::setActiveWindow(w);
    });
  }
}

// Runs `action` once a dialog with template `number` is open and visible (for a dialog that
// another one opens modally); `action` usually ends it. Fails the test when none appears.
class WhenDialogOpens {
 public:
  WhenDialogOpens(int number, std::function<void(CDialog&)> action, int timeoutMs = 60000)
      : number_(number), action_(std::move(action)), timer_(std::make_unique<QTimer>()) {
    clock_.start();
    QObject::connect(timer_.get(), &QTimer::timeout, [this, timeoutMs] {
      for (CDialog* d : CDialog::AliveDialogs()) {
        if (d->Number() == number_ && d->isVisible() && !d->Ended()) {
          if (!shown_.isValid()) shown_.start();
          if (!d->isActiveWindow() && shown_.elapsed() < 2000) return;
          MaybeDeactivate(*d);
          timer_->stop();
          fired_ = true;
          action_(*d);
          return;
        }
      }
      if (clock_.elapsed() > timeoutMs) {
        timer_->stop();
        ADD_FAILURE() << "dialog " << number_ << " did not open";
      }
    });
    timer_->start(5);
  }
  bool Fired() const { return fired_; }

 private:
  int number_;
  std::function<void(CDialog&)> action_;
  std::unique_ptr<QTimer> timer_;
  QElapsedTimer clock_;
  QElapsedTimer shown_;
  bool fired_ = false;
};

// Runs `dialog` modally and calls `whileOpen` once it is on screen. If the dialog is still
// open `timeoutMs` after `whileOpen` returned, it is cancelled so the test cannot hang (and a
// `whileOpen` that never returns is given up after five minutes).
inline int RunModal(CDialog& dialog, const std::function<void(CDialog&)>& whileOpen, int timeoutMs = 30000) {
  bool done = false;
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    if (dialog.isVisible()) {
      ADD_FAILURE() << "dialog " << dialog.Number() << " still open; closing it";
      dialog.EndDialog(IDCANCEL);
    }
  });
  QTimer starter;
  starter.setSingleShot(false);
  QElapsedTimer shown;
  QObject::connect(&starter, &QTimer::timeout, [&] {
    if (done || !dialog.isVisible()) return;
    // Usually the window is active by now; a loaded machine gets a moment, and then the test
    // goes on without it (see MaybeDeactivate).
    if (!shown.isValid()) shown.start();
    if (!dialog.isActiveWindow() && shown.elapsed() < 2000) return;
    MaybeDeactivate(dialog);
    done = true;
    starter.stop();
    if (whileOpen) whileOpen(dialog);
    watchdog.start(timeoutMs);
  });
  starter.start(5);
  watchdog.start(300000);
  return dialog.DoModal();
}

// Pumps until a dialog's operation that ends before it starts (its replace question answered
// No) has ended: `idleControl` enabled again and nothing running.
inline bool WaitUntilIdle(CDialog& d, const BackgroundOperation& op, int idleControl) {
  return PumpUntil([&] { return d.IsEnabled(idleControl) && !op.AnyRunning(); });
}

// Pumps until an operation of a cartridge dialog has ended: the dialog idle again
// (`idleControl` enabled) and `pane` holding the operation's finished or terminated line.
inline bool WaitForOperationEnd(CDialog& d, int pane, int idleControl, const std::string& name) {
  return PumpUntil([&] {
    const std::string text = d.Text(pane);
    return d.IsEnabled(idleControl) && text.find("-------- " + name) != std::string::npos &&
           (text.find(" finished at ") != std::string::npos || text.find(" terminated at ") != std::string::npos);
  });
}

}  // namespace ostrel::testing
