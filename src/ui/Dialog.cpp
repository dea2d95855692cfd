#include "ui/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "ui/Controls.h"
#include "ui/Services.h"

#include "ui/DialogText.h"

namespace ostrel {

using dialog_detail::Q;
using dialog_detail::S;
using dialog_detail::StripMnemonics;

namespace dialog_detail {

QString StripMnemonics(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return QString::fromStdString(out);
}

}  // namespace dialog_detail

void ControlWindow::Notification(int id, Notify code) {
  if (quiet_ > 0) return;  // the program's own change, not the user's
  auto it = handlers_.find({id, code});
  if (it != handlers_.end()) {
    auto fn = it->second;  // the handler may replace the table entry
    fn();
    return;
  }
  DefaultNotification(id, code);
}

bool ControlWindow::HandlesNotification(int id, Notify code) const {
  return handlers_.count({id, code}) != 0;
}

void ControlWindow::On(int id, Notify code, std::function<void()> fn) {
  handlers_[{id, code}] = std::move(fn);
}

void ControlWindow::OnMessage(int message, std::function<void(int, int)> fn) {
  messages_[message] = std::move(fn);
}

void ControlWindow::SendMessage(int message, int wParam, int lParam) {
  auto it = messages_.find(message);
  if (it == messages_.end()) return;
  auto fn = it->second;
  fn(wParam, lParam);
}

const ControlTemplate* ControlWindow::TemplateOf(int id) const {
  for (const ControlTemplate& ct : tpl_.controls) {
    if (ct.id == id) return &ct;
  }
  return nullptr;
}

QWidget* ControlWindow::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

std::string ControlWindow::Text(int id) const {
  QWidget* w = Control(id);
  if (!w) return {};
  if (auto* e = qobject_cast<MultiLineEdit*>(w)) return e->Text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return S(e->text());
  if (auto* c = qobject_cast<QComboBox*>(w)) return S(c->currentText());
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return S(b->text());
  if (auto* l = qobject_cast<QLabel*>(w)) return S(l->text());
  if (auto* g = qobject_cast<QGroupBox*>(w)) return S(g->title());
  if (auto* l = qobject_cast<QListWidget*>(w))
    return l->currentItem() ? S(l->currentItem()->text()) : std::string();
  return {};
}

void ControlWindow::SetText(int id, std::string_view text) {
  QWidget* w = Control(id);
  if (!w) return;
  ++quiet_;
  if (auto* e = qobject_cast<MultiLineEdit*>(w)) {
    e->SetText(text);
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(Q(text));
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    if (c->isEditable()) {
      c->setEditText(Q(text));
    } else {
      c->setCurrentIndex(c->findText(Q(text)));
    }
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(Q(text));
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    const ControlTemplate* ct = TemplateOf(id);
    l->setText(ct && (ct->styles & kNoPrefix) ? Q(text) : StripMnemonics(std::string(text)));
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(Q(text));
  }
  --quiet_;
}

void ControlWindow::Check(int id, bool checked) {
  auto* b = qobject_cast<QAbstractButton*>(Control(id));
  if (!b) return;
  ++quiet_;
  QButtonGroup* g = b->group();
  if (g && !checked && b->isChecked()) {
    // An exclusive group will not let its checked button go otherwise.
    g->setExclusive(false);
    b->setChecked(false);
    g->setExclusive(true);
  } else {
    b->setChecked(checked);
  }
  --quiet_;
}

bool ControlWindow::Checked(int id) const {
  auto* b = qobject_cast<QAbstractButton*>(Control(id));
  return b && b->isChecked();
}

const ControlWindow::Group* ControlWindow::GroupOf(int first) const {
  for (const Group& g : groups_) {
    if (!g.ids.empty() && g.ids.front() == first) return &g;
  }
  for (const Group& g : groups_) {
    if (std::find(g.ids.begin(), g.ids.end(), first) != g.ids.end()) return &g;
  }
  return nullptr;
}

int ControlWindow::RadioIndex(int first) const {
  const Group* g = GroupOf(first);
  if (!g) return -1;
  for (size_t i = 0; i < g->ids.size(); ++i) {
    if (Checked(g->ids[i])) return static_cast<int>(i);
  }
  return -1;
}

void ControlWindow::SetRadioIndex(int first, int index) {
  const Group* g = GroupOf(first);
  if (!g) return;
  for (size_t i = 0; i < g->ids.size(); ++i) {
    if (static_cast<int>(i) != index) Check(g->ids[i], false);
  }
  if (index >= 0 && index < static_cast<int>(g->ids.size())) Check(g->ids[index], true);
}

void ControlWindow::Enable(int id, bool enable) {
  if (QWidget* w = Control(id)) w->setEnabled(enable);
}

bool ControlWindow::IsEnabled(int id) const {
  QWidget* w = Control(id);
  return w && w->isEnabled();
}

void ControlWindow::Show(int id, bool show) {
  if (QWidget* w = Control(id)) w->setVisible(show);
}

bool ControlWindow::IsShown(int id) const {
  QWidget* w = Control(id);
  return w && !w->isHidden();
}

void ControlWindow::SetReadOnly(int id, bool readOnly) {
  QWidget* w = Control(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(readOnly);
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setReadOnly(readOnly);
}

void ControlWindow::SetFocus(int id) {
  if (QWidget* w = Control(id)) w->setFocus(Qt::OtherFocusReason);
}

void ControlWindow::Select(int id, int index) {
  QWidget* w = Control(id);
  ++quiet_;
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->selectAll();
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    e->selectAll();
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    l->setCurrentRow(index >= 0 && index < l->count() ? index : -1);
  }
  --quiet_;
}

int ControlWindow::Selection(int id) const {
  QWidget* w = Control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
  if (auto* l = qobject_cast<QListWidget*>(w)) return l->currentRow();
  return -1;
}

void ControlWindow::ResetItems(int id) {
  QWidget* w = Control(id);
  ++quiet_;
  if (auto* c = qobject_cast<QComboBox*>(w)) c->clear();
  if (auto* l = qobject_cast<QListWidget*>(w)) l->clear();
  --quiet_;
}

int ControlWindow::AddItem(int id, std::string_view text) {
  QWidget* w = Control(id);
  int index = -1;
  ++quiet_;
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    bool none = c->currentIndex() < 0;
    c->addItem(Q(text));
    index = c->findText(Q(text));
    if (none && !c->isEditable()) c->setCurrentIndex(-1);  // adding selects nothing
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    l->addItem(Q(text));
    index = l->count() - 1;
  }
  --quiet_;
  return index;
}

void ControlWindow::SetItems(int id, const std::vector<std::string>& items) {
  ResetItems(id);
  for (const std::string& item : items) AddItem(id, item);
}

std::vector<std::string> ControlWindow::Items(int id) const {
  std::vector<std::string> out;
  QWidget* w = Control(id);
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < c->count(); ++i) out.push_back(S(c->itemText(i)));
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    for (int i = 0; i < l->count(); ++i) out.push_back(S(l->item(i)->text()));
  }
  return out;
}

int ControlWindow::ItemCount(int id) const {
  return static_cast<int>(Items(id).size());
}

QRect ControlWindow::ControlRect(int id) const {
  QWidget* w = Control(id);
  return w ? w->geometry() : QRect();
}

void ControlWindow::MoveControl(int id, const QRect& rect) {
  if (QWidget* w = Control(id)) w->setGeometry(rect);
}

CPictureButton* ControlWindow::PictureButton(int id) const {
  return qobject_cast<CPictureButton*>(Control(id));
}

AnimationControl* ControlWindow::Animation(int id) const {
  return qobject_cast<AnimationControl*>(Control(id));
}

void ControlWindow::AppendToPane(int pane, std::string_view text) {
  if (auto* e = qobject_cast<MultiLineEdit*>(Control(pane))) {
    ++quiet_;
    e->Append(text);
    --quiet_;
  }
}

BoxAnswer ControlWindow::MessageBox(std::string_view text, std::string_view caption, BoxKind kind) {
  return ShowMessageBox(widget_ ? widget_->window() : nullptr, text, caption, kind);
}

}  // namespace ostrel
