// Every label of every dialog fits its place in the font the dialogs are shown in: static
// texts, check boxes and radio buttons (with their indicator) and push buttons; and the check
// boxes and radio buttons of a group box lie inside its frame, each as tall as its indicator
// and text, none over another; and the progress line under a Status pane holds the longest
// figures. Run by ctest at 100 % and, with QT_SCALE_FACTOR=2, at 200 %.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <climits>
#include <cmath>

#include "app/AboutTemplate.h"
#include "gui/diag/DebugTemplate.h"
#include "gui/gb/GbTemplate.h"
#include "app/MainMenuTemplate.h"
#include "gui/nes/NesTemplate.h"
#include "app/PlaceholderTemplates.h"
#include "app/PreferencesTemplate.h"
#include "gui/diag/QuickTestTemplate.h"
#include "gui/snes/SnesTemplate.h"
#include "worker/ProgressText.h"
#include "ui/Dialog.h"

namespace ostrel {
namespace {

struct Named {
  const char* name;
  const DialogTemplate& (*tpl)();
};
const Named kTemplates[] = {
    {"About", AboutTemplate},
    {"DebugSystem", DebugSystemTemplate},
    {"DebugTest", DebugTestTemplate},
    {"GameGear", GameGearTemplate},
    {"Gameboy", GbTemplate},
    {"Genesis", GenesisTemplate},
    {"MainMenu", MainMenuTemplate},
    {"MasterSystem", MasterSystemTemplate},
    {"NesAdvanced", NesAdvancedTemplate},
    {"NesChecksum", NesChecksumTemplate},
    {"Nes", NesTemplate},
    {"OutputBuffer", OutputBufferTemplate},
    {"PortGroup", PortGroupTemplate},
    {"Preferences", PreferencesTemplate},
    {"QuickTest", QuickTestTemplate},
    {"Snes", SnesTemplate},
    {"Splash", SplashTemplate},
};

// A window built from the template, whatever its frame.
class Built : public CChildView {
 public:
  explicit Built(const DialogTemplate& tpl) : CChildView(tpl, nullptr) {}
};

// What a control's label needs, in pixels, beside its text: a check box or radio button its
// indicator and the gap after it; a push button a pixel of frame and one of air each side.
int ExtraWidth(const QWidget* w, const ControlTemplate& ct) {
  const QStyle* style = w->style();
  if (ct.styles & kPushLike) return 4;
  if (qobject_cast<const QCheckBox*>(w)) {
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
  }
  if (qobject_cast<const QRadioButton*>(w)) {
    return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
  }
  return 4;
}

TEST(TemplateFit, EveryLabelFitsItsRectangle) {
  for (const Named& n : kTemplates) {
    const DialogTemplate& tpl = n.tpl();
    Built view(tpl);
    // The controls are the window's direct child widgets, created in template order.
    QList<QWidget*> widgets = view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(widgets.size(), static_cast<qsizetype>(tpl.controls.size())) << n.name;
    for (size_t i = 0; i < tpl.controls.size(); ++i) {
      const ControlTemplate& ct = tpl.controls[i];
      QWidget* w = widgets[static_cast<qsizetype>(i)];
      const QRect r = w->geometry();
      const QFontMetrics fm(w->font());
      QString text;
      if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->text();
        if (text.isEmpty()) continue;
        if (label->wordWrap()) {
          // Word-wrapped: every word on a line of its own at worst, all lines in the height.
          const QRect need = fm.boundingRect(QRect(0, 0, r.width(), INT_MAX), Qt::TextWordWrap, text);
          EXPECT_LE(need.height(), r.height())
              << n.name << ": \"" << text.toStdString() << "\" needs " << need.height() << " px of "
              << r.height();
          for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
            EXPECT_LE(fm.horizontalAdvance(word), r.width()) << n.name << ": \"" << word.toStdString() << "\"";
          }
        } else {
          for (const QString& line : text.split('\n')) {
            EXPECT_LE(fm.horizontalAdvance(line), r.width())
                << n.name << ": \"" << line.toStdString() << "\" needs " << fm.horizontalAdvance(line)
                << " px of " << r.width();
          }
          EXPECT_LE(fm.height() * static_cast<int>(text.count('\n') + 1), r.height() + 2)
              << n.name << ": \"" << text.toStdString() << "\"";
        }
        continue;
      }
      auto* button = qobject_cast<QAbstractButton*>(w);
      if (!button || ct.kind == ControlKind::PictureButton) continue;
      text = button->text();
      text.remove(QRegularExpression("&(?!&)"));
      if (text.isEmpty()) continue;
      const int need = fm.horizontalAdvance(text) + ExtraWidth(w, ct);
      EXPECT_LE(need, r.width()) << n.name << ": \"" << text.toStdString() << "\" needs " << need << " px of "
                                 << r.width();
      EXPECT_LE(fm.height(), r.height() + 2) << n.name << ": \"" << text.toStdString() << "\"";
    }
  }
}

// Where a group box's frame is drawn, in its window's coordinates: the rectangle inside its
// lines, found in a picture of the box alone (the style's own figures for a group box's
// contents do not follow its painting everywhere).
QRect InsideFrame(QGroupBox* box) {
  const QImage image = box->grab().toImage();
  const double ratio = image.devicePixelRatio();
  const int w = image.width(), h = image.height();
  const QRgb background = image.pixel(w - 1, 0);
  const auto differs = [&](int x, int y) { return image.pixel(x, y) != background; };
  // The top line at the right (the title stands at the left), the others in the middle.
  int top = 0, bottom = h - 1, left = 0, right = w - 1;
  while (top < h - 1 && !differs(w - 1 - int(4 * ratio), top)) ++top;
  while (bottom > top && !differs(w / 2, bottom)) --bottom;
  const int middle = (top + bottom) / 2;
  while (left < w - 1 && !differs(left, middle)) ++left;
  while (right > left && !differs(right, middle)) --right;
  // Device pixels to the window's: the whole line counts as the frame.
  const int t = int(std::ceil((top + 1) / ratio)), b = int(std::floor(bottom / ratio)) - 1;
  const int l = int(std::ceil((left + 1) / ratio)), r = int(std::floor(right / ratio)) - 1;
  return QRect(QPoint(l, t), QPoint(r, b)).translated(box->geometry().topLeft());
}

TEST(TemplateFit, ChoicesInAGroupBoxStayInsideItsFrameAndApart) {
  for (const Named& n : kTemplates) {
    const DialogTemplate& tpl = n.tpl();
    Built view(tpl);
    QList<QWidget*> widgets = view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(widgets.size(), static_cast<qsizetype>(tpl.controls.size())) << n.name;
    for (QWidget* frame : widgets) {
      auto* box = qobject_cast<QGroupBox*>(frame);
      if (!box) continue;
      const QRect inside = InsideFrame(box);
      std::vector<QAbstractButton*> choices;
      for (QWidget* w : widgets) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button || !(qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w))) continue;
        if (!box->geometry().contains(w->geometry().center())) continue;
        choices.push_back(button);
        const std::string name = std::string(n.name) + ": \"" + button->text().toStdString() + "\" in \"" +
                                 box->title().toStdString() + "\"";
        const QRect r = w->geometry();
        // Not cut by the frame's lines.
        EXPECT_TRUE(inside.contains(r)) << name << " at " << r.left() << "," << r.top() << "-" << r.right() << ","
                                        << r.bottom() << " is not inside the frame's lines, " << inside.left() << ","
                                        << inside.top() << "-" << inside.right() << "," << inside.bottom();
        // Its indicator and its text whole.
        const bool radio = qobject_cast<QRadioButton*>(w) != nullptr;
        const int indicator = w->style()->pixelMetric(
            radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, nullptr, w);
        const int need = std::max(indicator, QFontMetrics(w->font()).height());
        EXPECT_GE(r.height(), need) << name << " is " << r.height() << " px high, its indicator and text " << need;
      }
      for (size_t i = 0; i < choices.size(); ++i)
        for (size_t j = i + 1; j < choices.size(); ++j)
          EXPECT_FALSE(choices[i]->geometry().intersects(choices[j]->geometry()))
              << n.name << ": \"" << choices[i]->text().toStdString() << "\" and \""
              << choices[j]->text().toStdString() << "\" overlap";
    }
  }
}

// The line under the Status pane holds the longest figures a job shows: the longest pass
// names, totals of four digits, a rate of four and a time left of hours.
TEST(TemplateFit, TheProgressLineHoldsTheLongestFigures) {
  constexpr int64_t kKb = 1024;
  const ProgressFigures longest[] = {
      {{8191 * kKb, 8192 * kKb, "Verifying", 4095 * kKb, 4096 * kKb}, 2.0, ProgressEnd::Running},
      {{1000 * kKb, 8192 * kKb, "Reading", 1000 * kKb, 8192 * kKb}, 1.0, ProgressEnd::Running},
      {{1 * kKb, 8192 * kKb, "Verifying", 1 * kKb, 8192 * kKb}, 1.0, ProgressEnd::Running},  // 2:16:31 left
      {{300 * kKb, 512 * kKb, "Verifying 0xFF's", 100 * kKb, 128 * kKb}, 1.0, ProgressEnd::Running},
      {{300 * kKb, 512 * kKb, "Reading back", 127 * kKb, 128 * kKb}, 1.0, ProgressEnd::Stopped},
      {{8192 * kKb, 8192 * kKb, "Verifying", 4096 * kKb, 4096 * kKb}, 3599.0, ProgressEnd::Finished},
  };
  for (const Named& n : kTemplates) {
    const DialogTemplate& tpl = n.tpl();
    Built view(tpl);
    QWidget* line = view.Control(IDC_PROGRESS_TEXT);
    if (!line || std::string(n.name) == "QuickTest") continue;  // the Quick Test moves no bytes
    const QFontMetrics fm(line->font());
    for (const ProgressFigures& f : longest) {
      const QString text = QString::fromStdString(ProgressDetailText(f));
      EXPECT_LE(fm.horizontalAdvance(text), line->width())
          << n.name << ": \"" << text.toStdString() << "\" needs " << fm.horizontalAdvance(text) << " px of "
          << line->width();
    }
  }
}

}  // namespace
}  // namespace ostrel
