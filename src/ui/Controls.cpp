#include "ui/Controls.h"

#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QTextCursor>
#include <QTimer>

// Outside any namespace, as Qt's resource initialiser wants.
static void InitOstrelResourceFile() {
  Q_INIT_RESOURCE(ostrel);
}

namespace ostrel {

void InitOstrelResources() {
  static bool done = [] {
    InitOstrelResourceFile();
    return true;
  }();
  (void)done;
}

QString BitmapPath(int number) {
  return QString(":/bitmaps/%1.svg").arg(number);
}
QString IconPath(int number) {
  return QString(":/icons/%1.svg").arg(number);
}
QString ClipPath(int number) {
  return QString(":/clips/%1.svg").arg(number);
}

QIcon ProgramIcon(int number) {
  InitOstrelResources();
  const QString path = IconPath(number);
  return QFile::exists(path) ? QIcon(path) : QIcon();
}

namespace {
std::unique_ptr<QSvgRenderer> LoadSvg(const QString& path) {
  if (!QFile::exists(path)) return nullptr;
  auto r = std::make_unique<QSvgRenderer>(path);
  if (!r->isValid()) return nullptr;
  return r;
}

// Draws `svg` into `rect` keeping its proportions, centred.
void DrawFitted(QPainter& p, QSvgRenderer& svg, const QRectF& rect, const QString& element = {}) {
  QSizeF size = element.isEmpty() ? QSizeF(svg.viewBoxF().size()) : svg.boundsOnElement(element).size();
  if (size.isEmpty()) size = rect.size();
  size.scale(rect.size(), Qt::KeepAspectRatio);
  QRectF target(QPointF(0, 0), size);
  target.moveCenter(rect.center());
  if (element.isEmpty()) {
    svg.render(&p, target);
  } else {
    svg.render(&p, element, target);
  }
}

void DrawMissing(QPainter& p, const QRect& rect, int number) {
  p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
  p.drawRect(rect.adjusted(0, 0, -1, -1));
  p.drawText(rect, Qt::AlignCenter, QString::number(number));
}
}  // namespace

// ---------------------------------------------------------------------------------------

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setUndoRedoEnabled(false);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (!programmatic_) UserEdited();
  });
}

std::string MultiLineEdit::Text() const {
  return text_;
}

namespace {
QString Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return QString::fromStdString(out);
}
}  // namespace

void MultiLineEdit::SetText(std::string_view text) {
  programmatic_ = true;
  text_.assign(text);
  setPlainText(Shown(text));
  programmatic_ = false;
}

void MultiLineEdit::Append(std::string_view text) {
  if (text.empty()) return;
  programmatic_ = true;
  text_.append(text);
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  end.insertText(Shown(text));
  setTextCursor(end);
  ensureCursorVisible();
  programmatic_ = false;
}

void MultiLineEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && wantReturn_ && isReadOnly()) {
    event->accept();  // nothing to type into, and not the default button's either
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void MultiLineEdit::UserEdited() {
  // The user typed: our copy follows what is shown, with the program's line ends.
  const std::string shown = toPlainText().toStdString();
  text_.clear();
  for (char c : shown) {
    if (c == '\n') text_ += '\r';
    text_ += c;
  }
}

// ---------------------------------------------------------------------------------------

CPictureButton::CPictureButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
}

CPictureButton::~CPictureButton() = default;

bool CPictureButton::LoadPictures(int normal, int pressed, int focus, int disabled) {
  const int numbers[4] = {normal, pressed, focus, disabled};
  for (int i = 0; i < 4; ++i) {
    numbers_[i] = numbers[i];
    pictures_[i] = numbers[i] ? LoadSvg(BitmapPath(numbers[i])) : nullptr;
  }
  update();
  return pictures_[0] != nullptr;
}

int CPictureButton::CurrentPicture() const {
  if (!isEnabled() && numbers_[3]) return numbers_[3];
  if (isDown() && numbers_[1]) return numbers_[1];
  if (hasFocus() && numbers_[2]) return numbers_[2];
  return numbers_[0];
}

QSize CPictureButton::sizeHint() const {
  if (pictures_[0]) return pictures_[0]->defaultSize();
  return QSize(64, 48);
}

void CPictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  int slot = 0;
  if (!isEnabled() && pictures_[3]) {
    slot = 3;
  } else if (isDown() && pictures_[1]) {
    slot = 1;
  } else if (hasFocus() && pictures_[2]) {
    slot = 2;
  }
  if (pictures_[slot]) {
    pictures_[slot]->render(&p, QRectF(rect()));
  } else {
    DrawMissing(p, rect(), numbers_[0]);
  }
  if (!isEnabled() && !pictures_[3]) p.fillRect(rect(), QColor(255, 255, 255, 110));
  if (hasFocus() && !pictures_[2]) {
    QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(3.5, 3.5, -4.5, -4.5));
  }
}

// ---------------------------------------------------------------------------------------

PictureBox::PictureBox(QWidget* parent, int number, bool border)
    : QWidget(parent), number_(number), border_(border), picture_(LoadSvg(BitmapPath(number))) {}

PictureBox::~PictureBox() = default;

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRect r = rect();
  if (border_) {
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r = r.adjusted(1, 1, -1, -1);
  }
  if (picture_) {
    DrawFitted(p, *picture_, r);
  } else {
    DrawMissing(p, r, number_);
  }
}

// ---------------------------------------------------------------------------------------

AnimationControl::AnimationControl(QWidget* parent, bool transparent)
    : QWidget(parent), transparent_(transparent), timer_(new QTimer(this)) {
  connect(timer_, &QTimer::timeout, this, [this] { NextFrame(); });
  if (!transparent_) setAutoFillBackground(true);
}

AnimationControl::~AnimationControl() = default;

bool AnimationControl::Open(int number, bool play) {
  Stop();
  clip_ = number;
  frame_ = 0;
  frames_ = 0;
  renderer_ = LoadSvg(ClipPath(number));
  if (renderer_) {
    while (renderer_->elementExists(QString("frame%1").arg(frames_))) ++frames_;
  }
  update();
  if (!renderer_) return false;
  if (play) Play();
  return true;
}

void AnimationControl::Play() {
  if (frames_ > 1) timer_->start(100);
}

void AnimationControl::Stop() {
  timer_->stop();
}

void AnimationControl::ShowFrame(int frame) {
  if (frames_ > 0) frame_ = ((frame % frames_) + frames_) % frames_;
  update();
}

void AnimationControl::NextFrame() {
  ShowFrame(frame_ + 1);
}

void AnimationControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!renderer_) return;
  if (frames_ == 0) {
    DrawFitted(p, *renderer_, rect());
    return;
  }
  // Every frame carries an invisible rectangle the size of the clip's view box, so all frames
  // map onto the same target and stay in register.
  QSizeF size = renderer_->viewBoxF().size();
  size.scale(QSizeF(rect().size()), Qt::KeepAspectRatio);
  QRectF target(QPointF(0, 0), size);
  target.moveCenter(QRectF(rect()).center());
  renderer_->render(&p, QString("frame%1").arg(frame_), target);
}

}  // namespace ostrel
