#pragma once
// The control classes the templates create beyond the plain Qt widgets.
#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

class QSvgRenderer;
class QTimer;

namespace ostrel {

// Our pictures, by their resource numbers: bitmaps (130-147), icons (120, 184), clips
// (170, 172, 173). An unknown number gives an invalid renderer / empty icon.
QString BitmapPath(int number);
QString IconPath(int number);
QString ClipPath(int number);
QIcon ProgramIcon(int number);
// Loads the program's resources (Qt keeps them in our static library otherwise).
void InitOstrelResources();

// A multi-line edit (log panes among them). It keeps the exact text the program gave it,
// "\r\n" line ends included, and shows it with plain line breaks. Appended text always lands
// at the end, wherever the user put the caret, and the view follows it.
class MultiLineEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit MultiLineEdit(QWidget* parent);
  std::string Text() const;
  void SetText(std::string_view text);
  void Append(std::string_view text);
  // Enter belongs to the field (a line break where it is editable) instead of pressing the
  // dialog's default button.
  void SetWantReturn(bool want) { wantReturn_ = want; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UserEdited();
  std::string text_;
  bool programmatic_ = false;
  bool wantReturn_ = false;
};

// A push button drawn from pictures: normal, pressed, an optional focus picture and an
// optional disabled picture (the normal one is used when there is none).
class CPictureButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CPictureButton(QWidget* parent);
  ~CPictureButton() override;
  // Bitmap numbers; 0 for none. False when the normal picture does not exist.
  bool LoadPictures(int normal, int pressed, int focus = 0, int disabled = 0);
  int NormalPicture() const { return numbers_[0]; }
  int PressedPicture() const { return numbers_[1]; }
  int DisabledPicture() const { return numbers_[3]; }
  // The picture number drawn in the current state.
  int CurrentPicture() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int numbers_[4] = {0, 0, 0, 0};
  std::unique_ptr<QSvgRenderer> pictures_[4];
};

// A static picture scaled into its rectangle.
class PictureBox : public QWidget {
  Q_OBJECT

 public:
  PictureBox(QWidget* parent, int number, bool border);
  ~PictureBox() override;
  int Picture() const { return number_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int number_;
  bool border_;
  std::unique_ptr<QSvgRenderer> picture_;
};

// Plays one of our clips: an SVG whose groups "frame0", "frame1", ... are the frames, drawn
// in turn (by default 10 frames per second), looping.
class AnimationControl : public QWidget {
  Q_OBJECT

 public:
  AnimationControl(QWidget* parent, bool transparent);
  ~AnimationControl() override;
  // Loads clip `number` and, like the old control with auto-play, starts it. False when the
  // clip does not exist.
  bool Open(int number, bool play = true);
  void Play();
  void Stop();
  int Clip() const { return clip_; }
  int FrameCount() const { return frames_; }
  int CurrentFrame() const { return frame_; }
  void ShowFrame(int frame);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void NextFrame();
  int clip_ = 0;
  int frames_ = 0;
  int frame_ = 0;
  bool transparent_;
  std::unique_ptr<QSvgRenderer> renderer_;
  QTimer* timer_;
};

}  // namespace ostrel
