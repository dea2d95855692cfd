// Pictures of the shell's windows, and a check that no text is cut off. With OSTREL_SCREENSHOTS
// (or OSTREL_SCREENSHOT_DIR) set to a directory, the PNGs are written there
// (tests/gui/screenshots.sh does that).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cstdlib>

#include "DialogDriver.h"
#include "FakeHost.h"
#include "app/AboutDlg.h"
#include "app/MainMenuDlg.h"
#include "app/PlaceholderDlgs.h"
#include "app/PreferencesDlg.h"
#include "app/SplashDlg.h"
#include "core/Settings.h"
#include "diag/QuickTest.h"
#include "gui/diag/CQuickTestDlg.h"
#include "gui/sim/BenchWindow.h"
#include "ui/HelpWindow.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

void Save(QWidget& w, const char* name) {
  w.repaint();
  QPixmap picture = w.grab();
  EXPECT_FALSE(picture.isNull()) << name;
  const char* dir = std::getenv("OSTREL_SCREENSHOTS");
  if (!dir) dir = std::getenv("OSTREL_SCREENSHOT_DIR");
  if (dir) {
    QDir().mkpath(dir);
    EXPECT_TRUE(picture.save(QString("%1/%2.png").arg(dir, name))) << name;
  }
}

// Every caption fits its control and every control lies inside its window.
void ExpectNothingClipped(QWidget& window, const char* name) {
  const QRect inside = window.rect();
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (w->isHidden() || w->parentWidget() != &window) continue;
    EXPECT_TRUE(inside.contains(w->geometry())) << name << ": " << w->metaObject()->className() << " "
                                                << w->objectName().toStdString() << " leaves the window";
    const QFontMetrics fm(w->font());
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
      QString text = b->text();
      text.remove('&');
      int need = fm.horizontalAdvance(text);
      if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
        need += b->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
      } else {
        need += 8;
      }
      EXPECT_LE(need, b->width()) << name << ": \"" << text.toStdString() << "\" is cut off";
      EXPECT_LE(fm.height(), b->height()) << name << ": \"" << text.toStdString() << "\" too low";
    }
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
      // The last pixel row of the line is leading, not ink.
      const int need = (l->wordWrap() ? l->heightForWidth(l->width()) : fm.height()) - 1;
      EXPECT_LE(need, l->height()) << name << ": \"" << l->text().toStdString() << "\" is cut off";
      if (!l->wordWrap()) {
        EXPECT_LE(fm.horizontalAdvance(l->text()), l->width())
            << name << ": \"" << l->text().toStdString() << "\"";
      }
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
      EXPECT_LE(fm.horizontalAdvance(g->title()) + 12, g->width())
          << name << ": " << g->title().toStdString();
    }
  }
}

class ShellScreenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    CMainMenuDlg::SetSplashTiming(1, 1);
    TheSettings().CardAddress = 0;
    TheSettings().PulsateDelay = 0;
    TheSettings().Warnings = 1;
  }
  void TearDown() override { CMainMenuDlg::SetSplashTiming(29, 50); }
};

TEST_F(ShellScreenshots, Splash) {
  CSplashDlg splash(nullptr);
  ASSERT_TRUE(splash.Create());
  Save(splash, "splash");
  ExpectNothingClipped(splash, "splash");
}

TEST_F(ShellScreenshots, MainMenu) {
  ScriptedServices services;
  CMainMenuDlg menu;
  RunModal(menu, [&](CDialog& d) {
    Save(d, "main-menu");
    ExpectNothingClipped(d, "main menu");
    d.EndDialog(IDCANCEL);
  });
}

TEST_F(ShellScreenshots, Preferences) {
  ScriptedServices services;
  TheSettings().PulsateDelay = 10;
  CPreferencesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Save(d, "preferences");
    ExpectNothingClipped(d, "preferences");
    d.EndDialog(IDCANCEL);
  });
}

TEST_F(ShellScreenshots, About) {
  ScriptedServices services;
  CAboutDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Save(d, "about");
    ExpectNothingClipped(d, "about");
    d.EndDialog(IDCANCEL);
  });
}

TEST_F(ShellScreenshots, Placeholders) {
  ScriptedServices services;
  CGenesisDlg genesis(nullptr);
  CMasterSystemDlg master(nullptr);
  CGameGearDlg gear(nullptr);
  const std::pair<CDialog*, const char*> placeholders[] = {
      {&genesis, "genesis"}, {&master, "master-system"}, {&gear, "game-gear"}};
  for (auto [d, name] : placeholders) {
    EXPECT_EQ(RunModal(*d,
                       [name](CDialog& dd) {
                         Save(dd, name);
                         ExpectNothingClipped(dd, name);
                         Click(dd, 1);
                       }),
              IDOK);
  }
  EXPECT_EQ(genesis.windowTitle().toStdString(), "Genesis");
  EXPECT_EQ(master.windowTitle().toStdString(), "Sega Master System");
  EXPECT_EQ(gear.windowTitle().toStdString(), "Sega GameGear");
}

TEST_F(ShellScreenshots, QuickTest) {
  ScriptedServices services;
  services.boxAnswers = {BoxAnswer::Yes};
  BenchFixture bench("test,stuck0=PPI_A_PORT_A.0");
  CQuickTestDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Save(d, "quick-test");
    ExpectNothingClipped(d, "quick test");
    Click(d, IDC_QUICKTEST_START);
    ASSERT_TRUE(PumpUntil([&] { return !dlg.Running(); }));
    Save(d, "quick-test-run");
    d.EndDialog(IDOK);
  });
}

TEST_F(ShellScreenshots, HelpWindow) {
  ASSERT_TRUE(HelpWindow::ShowTopic(19));
  ASSERT_NE(HelpWindow::Current(), nullptr);
  Pump();
  Save(*HelpWindow::Current(), "help");
  HelpWindow::CloseAll();
}

TEST_F(ShellScreenshots, BenchWindow) {
  BenchFixture bench("test");
  sim::BenchWindow window(bench.Bench());
  window.show();
  Pump();
  Save(window, "bench-window");
  // The window is laid out, not drawn from a template: no control is squeezed below its minimum.
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window) || !qobject_cast<QComboBox*>(w)) continue;
    EXPECT_GE(w->width(), w->minimumSizeHint().width())
        << qobject_cast<QComboBox*>(w)->currentText().toStdString();
  }
}

}  // namespace
}  // namespace ostrel
