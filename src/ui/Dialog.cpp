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

namespace ostrel {

namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
std::string S(const QString& text) {
  return text.toStdString();
}

// The old static control shows "&x" as an underlined x and "&&" as "&".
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

std::vector<CDialog*>& Alive() {
  static std::vector<CDialog*> alive;
  return alive;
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

void ControlWindow::BuildControls(QWidget* widget) {
  widget_ = widget;
  widget->setFont(DialogQFont(tpl_.font, false));
  widget->setFixedSize(DluToPixelsX(tpl_.w), DluToPixelsY(tpl_.h));
  Group* group = nullptr;
  for (const ControlTemplate& ct : tpl_.controls) {
    QWidget* w = nullptr;
    const Style st = ct.styles;
    Qt::Alignment hAlign = (st & kCenter) ? Qt::AlignHCenter : (st & kRight) ? Qt::AlignRight : Qt::AlignLeft;
    switch (ct.kind) {
      case ControlKind::Static: {
        auto* label = new QLabel(widget);
        label->setTextFormat(Qt::PlainText);
        label->setText((st & kNoPrefix) ? Q(ct.text) : StripMnemonics(ct.text));
        label->setWordWrap(!(st & kNoWrap));
        label->setAlignment(hAlign | ((st & kVCenter) ? Qt::AlignVCenter : Qt::AlignTop));
        if (st & kBorder) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        w = label;
        break;
      }
      case ControlKind::GroupBox: w = new QGroupBox(StripMnemonics(ct.text), widget); break;
      case ControlKind::PushButton: {
        auto* b = new QPushButton(Q(ct.text), widget);
        // Only the template's default button is Qt's default: an auto-default button would
        // make Qt pick one for a dialog that has none (the main menu) and draw it framed.
        // Enter on a focused button is handled by the event relay below.
        b->setAutoDefault(false);
        b->setDefault(st & kDefault);
        w = b;
        break;
      }
      case ControlKind::CheckBox: {
        auto* b = new QCheckBox(Q(ct.text), widget);
        w = b;
        break;
      }
      case ControlKind::RadioButton: {
        auto* b = new QRadioButton(Q(ct.text), widget);
        b->setAutoExclusive(false);
        if (!group || (st & kGroup)) {
          groups_.push_back(Group{});
          group = &groups_.back();
          group->buttons = new QButtonGroup(widget);
          group->buttons->setExclusive(true);
        }
        group->buttons->addButton(b);
        group->ids.push_back(ct.id);
        w = b;
        break;
      }
      case ControlKind::Edit: {
        if (st & kMultiline) {
          auto* e = new MultiLineEdit(widget);
          e->setReadOnly(st & kReadOnly);
          e->SetWantReturn(st & kWantReturn);
          e->setVerticalScrollBarPolicy((st & kVScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
          e->setHorizontalScrollBarPolicy((st & kHScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
          e->setLineWrapMode((st & kHScroll) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
          if (st & kMonospace) e->setFont(DialogQFont(tpl_.font, true));
          if (!ct.text.empty()) e->SetText(ct.text);
          w = e;
        } else {
          auto* e = new QLineEdit(Q(ct.text), widget);
          e->setAlignment(hAlign | Qt::AlignVCenter);
          e->setReadOnly(st & kReadOnly);
          if (st & kMonospace) e->setFont(DialogQFont(tpl_.font, true));
          if (st & kNumber) {
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
          }
          w = e;
        }
        break;
      }
      case ControlKind::ComboBox: {
        auto* c = new QComboBox(widget);
        c->setEditable(!(st & kDropDownList));
        for (const std::string& item : ct.items) c->addItem(Q(item));
        if (st & kSort) c->model()->sort(0);
        c->setCurrentIndex(-1);
        w = c;
        break;
      }
      case ControlKind::ListBox: {
        auto* l = new QListWidget(widget);
        for (const std::string& item : ct.items) l->addItem(Q(item));
        l->setSortingEnabled(st & kSort);
        w = l;
        break;
      }
      case ControlKind::Picture: w = new PictureBox(widget, ct.resource, st & kBorder); break;
      case ControlKind::PictureButton: w = new CPictureButton(widget); break;
      case ControlKind::Animation: {
        auto* a = new AnimationControl(widget, st & kTransparent);
        if (ct.resource) a->Open(ct.resource, st & kAutoPlay);
        w = a;
        break;
      }
      case ControlKind::Frame: {
        auto* f = new QFrame(widget);
        f->setFrameStyle(QFrame::Box | QFrame::Sunken);
        w = f;
        break;
      }
      case ControlKind::Progress: {
        auto* bar = new QProgressBar(widget);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setFormat("%p %");
        bar->setTextVisible(true);
        w = bar;
        break;
      }
    }
    if (ct.kind != ControlKind::RadioButton) group = (st & kGroup) ? nullptr : group;
    if ((st & kPushLike) && (ct.kind == ControlKind::CheckBox || ct.kind == ControlKind::RadioButton)) {
      // Drawn as a push button that stays down while checked.
      w->setStyleSheet(
          "QAbstractButton { border: 1px solid palette(mid); border-radius: 2px;"
          " background: palette(button); }"
          " QAbstractButton:checked { background: palette(dark); color: palette(bright-text); }"
          " QAbstractButton::indicator { width: 0; height: 0; }");
    }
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
  QWidget* previous = nullptr;
  for (const ControlTemplate& ct : tpl_.controls) {
    QWidget* w = Control(ct.id);
    if (!w || !(w->focusPolicy() & Qt::TabFocus)) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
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

// ---------------------------------------------------------------------------------------

namespace {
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
