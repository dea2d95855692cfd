// The desktop shell: start-up settings, the main menu and its splash, Preferences, About, help.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <map>
#include <QTextBrowser>

#include "CardLockSupport.h"
#include "DialogDriver.h"
#include "FakeHost.h"
#include "app/AboutDlg.h"
#include "app/AboutTemplate.h"
#include "app/MainMenuDlg.h"
#include "app/MainMenuTemplate.h"
#include "app/OstrelApp.h"
#include "app/PlaceholderDlgs.h"
#include "app/PreferencesDlg.h"
#include "app/PreferencesTemplate.h"
#include "app/SplashDlg.h"
#include "card/CardIo.h"
#include "card/CardLock.h"
#include "card/PortAccess.h"
#include "core/Settings.h"
#include "core/Version.h"
#include "diag/QuickTest.h"
#include "digests/DatFile.h"
#include "gui/diag/CQuickTestDlg.h"
#include "gui/sim/BenchWindow.h"
#include "ui/Controls.h"
#include "ui/HelpWindow.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

std::string InUse(const char* base, const LockHolder& holder) {
  return std::string("The Ostrel card at ") + base + " is in use by ostrel-cli (process " +
         std::to_string(holder.Pid()) + "). Only one program can drive the card at a time; end that one first.";
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings store("Tessaly Software", QCoreApplication::applicationName());
    store.clear();
    store.sync();
    CMainMenuDlg::SetSplashTiming(2, 1);
    CMainMenuDlg::SetSplashObserver({});
    Settings& s = TheSettings();
    s.CardAddress = 0;
    s.PulsateDelay = 0;
    s.Warnings = 1;
    s.SetDatPath("");
  }
  void TearDown() override { CMainMenuDlg::SetSplashTiming(29, 50); }

  static void StoreValues(int address, int delay, int warnings) {
    QSettings store("Tessaly Software", QCoreApplication::applicationName());
    store.setValue("Preferences/CardAddress", address);
    store.setValue("Preferences/PulsateDelay", delay);
    store.setValue("Preferences/Warnings", warnings);
    store.sync();
  }
  static QVariant Stored(const char* key) {
    QSettings store("Tessaly Software", QCoreApplication::applicationName());
    return store.value(QString("Preferences/") + key);
  }
};

TEST_F(ShellTest, FirstRunWithNoStoredSettingsUsesTheDefaults) {
  ScriptedServices services;
  Settings& s = TheSettings();
  s.CardAddress = 1;
  s.PulsateDelay = 77;
  s.Warnings = 0;
  CMainMenuDlg menu;
  RunModal(menu, [&](CDialog& d) {
    EXPECT_EQ(s.CardAddress.load(), 0);
    EXPECT_EQ(s.PulsateDelay.load(), 0);
    EXPECT_EQ(s.Warnings.load(), 1);
    EXPECT_EQ(CardBasePort(), 0x300);
    PressKey(d, Qt::Key_Escape);
  });
  EXPECT_TRUE(menu.Ended());
}

TEST_F(ShellTest, MainMenuLoadsTheStoredSettings) {
  ScriptedServices services;
  StoreValues(1, 40, 0);
  CMainMenuDlg menu;
  RunModal(menu, [&](CDialog& d) {
    EXPECT_EQ(TheSettings().CardAddress.load(), 1);
    EXPECT_EQ(TheSettings().PulsateDelay.load(), 40);
    EXPECT_EQ(TheSettings().Warnings.load(), 0);
    d.EndDialog(IDCANCEL);
  });
}

TEST_F(ShellTest, SplashStandsTwentyNineStepsBeforeTheMenuShows) {
  ScriptedServices services;
  CMainMenuDlg::SetSplashTiming(29, 50);
  int steps = 0;
  bool menuVisibleDuringSplash = false;
  std::string version;
  CMainMenuDlg menu;
  CMainMenuDlg::SetSplashObserver([&](CDialog& splash, int) {
    ++steps;
    EXPECT_EQ(splash.Number(), IDD_SPLASH);
    EXPECT_TRUE(splash.isVisible());
    menuVisibleDuringSplash = menuVisibleDuringSplash || menu.isVisible();
  });
  QElapsedTimer clock;
  clock.start();
  RunModal(menu, [&](CDialog& d) { d.EndDialog(IDCANCEL); });
  EXPECT_EQ(steps, 29);
  EXPECT_GE(clock.elapsed(), 29 * 50);
  EXPECT_FALSE(menuVisibleDuringSplash);
  for (CDialog* d : CDialog::AliveDialogs()) EXPECT_NE(d->Number(), IDD_SPLASH) << "splash not destroyed";
}

// The card's picture covers the splash window to every edge, at 100 % and 200 %: no strip of
// the window's own background shows beside or below it, and the version line stands on it.
TEST_F(ShellTest, SplashPictureFillsTheWholeWindow) {
  CSplashDlg splash(nullptr);
  ASSERT_TRUE(splash.Create());
  auto* picture = splash.findChild<PictureBox*>();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->geometry(), splash.rect());
  auto* version = splash.findChild<QLabel*>();
  ASSERT_NE(version, nullptr);
  EXPECT_TRUE(picture->geometry().contains(version->geometry()));
  const QColor background = splash.palette().color(QPalette::Window);
  for (int scale : {1, 2}) {
    QImage shot(splash.size() * scale, QImage::Format_RGB32);
    shot.setDevicePixelRatio(scale);
    shot.fill(background);
    splash.render(&shot);
    int bare = 0;
    QPoint first;
    auto look = [&](int x, int y) {
      const QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) < 24) {
        if (bare++ == 0) first = QPoint(x, y);
      }
    };
    // The outer two pixel rows and columns, where a strip of background would show.
    for (int d = 0; d < 2; ++d) {
      for (int x = 0; x < shot.width(); ++x) {
        look(x, d);
        look(x, shot.height() - 1 - d);
      }
      for (int y = 0; y < shot.height(); ++y) {
        look(d, y);
        look(shot.width() - 1 - d, y);
      }
    }
    EXPECT_EQ(bare, 0) << "at " << scale * 100 << " %, background shows at " << first.x() << ","
                       << first.y();
  }
}

TEST_F(ShellTest, MainMenuButtonsPicturesAndTheDisabledSegaButtons) {
  ScriptedServices services;
  CMainMenuDlg menu;
  RunModal(menu, [&](CDialog& d) {
    struct Expect {
      int id, normal, pressed, disabled;
      bool enabled;
    };
    const Expect expected[] = {
        {IDC_NES, 139, 140, 0, true},
        {IDC_SNES, 130, 131, 0, true},
        {IDC_GAMEBOY, 134, 135, 0, true},
        {IDC_GENESIS, 136, 137, 138, false},
        {IDC_MASTER_SYSTEM, 144, 145, 146, false},
        {IDC_GAME_GEAR, 141, 142, 143, false},
        {IDC_DEBUG, 132, 133, 0, true},
    };
    for (const Expect& e : expected) {
      CPictureButton* b = menu.PictureButton(e.id);
      ASSERT_NE(b, nullptr) << e.id;
      EXPECT_EQ(b->NormalPicture(), e.normal) << e.id;
      EXPECT_EQ(b->PressedPicture(), e.pressed) << e.id;
      EXPECT_EQ(b->DisabledPicture(), e.disabled) << e.id;
      EXPECT_EQ(menu.IsEnabled(e.id), e.enabled) << e.id;
      if (!e.enabled) {
        EXPECT_EQ(b->CurrentPicture(), e.disabled) << e.id;
      }
    }
    // A click on a disabled Sega button opens nothing.
    Click(menu, IDC_GENESIS);
    Click(menu, IDC_MASTER_SYSTEM);
    Click(menu, IDC_GAME_GEAR);
    Pump();
    EXPECT_EQ(CDialog::AliveDialogs().size(), 1u);
    EXPECT_EQ(menu.Animation(IDC_ANIMATE_MAIN)->Clip(), 170);
    EXPECT_EQ(menu.windowTitle().toStdString(), "Ostrel");
    EXPECT_FALSE(menu.windowIcon().isNull());
    d.EndDialog(IDCANCEL);
  });
}

TEST_F(ShellTest, AboutFromTheButtonAndFromTheWindowMenu) {
  ScriptedServices services;
  CMainMenuDlg menu;
  RunModal(menu, [&](CDialog&) {
    ASSERT_NE(menu.AboutAction(), nullptr);
    EXPECT_EQ(menu.AboutAction()->text().toStdString(), "&About Ostrel...");
    EXPECT_TRUE(menu.actions().contains(menu.AboutAction()));
    int opened = 0;
    auto check = [&](CDialog& about) {
      ++opened;
      EXPECT_EQ(about.windowTitle().toStdString(), "About Ostrel...");
      EXPECT_EQ(about.Animation(IDC_ANIMATE_ABOUT)->Clip(), 170);
      EXPECT_EQ(about.Owner(), &menu);
      PressKey(about, Qt::Key_F1);
      EXPECT_EQ(about.Text(1), "Main Menu");
      Click(about, 1);
    };
    {
      WhenDialogOpens about(IDD_ABOUT, check);
      Click(menu, IDC_ABOUT);
      EXPECT_TRUE(about.Fired());
    }
    {
      WhenDialogOpens about(IDD_ABOUT, check);
      menu.AboutAction()->trigger();
      EXPECT_TRUE(about.Fired());
    }
    EXPECT_EQ(opened, 2);
    menu.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(services.helpTopics, (std::vector<int>{21, 21}));
}

TEST_F(ShellTest, AboutBoxEscapeIsCancelAndItsTextsAreAsGiven) {
  ScriptedServices services;
  CAboutDlg about(nullptr);
  int result = RunModal(about, [&](CDialog& d) {
    std::vector<std::string> texts;
    for (QLabel* l : d.findChildren<QLabel*>()) texts.push_back(l->text().toStdString());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Ostrel"), texts.end());
    // The version and build day --version prints (the build gives both).
    EXPECT_STRNE(kProgramVersion, "unknown");
    EXPECT_STRNE(kProgramBuildDate, "unknown");
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string("Version ") + kProgramVersion), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string("Built: ") + kProgramBuildDate), texts.end());
    PressKey(d, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(ShellTest, HelpTopicsOfTheMainMenuAndPreferencesAndHelpClosesWithTheMenu) {
  ScriptedServices services;
  {
    CMainMenuDlg menu;
    RunModal(menu, [&](CDialog&) {
      Click(menu, IDC_HELP);
      PressKey(menu, Qt::Key_F1);
      WhenDialogOpens prefs(IDD_PREFERENCES, [&](CDialog& p) {
        Click(p, IDC_PREFERENCES_HELP);
        PressKey(p, Qt::Key_F1);
        Click(p, 2);
      });
      Click(menu, IDC_PREFERENCES);
      menu.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(services.helpClosed, 0);
  }
  EXPECT_EQ(services.helpTopics, (std::vector<int>{19, 19, 20, 20}));
  EXPECT_EQ(services.helpClosed, 1);
}

// The help pages as the help window reads them.
std::map<std::string, std::string> HelpPages() {
  std::map<std::string, std::string> pages;
  for (const QString& name : QDir(":/help").entryList(QDir::Files)) {
    QFile f(":/help/" + name);
    if (f.open(QIODevice::ReadOnly)) pages[name.toStdString()] = QString::fromUtf8(f.readAll()).toStdString();
  }
  return pages;
}

TEST_F(ShellTest, EveryLinkOfTheHelpLeadsToAPage) {
  const auto pages = HelpPages();
  ASSERT_GE(pages.size(), 14u);
  const QRegularExpression link("href=\"([^\"]*)\"");
  for (const auto& [name, text] : pages) {
    int links = 0;
    for (auto it = link.globalMatch(QString::fromStdString(text)); it.hasNext(); ++links) {
      const std::string target = it.next().captured(1).toStdString();
      EXPECT_EQ(pages.count(target), 1u) << name << " links to " << target;
    }
    EXPECT_GE(links, 4) << name << " leads back to the main menu, Preferences and the reports";
  }
}

TEST_F(ShellTest, ThePreferencesHelpDescribesEverySettingOfTheDialog) {
  const std::string page = HelpPages()["20.html"];
  ASSERT_FALSE(page.empty());
  int settings = 0;
  for (const ControlTemplate& c : PreferencesTemplate().controls) {
    if (c.kind != ControlKind::GroupBox && c.kind != ControlKind::CheckBox) continue;
    std::string label = c.text;
    if (!label.empty() && label.back() == ':') label.pop_back();
    ++settings;
    EXPECT_NE(page.find("<b>" + label + "</b>"), std::string::npos) << label;
  }
  EXPECT_EQ(settings, 5);  // Card Address, Pulsate Delay, Enable Warnings, Back Up Static RAM, DAT Files
}

TEST_F(ShellTest, EveryHelpTopicHasItsPageInTheHelpWindow) {
  for (int topic : {19, 20, 21, 23, 27, 28, 29, 30, 34, 47, 58, 59, 65, 66}) {
    EXPECT_TRUE(HelpWindow::HasTopic(topic)) << topic;
  }
  EXPECT_FALSE(HelpWindow::HasTopic(22));
  ASSERT_TRUE(HelpWindow::ShowTopic(59));
  ASSERT_NE(HelpWindow::Current(), nullptr);
  EXPECT_EQ(HelpWindow::Current()->Topic(), 59);
  HelpWindow::CloseAll();
  EXPECT_EQ(HelpWindow::Current(), nullptr);
  // With the real services, a topic without a page says so.
  RestoreDefaultServices();
  Services& s = TheServices();
  std::vector<std::string> boxes;
  s.messageBox = [&](QWidget*, const std::string& text, const std::string&, BoxKind) {
    boxes.push_back(text);
    return BoxAnswer::Ok;
  };
  ShowHelp(nullptr, 22);
  EXPECT_EQ(boxes, std::vector<std::string>{"Failed to launch help."});
  RestoreDefaultServices();
}

// Escape closes the help window, wherever the keyboard is in it (the page has it at first).
TEST_F(ShellTest, EscapeClosesTheHelpWindow) {
  ASSERT_TRUE(HelpWindow::ShowTopic(19));
  QPointer<HelpWindow> help = HelpWindow::Current();
  ASSERT_NE(help, nullptr);
  QWidget* page = help->findChild<QTextBrowser*>();
  ASSERT_NE(page, nullptr);
  page->setFocus();
  QTest::keyClick(page, Qt::Key_A);  // an ordinary key leaves it open
  EXPECT_TRUE(help->isVisible());
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_FALSE(help && help->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(HelpWindow::Current(), nullptr);  // gone, and the next topic opens a new one
}

TEST_F(ShellTest, EveryShellCaptionAsTheProgramShowsIt) {
  // Texts by control number, then the labels and frames nobody addresses.
  struct Expect {
    std::function<std::unique_ptr<CDialog>()> make;
    std::string caption;
    std::vector<std::pair<int, std::string>> controls;
    std::vector<std::string> labels;
  };
  const Expect expected[] = {
      {[] { return std::make_unique<CMainMenuDlg>(); },
       "Ostrel",
       {{IDC_PREFERENCES, "Preferences"}, {IDC_ABOUT, "About..."}, {IDC_HELP, "Help"}},
       {}},
      {[] { return std::make_unique<CPreferencesDlg>(nullptr); },
       "Ostrel Preferences",
       {{IDC_ADDRESS_300, "0 x 300"},
        {IDC_ADDRESS_310, "0 x 310"},
        {IDC_ENABLE_WARNINGS, "Enable Warnings"},
        {IDC_PREFERENCES_HELP, "Help"},
        {1, "Accept"},
        {2, "Cancel"},
        {IDC_DAT_BROWSE, "..."}},
       {"Card Address:", "Pulsate Delay:", "ms", "DAT Files:"}},
      {[] { return std::make_unique<CAboutDlg>(nullptr); },
       "About Ostrel...",
       {{1, "Main Menu"}},
       {"Ostrel", std::string("Version ") + kProgramVersion, std::string("Built: ") + kProgramBuildDate}},
      {[] { return std::make_unique<CSplashDlg>(nullptr); },
       "",
       {},
       {std::string("Version ") + kProgramVersion + " : built " + kProgramBuildDate}},
      {[] { return std::make_unique<CMasterSystemDlg>(nullptr); },
       "Sega Master System",
       {{1, "OK"}, {2, "Cancel"}},
       {}},
      {[] { return std::make_unique<CGenesisDlg>(nullptr); }, "Genesis", {{1, "OK"}, {2, "Cancel"}}, {}},
      {[] { return std::make_unique<CGameGearDlg>(nullptr); },
       "Sega GameGear",
       {{1, "OK"}, {2, "Cancel"}},
       {}},
  };
  for (const Expect& e : expected) {
    std::unique_ptr<CDialog> d = e.make();
    EXPECT_EQ(d->windowTitle().toStdString(), e.caption);
    for (const auto& [id, text] : e.controls) EXPECT_EQ(d->Text(id), text) << e.caption << " " << id;
    std::vector<std::string> labels;
    for (QLabel* l : d->findChildren<QLabel*>()) labels.push_back(l->text().toStdString());
    for (QGroupBox* g : d->findChildren<QGroupBox*>()) labels.push_back(g->title().toStdString());
    for (const std::string& text : e.labels) {
      EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << e.caption << ": " << text;
    }
  }
  // The windows' sizes, in dialog units.
  struct Size {
    std::function<std::unique_ptr<CDialog>()> make;
    int w, h;
  };
  const Size sizes[] = {
      {[] { return std::make_unique<CSplashDlg>(nullptr); }, 203, 194},
      {[] { return std::make_unique<CMainMenuDlg>(); }, 274, 173},
      {[] { return std::make_unique<CAboutDlg>(nullptr); }, 326, 202},
      {[] { return std::make_unique<CMasterSystemDlg>(nullptr); }, 186, 95},
      {[] { return std::make_unique<CGenesisDlg>(nullptr); }, 186, 95},
      {[] { return std::make_unique<CGameGearDlg>(nullptr); }, 223, 118},
      {[] { return std::make_unique<CPreferencesDlg>(nullptr); }, 143, 139},
      {[] { return std::make_unique<CQuickTestDlg>(nullptr); }, 185, 263},  // with the progress bar
  };
  for (const Size& z : sizes) {
    std::unique_ptr<CDialog> d = z.make();
    EXPECT_EQ(d->size(), QSize(DluToPixelsX(z.w), DluToPixelsY(z.h))) << d->Number();
  }
  // Default buttons: Enter means OK where there is one.
  CAboutDlg about(nullptr);
  EXPECT_TRUE(about.ControlAs<QPushButton>(1)->isDefault());
  CGameGearDlg gear(nullptr);
  EXPECT_TRUE(gear.ControlAs<QPushButton>(1)->isDefault());
}

// ---- Preferences ----------------------------------------------------------------------

TEST_F(ShellTest, PreferencesShowTheSettings) {
  ScriptedServices services;
  TheSettings().CardAddress = 1;
  TheSettings().PulsateDelay = 15;
  TheSettings().Warnings = 0;
  CPreferencesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Ostrel Preferences");
    EXPECT_EQ(d.RadioIndex(IDC_ADDRESS_300), 1);
    EXPECT_EQ(d.Text(IDC_PULSATE_DELAY), "15");
    EXPECT_FALSE(d.Checked(IDC_ENABLE_WARNINGS));
    EXPECT_EQ(d.Animation(IDC_ANIMATE_PREFERENCES)->Clip(), 173);
    Click(d, 2);
  });
}

TEST_F(ShellTest, PreferencesAcceptAppliesAndStoresAllThree) {
  BenchFixture bench("test,base=0x310");  // the card's jumper already moved
  ScriptedServices services;
  CPreferencesDlg dlg(nullptr);
  int result = RunModal(dlg, [&](CDialog& d) {
    EXPECT_EQ(d.RadioIndex(IDC_ADDRESS_300), 0);
    EXPECT_TRUE(d.Checked(IDC_ENABLE_WARNINGS));
    Click(d, IDC_ADDRESS_310);
    Type(d, IDC_PULSATE_DELAY, "25");
    Click(d, IDC_ENABLE_WARNINGS);
    Click(d, 1);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(TheSettings().CardAddress.load(), 1);
  EXPECT_EQ(TheSettings().PulsateDelay.load(), 25);
  EXPECT_EQ(TheSettings().Warnings.load(), 0);
  EXPECT_EQ(CardBasePort(), 0x310);
  // The very next register access goes to the new base.
  CardWrite(OUTPUT_BUFFER, 0x5A);
  ASSERT_FALSE(bench.trace.Writes().empty());
  EXPECT_EQ(bench.trace.Writes().back(), sim::W(0x318, 0x5A));
  EXPECT_EQ(Stored("CardAddress").toInt(), 1);
  EXPECT_EQ(Stored("PulsateDelay").toInt(), 25);
  EXPECT_EQ(Stored("Warnings").toInt(), 0);
}

TEST_F(ShellTest, PreferencesTurnBackupsOffAndOn) {
  ScriptedServices services;
  TheSettings().Backups = 1;
  for (int round = 0; round < 2; ++round) {
    CPreferencesDlg dlg(nullptr);
    RunModal(dlg, [&](CDialog& d) {
      EXPECT_EQ(d.Text(IDC_BACKUP_SRAM), "Back Up Static RAM");
      EXPECT_EQ(d.Checked(IDC_BACKUP_SRAM), round == 0);
      Click(d, IDC_BACKUP_SRAM);
      Click(d, 1);
    });
    EXPECT_EQ(TheSettings().Backups.load(), round == 0 ? 0 : 1);
    EXPECT_EQ(Stored("Backups").toInt(), round == 0 ? 0 : 1);
  }
}

TEST_F(ShellTest, PreferencesDatPathBrowseAcceptAndRefusal) {
  ScriptedServices services;
  TheSettings().SetDatPath("/old/dats");
  // A path with a control character is refused and nothing is applied; the chooser
  // then picks an existing file and Accept stores it.
  services.boxAnswers = {BoxAnswer::Ok};
  services.fileAnswers = {std::string("/some/where/nes.dat")};
  CPreferencesDlg dlg(nullptr);
  int result = RunModal(dlg, [&](CDialog& d) {
    EXPECT_EQ(d.Text(IDC_DAT_PATH), "/old/dats");
    EXPECT_EQ(d.ControlAs<QLineEdit>(IDC_DAT_PATH)->placeholderText().toStdString(), DefaultDatFolder());
    Type(d, IDC_PULSATE_DELAY, "9");
    d.ControlAs<QLineEdit>(IDC_DAT_PATH)->setText("/bad\tpath");
    Click(d, 1);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(TheSettings().DatPath(), "/old/dats");
    EXPECT_EQ(TheSettings().PulsateDelay.load(), 0);
    Click(d, IDC_DAT_BROWSE);
    EXPECT_EQ(d.Text(IDC_DAT_PATH), "/some/where/nes.dat");
    Click(d, 1);
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, kBadDatPathText);
  ASSERT_EQ(services.fileRequests.size(), 1u);
  EXPECT_TRUE(services.fileRequests[0].existing);
  EXPECT_FALSE(services.fileRequests[0].confirmReplace);
  EXPECT_EQ(services.fileRequests[0].initialName, "/bad\tpath");
  EXPECT_EQ(TheSettings().DatPath(), "/some/where/nes.dat");
  EXPECT_EQ(TheSettings().PulsateDelay.load(), 9);
  EXPECT_EQ(Stored("DatPath").toString().toStdString(), "/some/where/nes.dat");

  // Cleared and accepted: back to the default folder; Cancel changes nothing.
  CPreferencesDlg again(nullptr);
  RunModal(again, [&](CDialog& d) {
    Type(d, IDC_DAT_PATH, "");
    Click(d, 1);
  });
  EXPECT_EQ(TheSettings().DatPath(), "");
  CPreferencesDlg cancelled(nullptr);
  RunModal(cancelled, [&](CDialog& d) {
    Type(d, IDC_DAT_PATH, "/elsewhere");
    Click(d, 2);
  });
  EXPECT_EQ(TheSettings().DatPath(), "");
  EXPECT_EQ(Stored("DatPath").toString().toStdString(), "");
}

TEST_F(ShellTest, PreferencesWithStoredValuesOutsideTheChoices) {
  // An address index the dialog does not offer shows no address and is kept by an Accept that
  // chooses none; a stored 2 is the check box's third state; other values show it cleared.
  struct Case {
    int address, warnings;
    int shownIndex;
    Qt::CheckState shownCheck;
    int storedAddress, storedWarnings;
  };
  const Case cases[] = {
      {2, 2, -1, Qt::PartiallyChecked, 2, 2},
      {-1, 7, -1, Qt::Unchecked, -1, 0},
      {1, -3, 1, Qt::Unchecked, 1, 0},
  };
  for (const Case& c : cases) {
    ScriptedServices services;
    TheSettings().CardAddress = c.address;
    TheSettings().Warnings = c.warnings;
    CPreferencesDlg dlg(nullptr);
    int result = RunModal(dlg, [&](CDialog& d) {
      EXPECT_EQ(d.RadioIndex(IDC_ADDRESS_300), c.shownIndex) << c.address;
      EXPECT_EQ(d.ControlAs<QCheckBox>(IDC_ENABLE_WARNINGS)->checkState(), c.shownCheck) << c.warnings;
      Click(d, 1);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(TheSettings().CardAddress.load(), c.storedAddress) << c.address;
    EXPECT_EQ(TheSettings().Warnings.load(), c.storedWarnings) << c.warnings;
    EXPECT_EQ(Stored("CardAddress").toInt(), c.storedAddress) << c.address;
    EXPECT_EQ(Stored("Warnings").toInt(), c.storedWarnings) << c.warnings;
  }
}

TEST_F(ShellTest, PreferencesCancelChangesNothing) {
  ScriptedServices services;
  StoreValues(0, 5, 1);
  TheSettings().PulsateDelay = 5;
  for (bool escape : {false, true}) {
    CPreferencesDlg dlg(nullptr);
    int result = RunModal(dlg, [&](CDialog& d) {
      Click(d, IDC_ADDRESS_310);
      Type(d, IDC_PULSATE_DELAY, "99");
      Click(d, IDC_ENABLE_WARNINGS);
      if (escape) {
        PressKey(d, Qt::Key_Escape);
      } else {
        Click(d, 2);
      }
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(TheSettings().CardAddress.load(), 0);
    EXPECT_EQ(TheSettings().PulsateDelay.load(), 5);
    EXPECT_EQ(TheSettings().Warnings.load(), 1);
    EXPECT_EQ(Stored("CardAddress").toInt(), 0);
    EXPECT_EQ(Stored("PulsateDelay").toInt(), 5);
    EXPECT_EQ(Stored("Warnings").toInt(), 1);
  }
}

TEST_F(ShellTest, PreferencesEmptyDelayIsZero) {
  ScriptedServices services;
  TheSettings().PulsateDelay = 30;
  {
    CPreferencesDlg dlg(nullptr);
    RunModal(dlg, [&](CDialog& d) {
      Type(d, IDC_PULSATE_DELAY, "");
      EXPECT_EQ(d.Text(IDC_PULSATE_DELAY), "");
      Click(d, 1);
    });
  }
  EXPECT_EQ(TheSettings().PulsateDelay.load(), 0);
  EXPECT_EQ(Stored("PulsateDelay").toInt(), 0);
  CPreferencesDlg again(nullptr);
  RunModal(again, [&](CDialog& d) {
    EXPECT_EQ(d.Text(IDC_PULSATE_DELAY), "0");
    Click(d, 2);
  });
}

TEST_F(ShellTest, PreferencesRefuseADelayThatIsNotAnIntegerOrTooLong) {
  ScriptedServices services;
  TheSettings().PulsateDelay = 7;
  // The field takes digits only; a number beyond 32 bits is still not an integer, and a pasted
  // text with letters neither.
  struct Case {
    const char* text;
    const char* box;
  };
  // And one the settings would not take back: beyond 1000000 ms.
  const Case cases[] = {{"99999999999", "Please enter an integer."},
                        {"12x", "Please enter an integer."},
                        {"1000001", "Please enter a delay from 0 to 1000000 milliseconds."}};
  for (const auto& [text, box] : cases) {
    services.boxAnswers = {BoxAnswer::Ok};
    services.boxes.clear();
    CPreferencesDlg dlg(nullptr);
    int result = RunModal(dlg, [&](CDialog& d) {
      if (std::string(text) == "12x") {
        d.ControlAs<QLineEdit>(IDC_PULSATE_DELAY)->setText(text);
      } else {
        Type(d, IDC_PULSATE_DELAY, text);
      }
      Click(d, IDC_ADDRESS_310);
      Click(d, 1);
      EXPECT_TRUE(d.isVisible()) << text;
      EXPECT_FALSE(d.Ended());
      ASSERT_EQ(services.boxes.size(), 1u);
      EXPECT_EQ(services.boxes[0].text, box);
      // The dialog's own focus: the window system may not have activated it yet.
      EXPECT_EQ(d.focusWidget(), d.Control(IDC_PULSATE_DELAY));
      Click(d, 2);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(TheSettings().PulsateDelay.load(), 7);
    EXPECT_EQ(TheSettings().CardAddress.load(), 0);
    EXPECT_FALSE(Stored("PulsateDelay").isValid());
  }
  // Typed letters never reach the field.
  CPreferencesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_PULSATE_DELAY, "4a2");
    EXPECT_EQ(d.Text(IDC_PULSATE_DELAY), "42");
    Click(d, 2);
  });
}

// On the real card the address moves only with its card lock: while another program holds
// the new base, a box says who, the address stays and nothing typed is lost.
TEST_F(ShellTest, PreferencesMoveTheCardLockWithTheAddress) {
  StandInCard card;
  std::string error;
  std::unique_ptr<PortBus> bus = OpenCardBus(error);
  ASSERT_NE(bus, nullptr) << error;
  SetPortBus(bus.get());
  auto holder = std::make_unique<LockHolder>(CardLockName(0x310), "ostrel-cli");
  ASSERT_TRUE(holder->Holding());
  ScriptedServices services;
  services.boxAnswers = {BoxAnswer::Ok};
  CPreferencesDlg dlg(nullptr);
  int result = RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_PULSATE_DELAY, "25");
    Click(d, IDC_ADDRESS_310);
    Click(d, 1);
    EXPECT_FALSE(d.Ended());
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(services.boxes[0].text, InUse("0x310", *holder) + "\n\nThe card address stays 0x300.");
    EXPECT_EQ(d.RadioIndex(IDC_ADDRESS_300), 0);
    EXPECT_EQ(d.Text(IDC_PULSATE_DELAY), "25");
    EXPECT_EQ(TheSettings().PulsateDelay.load(), 0) << "nothing applied";
    EXPECT_FALSE(Stored("PulsateDelay").isValid());
    // The other program ends: now the same choice goes through.
    holder.reset();
    Click(d, IDC_ADDRESS_310);
    Click(d, 1);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(TheSettings().CardAddress.load(), 1);
  EXPECT_EQ(TheSettings().PulsateDelay.load(), 25);
  EXPECT_EQ(ClaimedCardBase(), 0x310);
  CardWrite(OUTPUT_BUFFER, 0x5A);
  EXPECT_EQ(card.writes, (Writes{{0x318, 0x5A}}));
  // The old base's lock was given back.
  CardLock old;
  int err = 0;
  EXPECT_TRUE(old.Take(CardLockName(0x300), err)) << err;
}

TEST(ParseInteger, TakesWhatTheDecimalExchangeTakes) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {{"0", true, 0},
                        {"42", true, 42},
                        {" 7 ", true, 7},
                        {"-3", true, -3},
                        {"2147483647", true, 2147483647},
                        {"2147483648", false, 0},
                        {"", false, 0},
                        {"1 2", false, 0},
                        {"12x", false, 0},
                        {"-", false, 0}};
  for (const Case& c : cases) {
    int32_t v = -99;
    EXPECT_EQ(ParseInteger(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST_F(ShellTest, MainMenuCloseSavesNothingItselfButTheProgramDoes) {
  // Preferences Accept stores at once; the program stores again after the menu closes
  // (OstrelApp), which LoadSettings then reads back.
  ScriptedServices services;
  TheSettings().CardAddress = 1;
  TheSettings().PulsateDelay = 3;
  TheSettings().Warnings = 0;
  SaveSettings();
  TheSettings().CardAddress = 0;
  LoadSettings();
  EXPECT_EQ(TheSettings().CardAddress.load(), 1);
  EXPECT_EQ(TheSettings().PulsateDelay.load(), 3);
  EXPECT_EQ(TheSettings().Warnings.load(), 0);
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

using namespace ostrel::testing;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings("Tessaly Software", QCoreApplication::applicationName()).clear();
    CMainMenuDlg::SetSplashTiming(1, 1);
    TheSettings().CardAddress = 0;
    TheSettings().PulsateDelay = 0;
    TheSettings().Warnings = 1;
  }
  void TearDown() override { CMainMenuDlg::SetSplashTiming(29, 50); }
  static sim::BenchWindow* FindBenchWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* b = qobject_cast<sim::BenchWindow*>(w); b && b->isVisible()) return b;
    }
    return nullptr;
  }
};

TEST_F(ProgramTest, OnTheBenchTheBenchWindowStaysUsableUnderModalDialogs) {
  ScriptedServices services;
  StartOptions options;
  options.simulate = true;
  options.preset = "test";
  bool checked = false;
  WhenDialogOpens menu(IDD_MAIN_MENU, [&](CDialog& m) {
    WhenDialogOpens prefs(IDD_PREFERENCES, [&](CDialog& p) {
      sim::BenchWindow* bench = FindBenchWindow();
      ASSERT_NE(bench, nullptr);
      EXPECT_EQ(bench->windowTitle().toStdString(), "Simulated Bench");
      // Preferences is modal to the main menu only: the bench window can still be used.
      EXPECT_EQ(p.windowModality(), Qt::WindowModal);
      EXPECT_EQ(p.Owner(), &m);
      EXPECT_EQ(bench->parentWidget(), nullptr);
      auto* preset = bench->findChild<QLineEdit*>("preset");
      ASSERT_NE(preset, nullptr);
      QPushButton* apply = nullptr;
      for (QPushButton* b : bench->findChildren<QPushButton*>()) {
        if (b->text() == "Apply") apply = b;
      }
      ASSERT_NE(apply, nullptr);
      preset->setText("none");
      QTest::mouseClick(apply, Qt::LeftButton);
      EXPECT_EQ(CardRead(PPI_A_PORT_A), 0xFF);
      checked = true;
      Click(p, 2);
    });
    Click(m, IDC_PREFERENCES);
    PressKey(m, Qt::Key_Escape);
  });
  EXPECT_EQ(RunShell(options), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(FindBenchWindow(), nullptr);
  // An exit without any change still writes all three values.
  QSettings store("Tessaly Software", QCoreApplication::applicationName());
  EXPECT_EQ(store.value("Preferences/CardAddress").toInt(), 0);
  EXPECT_EQ(store.value("Preferences/PulsateDelay").toInt(), 0);
  EXPECT_EQ(store.value("Preferences/Warnings").toInt(), 1);
}

TEST_F(ProgramTest, WithoutAccessToThePortsABoxSaysWhyAndTheProgramStillOpens) {
  ScriptedServices services;
  services.boxAnswers = {BoxAnswer::Ok};
  StartOptions options;
  bool opened = false;
  WhenDialogOpens menu(IDD_MAIN_MENU, [&](CDialog& m) {
    opened = true;
    EXPECT_EQ(FindBenchWindow(), nullptr);
    EXPECT_EQ(CardRead(PPI_A_PORT_A), 0xFF);  // accesses go nowhere
    PressKey(m, Qt::Key_Escape);
  });
  EXPECT_EQ(RunShell(options), 0);
  EXPECT_TRUE(opened);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].kind, BoxKind::Error);
  EXPECT_FALSE(services.boxes[0].text.empty());
  EXPECT_NE(services.boxes[0].text.find("--simulate"), std::string::npos) << services.boxes[0].text;
}

// The real card while another program holds the lock of the stored address: the box that
// says why the card cannot be reached names it, and the ports are never opened. The card at
// the other address is free.
TEST_F(ProgramTest, AnotherProgramOnTheCardIsNamedInTheBoxAndNoPortIsTouched) {
  StandInCard card;
  LockHolder holder(CardLockName(0x300), "ostrel-cli");
  ASSERT_TRUE(holder.Holding());
  for (int stored : {0, 1}) {
    QSettings store("Tessaly Software", QCoreApplication::applicationName());
    store.setValue("Preferences/CardAddress", stored);
    store.sync();
    card.opened = 0;
    card.writes.clear();
    ScriptedServices services;
    if (stored == 0) services.boxAnswers = {BoxAnswer::Ok};
    WhenDialogOpens menu(IDD_MAIN_MENU, [&](CDialog& m) {
      CardWrite(OUTPUT_BUFFER, 0x5A);
      PressKey(m, Qt::Key_Escape);
    });
    EXPECT_EQ(RunShell(StartOptions{}), 0);
    if (stored == 0) {
      ASSERT_EQ(services.boxes.size(), 1u);
      EXPECT_EQ(services.boxes[0].kind, BoxKind::Error);
      EXPECT_EQ(services.boxes[0].text.rfind(InUse("0x300", holder), 0), 0u) << services.boxes[0].text;
      EXPECT_NE(services.boxes[0].text.find("--simulate"), std::string::npos) << services.boxes[0].text;
      EXPECT_EQ(card.opened, 0);
      EXPECT_TRUE(card.writes.empty());
    } else {
      EXPECT_TRUE(services.boxes.empty()) << services.boxes[0].text;
      EXPECT_EQ(card.opened, 1);
      EXPECT_EQ(card.writes, (Writes{{0x318, 0x5A}}));
    }
    EXPECT_EQ(ClaimedCardBase(), 0) << "the lock goes with the program's card";
  }
}

// --trace: every card access goes to the file as it happens, one a line, as the terminal writes
// it. A trace file that cannot be made ends the start; one that cannot be written ends the
// program with the terminal's message and its status 4.
TEST_F(ProgramTest, TheTraceIsWrittenAsItHappensAndAFailedOneIsTold) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.filePath("t.txt").toStdString();
  const std::string noFolder = dir.filePath("none/t.txt").toStdString();
  struct Case {
    std::string trace;
    bool opens;
    int status;
    std::string message;  // on stderr; "" for none about the trace
  };
  const Case cases[] = {
      {file, true, 0, ""},
      {"/dev/full", true, 4, "ostrel: the trace file /dev/full could not be written: No space left on device\n"},
      {noFolder, false, 2, "ostrel: the trace file " + noFolder + " could not be created: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    ScriptedServices services;
    StartOptions options;
    options.simulate = true;
    options.preset = "test";
    options.trace = c.trace;
    bool opened = false;
    WhenDialogOpens menu(IDD_MAIN_MENU, [&](CDialog& m) {
      opened = true;
      CardWrite(OUTPUT_BUFFER, 0x5A);
      if (c.trace == file) {
        QFile written(QString::fromStdString(file));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().endsWith("W 0x308 0x5A\n")) << "the line is in the file at once";
      }
      PressKey(m, Qt::Key_Escape);
    });
    ::testing::internal::CaptureStderr();
    const int status = RunShell(options);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(opened, c.opens);
    if (c.message.empty())
      EXPECT_EQ(err.find("trace file"), std::string::npos) << err;
    else
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_TRUE(services.boxes.empty());
  }
}

TEST(StartOptions, OnlySimulateIsTaken) {
  StartOptions o;
  std::string error;
  EXPECT_TRUE(ParseStartOptions({}, o, error));
  EXPECT_FALSE(o.simulate);
  EXPECT_TRUE(ParseStartOptions({"--simulate", "nes:demo:4,flaky=0.01"}, o, error));
  EXPECT_TRUE(o.simulate);
  EXPECT_EQ(o.preset, "nes:demo:4,flaky=0.01");
  EXPECT_FALSE(ParseStartOptions({"--simulate"}, o, error));
  EXPECT_FALSE(ParseStartOptions({"--help"}, o, error));
  EXPECT_FALSE(ParseStartOptions({"game.nes"}, o, error));
  EXPECT_TRUE(ParseStartOptions({"--simulate", "test", "--trace", "t.txt"}, o, error));
  EXPECT_EQ(o.trace, "t.txt");
  EXPECT_FALSE(ParseStartOptions({"--trace"}, o, error));
}

// The whole command line: --help and --version wherever they stand, Qt's own options left
// to QApplication, everything else a fault.
TEST(StartOptions, TheCommandLineAnswersHelpAndVersionAndLeavesQtItsOptions) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    StartRequest request;
    std::string preset;
    std::string trace;
  };
  const Case cases[] = {
      {{"--help"}, true, StartRequest::Help, "", ""},
      {{"-h"}, true, StartRequest::Help, "", ""},
      {{"--simulate", "test", "--version"}, true, StartRequest::Version, "", ""},
      {{"--simulate=gb:demo", "--trace=t.txt"}, true, StartRequest::Run, "gb:demo", "t.txt"},
      {{"-platform", "offscreen", "--simulate", "test", "-style=fusion", "-reverse"}, true, StartRequest::Run,
       "test", ""},
      {{"--simulate", "nes:demo", "--simulate", "snes:demo"}, true, StartRequest::Run, "snes:demo", ""},
      {{"--simulate="}, false, StartRequest::Run, "", ""},
      {{"--bogus"}, false, StartRequest::Run, "", ""},
      {{"-x"}, false, StartRequest::Run, "", ""},
      {{"game.nes"}, false, StartRequest::Run, "", ""},
  };
  for (const Case& c : cases) {
    StartOptions o;
    StartRequest request = StartRequest::Run;
    std::string error;
    const bool ok = ParseCommandLine(c.args, o, request, error);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    ASSERT_EQ(ok, c.ok) << line << error;
    if (!ok) {
      EXPECT_FALSE(error.empty()) << line;
      EXPECT_EQ(error.find('\n'), std::string::npos) << line << error;
      continue;
    }
    EXPECT_EQ(request, c.request) << line;
    if (request != StartRequest::Run) continue;
    EXPECT_EQ(o.simulate, !c.preset.empty()) << line;
    EXPECT_EQ(o.preset, c.preset) << line;
    EXPECT_EQ(o.trace, c.trace) << line;
  }
  StartOptions o;
  std::string error;
  EXPECT_TRUE(ParseStartOptions({"-platform", "offscreen"}, o, error)) << error;
  EXPECT_FALSE(o.simulate);
}

// The bench window beside the dialogs: on every screen from 1366 x 768 up (2732 x 1536 at
// 200 % is 1366 x 768 to Qt) it covers neither the main menu nor any dialog, which open
// centred over it; on a smaller one it goes behind them.
TEST(ShellPlacement, TheBenchWindowCoversNoDialogOnScreensFrom1366x768) {
  const QSize menu(411 + 16, 281 + 40);
  const QSize dialogs(DluToPixelsX(kLargestDialogW) + 16, DluToPixelsY(kLargestDialogH) + 40);
  struct Case {
    QRect area;
    QSize bench;
    bool behind;
  };
  const Case cases[] = {
      {{0, 0, 1366, 768}, {625, 400}, false},  // the widest bench window (Test connector faults)
      {{0, 0, 1366, 768}, {480, 360}, false},
      {{0, 0, 1600, 1000}, {625, 400}, false},
      {{0, 0, 1920, 1080}, {480, 360}, false},
      {{1920, 24, 1366, 744}, {480, 360}, false},  // a second screen, a panel at the top
      {{0, 0, 1024, 768}, {625, 400}, true},
      {{0, 0, 1280, 480}, {480, 360}, true},
  };
  for (const Case& c : cases) {
    const ShellPlacement p = PlaceShell(c.area, c.bench, menu, dialogs);
    const QRect bench(p.bench, c.bench);
    const QRect menuRect(p.menu, menu);
    QRect dialog(QPoint(), dialogs);
    dialog.moveCenter(menuRect.center());
    SCOPED_TRACE(::testing::Message() << c.area.width() << "x" << c.area.height());
    EXPECT_EQ(p.benchBehind, c.behind);
    EXPECT_TRUE(c.area.contains(bench));
    EXPECT_TRUE(c.area.contains(menuRect));
    if (!c.behind) {
      EXPECT_TRUE(c.area.contains(dialog));
      EXPECT_FALSE(bench.intersects(menuRect));
      EXPECT_FALSE(bench.intersects(dialog));
    }
  }
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

TEST(Artwork, EveryPictureIconAndClipIsOurs) {
  InitOstrelResources();
  for (int number = 130; number <= 147; ++number) {
    QSvgRenderer picture(BitmapPath(number));
    EXPECT_TRUE(picture.isValid()) << "bitmap " << number;
  }
  for (int number : {120, 184}) EXPECT_FALSE(ProgramIcon(number).isNull()) << "icon " << number;
  QWidget parent;
  for (int number : {170, 172, 173}) {
    AnimationControl clip(&parent, true);
    ASSERT_TRUE(clip.Open(number, false)) << "clip " << number;
    EXPECT_GE(clip.FrameCount(), 8) << "clip " << number;
    clip.ShowFrame(clip.FrameCount());
    EXPECT_EQ(clip.CurrentFrame(), 0);  // frames loop
  }
  AnimationControl missing(&parent, true);
  EXPECT_FALSE(missing.Open(171));
}

}  // namespace
}  // namespace ostrel
