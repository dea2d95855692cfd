#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>

#include "ui/Dialog.h"
#include "ui/Services.h"

// CDialog's modal and modeless runs, its end and close, and CChildView.
namespace ostrel {

namespace {

std::vector<CDialog*>& Alive() {
  static std::vector<CDialog*> alive;
  return alive;
}

Qt::WindowFlags FlagsFor(DialogFrame frame) {
  switch (frame) {
    case DialogFrame::Popup: return Qt::Dialog | Qt::FramelessWindowHint;
    case DialogFrame::Child: return Qt::Widget;
    case DialogFrame::Normal: break;
  }
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint;
}
}  // namespace

CDialog::CDialog(const DialogTemplate& tpl, QWidget* owner)
    : QDialog(owner, FlagsFor(tpl.frame)), ControlWindow(tpl), owner_(owner) {
  setWindowTitle(QString::fromStdString(tpl.caption));
  setSizeGripEnabled(false);
  BuildControls(this);
  Alive().push_back(this);
}

CDialog::~CDialog() {
  auto& alive = Alive();
  alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
}

std::vector<CDialog*> CDialog::AliveDialogs() {
  return Alive();
}

bool CDialog::Initialise() {
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  return !ended_;
}

int CDialog::DoModal() {
  if (!Initialise()) return result_;
  setWindowModality(Qt::WindowModal);
  const int r = exec();
  if (!ended_) {  // closed by something other than EndDialog
    ended_ = true;
    result_ = r;
  }
  return result_;
}

bool CDialog::Create() {
  if (!Initialise()) return false;
  show();
  return true;
}

void CDialog::EndDialog(int result) {
  ended_ = true;
  result_ = result;
  QDialog::done(result);
}

void CDialog::done(int result) {
  EndDialog(result);
}

void CDialog::OnHelpRequest() {
  if (helpTopic_ > 0) ShowHelp(this, helpTopic_);
}

void CDialog::SetSharedButtons(int preferences, int help) {
  if (preferences) On(preferences, Notify::Clicked, [this] { RunPreferences(this); });
  if (help) On(help, Notify::Clicked, [this] { OnHelpRequest(); });
}

void CDialog::DefaultNotification(int id, Notify code) {
  if (code != Notify::Clicked) return;
  if (id == IDOK) OnOK();
  if (id == IDCANCEL) OnCancel();
}

void CDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    OnHelpRequest();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CDialog::closeEvent(QCloseEvent* event) {
  // The close box is the cancel handling; the dialog decides whether it goes.
  if (!ended_ && isVisible()) {
    event->ignore();
    OnClose();
    if (ended_) event->accept();
    return;
  }
  QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------------------

CChildView::CChildView(const DialogTemplate& tpl, QWidget* parent) : QWidget(parent), ControlWindow(tpl) {
  BuildControls(this);
}

CChildView::~CChildView() = default;

void CChildView::Create(const QRect& rect) {
  setGeometry(rect);
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(rect.size());
  show();
  OnInitialUpdate();
}

}  // namespace ostrel
