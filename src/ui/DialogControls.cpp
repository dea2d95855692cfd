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

// Building a window's controls from its template, and their signals.
namespace ostrel {

using dialog_detail::Q;
using dialog_detail::StripMnemonics;

namespace {

// The layouts were made for an 8-point sans serif whose base units are 6 x 13 pixels; a
// Helvetica-metric face at 10 px has the same widths and fits them. Liberation Sans (Debian
// package fonts-liberation) is metric-compatible with Arial and Helvetica; the faces the
// templates name are mapped onto it.
constexpr const char* kDialogFace = "Liberation Sans";

void SelectDialogFaces() {
  static const bool done = [] {
    const QStringList faces = {kDialogFace, "Arimo", "Nimbus Sans", "Arial", "Helvetica"};
    for (const char* asked : {"MS Sans Serif", "MS Shell Dlg", "Helvetica", "Arial"}) {
      QFont::insertSubstitutions(asked, faces);
    }
    if (!QFontDatabase::hasFamily(kDialogFace)) {
      std::fprintf(stderr,
                   "ostrel: the font %s is not installed (Debian package fonts-liberation); "
                   "dialog labels may not fit their places.\n",
                   kDialogFace);
    }
    return true;
  }();
  (void)done;
}

QFont DialogQFont(const DialogFont& font, bool monospace) {
  SelectDialogFaces();
  QFont f;
  if (monospace) {
    f.setFamilies({"DejaVu Sans Mono", "Liberation Mono", "Noto Mono", "Monospace"});
    f.setStyleHint(QFont::Monospace);
  } else {
    f.setFamilies({kDialogFace, QString::fromStdString(font.face), "Nimbus Sans", "Arial", "Helvetica"});
    f.setStyleHint(QFont::SansSerif);
  }
  f.setPixelSize(std::max(8, font.points * 96 / 72));
  return f;
}

QRect DluRect(const ControlTemplate& ct) {
  return QRect(DluToPixelsX(ct.x), DluToPixelsY(ct.y), DluToPixelsX(ct.w), DluToPixelsY(ct.h));
}

}  // namespace

// Forwards focus-out and double-click events of the controls to their window.
//
// A double-click reaches a widget as Press, Release, DblClick, Release: Qt turns the second
// press into the DblClick, on X11 and Wayland alike. A button that reports double-clicks
// gives one click for the first press and one double-click for the second, and no second
// click, so its DblClick and the release after it never reach the button. A button without
// a double-click handler takes the DblClick as its second press and clicks twice.
class ControlWindow::EventRelay : public QObject {
 public:
  explicit EventRelay(ControlWindow& owner) : owner_(owner) {}
  void Watch(QWidget* w, int id) {
    ids_[w] = id;
    w->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto it = ids_.find(watched);
    if (it == ids_.end()) return QObject::eventFilter(watched, event);
    const int id = it->second;
    switch (event->type()) {
      case QEvent::FocusOut: owner_.Notification(id, Notify::KillFocus); break;
      case QEvent::MouseButtonDblClick: {
        const bool button = qobject_cast<QAbstractButton*>(watched) != nullptr;
        if (button && !owner_.HandlesNotification(id, Notify::DoubleClicked)) break;
        if (button && static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
        if (button) swallowRelease_ = watched;
        owner_.Notification(id, Notify::DoubleClicked);
        return button;
      }
      case QEvent::KeyPress: {
        // As with the old dialogs, Enter presses the button that has the focus, and the
        // default button otherwise (QDialog's own handling).
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        auto* push = qobject_cast<QPushButton*>(watched);
        if (enter && push && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
          if (push->isEnabled()) push->click();
          return true;
        }
        break;
      }
      case QEvent::MouseButtonRelease:
        if (swallowRelease_ == watched) {
          swallowRelease_ = nullptr;
          return true;
        }
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  ControlWindow& owner_;
  std::map<QObject*, int> ids_;
  QObject* swallowRelease_ = nullptr;  // the button whose double-click ended in a release
};

ControlWindow::ControlWindow(const DialogTemplate& tpl)
    : tpl_(tpl), relay_(std::make_unique<EventRelay>(*this)) {
  InitOstrelResources();
}

ControlWindow::~ControlWindow() {
  for (auto& [id, timer] : timers_) timer->stop();
}

namespace {

Qt::Alignment HorizontalAlignment(Style st) {
  return (st & kCenter) ? Qt::AlignHCenter : (st & kRight) ? Qt::AlignRight : Qt::AlignLeft;
}

QWidget* MakeStatic(QWidget* parent, const ControlTemplate& ct) {
  const Style st = ct.styles;
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText((st & kNoPrefix) ? Q(ct.text) : StripMnemonics(ct.text));
  label->setWordWrap(!(st & kNoWrap));
  label->setAlignment(HorizontalAlignment(st) | ((st & kVCenter) ? Qt::AlignVCenter : Qt::AlignTop));
  if (st & kBorder) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return label;
}

QWidget* MakePushButton(QWidget* parent, const ControlTemplate& ct) {
  auto* b = new QPushButton(Q(ct.text), parent);
  // Only the template's default button is Qt's default: an auto-default button would
  // make Qt pick one for a dialog that has none (the main menu) and draw it framed.
  // Enter on a focused button is handled by the event relay.
  b->setAutoDefault(false);
  b->setDefault(ct.styles & kDefault);
  return b;
}

QWidget* MakeEdit(QWidget* parent, const ControlTemplate& ct, const DialogFont& font) {
  const Style st = ct.styles;
  if (st & kMultiline) {
    auto* e = new MultiLineEdit(parent);
    e->setReadOnly(st & kReadOnly);
    e->SetWantReturn(st & kWantReturn);
    e->setVerticalScrollBarPolicy((st & kVScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    e->setHorizontalScrollBarPolicy((st & kHScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    e->setLineWrapMode((st & kHScroll) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    if (st & kMonospace) e->setFont(DialogQFont(font, true));
    if (!ct.text.empty()) e->SetText(ct.text);
    return e;
  }
  auto* e = new QLineEdit(Q(ct.text), parent);
  e->setAlignment(HorizontalAlignment(st) | Qt::AlignVCenter);
  e->setReadOnly(st & kReadOnly);
  if (st & kMonospace) e->setFont(DialogQFont(font, true));
  if (st & kNumber) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  return e;
}

QWidget* MakeComboBox(QWidget* parent, const ControlTemplate& ct) {
  auto* c = new QComboBox(parent);
  c->setEditable(!(ct.styles & kDropDownList));
  for (const std::string& item : ct.items) c->addItem(Q(item));
  if (ct.styles & kSort) c->model()->sort(0);
  c->setCurrentIndex(-1);
  return c;
}

QWidget* MakeListBox(QWidget* parent, const ControlTemplate& ct) {
  auto* l = new QListWidget(parent);
  for (const std::string& item : ct.items) l->addItem(Q(item));
  l->setSortingEnabled(ct.styles & kSort);
  return l;
}

QWidget* MakeAnimation(QWidget* parent, const ControlTemplate& ct) {
  auto* a = new AnimationControl(parent, ct.styles & kTransparent);
  if (ct.resource) a->Open(ct.resource, ct.styles & kAutoPlay);
  return a;
}

QWidget* MakeFrame(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameStyle(QFrame::Box | QFrame::Sunken);
  return f;
}

QWidget* MakeProgress(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setFormat("%p %");
  bar->setTextVisible(true);
  return bar;
}

// A check box or radio button drawn as a push button that stays down while checked.
void StylePushLike(QWidget* w) {
  w->setStyleSheet(
      "QAbstractButton { border: 1px solid palette(mid); border-radius: 2px;"
      " background: palette(button); }"
      " QAbstractButton:checked { background: palette(dark); color: palette(bright-text); }"
      " QAbstractButton::indicator { width: 0; height: 0; }");
}

}  // namespace

void ControlWindow::BuildControls(QWidget* widget) {
  widget_ = widget;
  widget->setFont(DialogQFont(tpl_.font, false));
  widget->setFixedSize(DluToPixelsX(tpl_.w), DluToPixelsY(tpl_.h));
  Group* group = nullptr;  // the radio group the next radio button joins
  for (const ControlTemplate& ct : tpl_.controls) {
    QWidget* w = MakeControl(widget, ct, group);
    if (ct.kind != ControlKind::RadioButton) group = (ct.styles & kGroup) ? nullptr : group;
    PlaceControl(w, ct);
  }
  SetTabOrder();
}

QWidget* ControlWindow::MakeControl(QWidget* parent, const ControlTemplate& ct, Group*& group) {
  switch (ct.kind) {
    case ControlKind::Static: return MakeStatic(parent, ct);
    case ControlKind::GroupBox: return new QGroupBox(StripMnemonics(ct.text), parent);
    case ControlKind::PushButton: return MakePushButton(parent, ct);
    case ControlKind::CheckBox: return new QCheckBox(Q(ct.text), parent);
    case ControlKind::RadioButton: return MakeRadioButton(parent, ct, group);
    case ControlKind::Edit: return MakeEdit(parent, ct, tpl_.font);
    case ControlKind::ComboBox: return MakeComboBox(parent, ct);
    case ControlKind::ListBox: return MakeListBox(parent, ct);
    case ControlKind::Picture: return new PictureBox(parent, ct.resource, ct.styles & kBorder);
    case ControlKind::PictureButton: return new CPictureButton(parent);
    case ControlKind::Animation: return MakeAnimation(parent, ct);
    case ControlKind::Frame: return MakeFrame(parent);
    case ControlKind::Progress: return MakeProgress(parent);
  }
  return MakeFrame(parent);
}

QWidget* ControlWindow::MakeRadioButton(QWidget* parent, const ControlTemplate& ct, Group*& group) {
  auto* b = new QRadioButton(Q(ct.text), parent);
  b->setAutoExclusive(false);
  if (!group || (ct.styles & kGroup)) {
    groups_.push_back(Group{});
    group = &groups_.back();
    group->buttons = new QButtonGroup(parent);
    group->buttons->setExclusive(true);
  }
  group->buttons->addButton(b);
  group->ids.push_back(ct.id);
  return b;
}

// Its style, place and state from the template, and its number.
void ControlWindow::PlaceControl(QWidget* w, const ControlTemplate& ct) {
  const Style st = ct.styles;
  if ((st & kPushLike) && (ct.kind == ControlKind::CheckBox || ct.kind == ControlKind::RadioButton))
    StylePushLike(w);
  QRect r = DluRect(ct);
  if (ct.kind == ControlKind::ComboBox) r.setHeight(std::min(r.height(), w->sizeHint().height()));
  w->setGeometry(r);
  if (st & kDisabled) w->setEnabled(false);
  if (st & kHidden) w->hide();
  if (ct.id != IDC_STATIC) {
    w->setObjectName(QString::number(ct.id));
    controls_[ct.id] = w;
    Connect(ct.id, ct, w);
  }
}

// Tab order follows the template, as it did with the old dialogs.
void ControlWindow::SetTabOrder() {
  QWidget* previous = nullptr;
  for (const ControlTemplate& ct : tpl_.controls) {
    QWidget* w = Control(ct.id);
    if (!w || !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

// Timers call back with the relay as their context too.
void ControlWindow::SetTimer(int timerId, int milliseconds) {
  QTimer*& timer = timers_[timerId];
  if (!timer) {
    timer = new QTimer(widget_);
    QObject::connect(timer, &QTimer::timeout, relay_.get(), [this, timerId] { OnTimer(timerId); });
  }
  timer->start(std::max(0, milliseconds));
}

void ControlWindow::KillTimer(int timerId) {
  auto it = timers_.find(timerId);
  if (it != timers_.end()) it->second->stop();
}

void ControlWindow::Connect(int id, const ControlTemplate& ct, QWidget* w) {
  // Callbacks into this window use the relay as their context, so they are cut before the
  // controls are destroyed (after this window is gone).
  QObject* context = relay_.get();
  switch (ct.kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::PictureButton:
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, context,
                       [this, id] { Notification(id, Notify::Clicked); });
      break;
    case ControlKind::Edit:
      if (auto* e = qobject_cast<MultiLineEdit*>(w)) {
        QObject::connect(e, &QPlainTextEdit::textChanged, context,
                         [this, id] { Notification(id, Notify::Changed); });
      } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
        if (ct.styles & kUpperCase) {
          QObject::connect(l, &QLineEdit::textEdited, w, [l](const QString& text) {
            if (text != text.toUpper()) {
              int pos = l->cursorPosition();
              l->setText(text.toUpper());
              l->setCursorPosition(pos);
            }
          });
        }
        QObject::connect(l, &QLineEdit::textEdited, context,
                         [this, id] { Notification(id, Notify::Changed); });
      }
      break;
    case ControlKind::ComboBox: {
      auto* c = static_cast<QComboBox*>(w);
      QObject::connect(c, &QComboBox::activated, context,
                       [this, id] { Notification(id, Notify::SelChange); });
      if (c->lineEdit()) {
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, context,
                         [this, id] { Notification(id, Notify::Changed); });
      }
      break;
    }
    case ControlKind::ListBox: {
      auto* l = static_cast<QListWidget*>(w);
      QObject::connect(l, &QListWidget::currentRowChanged, context,
                       [this, id] { Notification(id, Notify::SelChange); });
      QObject::connect(l, &QListWidget::itemDoubleClicked, context,
                       [this, id] { Notification(id, Notify::DoubleClicked); });
      return;  // the list reports its own double-clicks
    }
    default: break;
  }
  relay_->Watch(w, id);
}

}  // namespace ostrel
