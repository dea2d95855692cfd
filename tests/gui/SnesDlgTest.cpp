// The SNES dialog driven by control number, offscreen, on the bench: opening, the
// control update rules, the six operations with their warnings and Stop, advanced
// mode, and pictures of both modes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <cstdlib>
#include <filesystem>

#include "DialogDriver.h"
#include "DumpReportSupport.h"
#include "FakeHost.h"
#include "core/Settings.h"
#include "gui/snes/CSnesDlg.h"
#include "gui/snes/SnesEntry.h"
#include "sim/SnesExtension.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

constexpr int kOperationButtons[] = {IDC_SNES_ANALYZE,    IDC_SNES_SAVE,      IDC_SNES_TEST_SRAM,
                                     IDC_SNES_CLEAR_SRAM, IDC_SNES_SAVE_SRAM, IDC_SNES_RESTORE_SRAM};
constexpr int kVerifyControls[] = {IDC_SNES_VERIFY_GROUP, IDC_VERIFY_NONE, IDC_VERIFY,
                                   IDC_VERIFY_X2};
constexpr int kAdvancedControls[] = {IDC_SNES_SET_COMMAND_BIT, IDC_SNES_SET_ADDRESS,   IDC_SNES_COMMAND_BIT,
                                     IDC_SNES_ADDRESS,         IDC_SNES_COMMAND_LABEL, IDC_SNES_ADDRESS_LABEL,
                                     IDC_SNES_ADDRESS_H};
constexpr int kIdleOnly[] = {IDC_SNES_PREFERENCES, IDC_SNES_HELP,         IDC_SNES_MAIN_MENU,
                             IDC_SNES_ADVANCED,    IDC_SNES_IMAGE_BROWSE, IDC_SNES_IMAGE_FILE,
                             IDC_SNES_SRAM_BROWSE, IDC_SNES_SRAM_FILE};

class SnesDlgTest : public ::testing::Test {
 protected:
  // Files go by relative names into a scratch directory, as a user types them.
  SnesDlgTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.Dir());
    PinTime();
    SnesHeader.fill(0);
    SnesHeader[0] = 0x5A;  // a copy held from an earlier opening
    SnesHoldHeader();
    SramBase = 0x206000;
  }
  ~SnesDlgTest() override { std::filesystem::current_path(previous_); }

  void QuietWarnings() { TheSettings().Warnings = 0; }
  sim::SnesCartridge& Cartridge() {
    return *std::dynamic_pointer_cast<sim::SnesExtension>(bench.Bench().Plugged())->Cartridge();
  }
  std::string Status(CDialog& d) { return d.Text(IDC_SNES_STATUS); }
  bool Idle(CDialog& d) { return d.IsEnabled(IDC_SNES_MAIN_MENU); }
  bool Finished(CDialog& d, const char* name) {
    return WaitForOperationEnd(d, IDC_SNES_STATUS, IDC_SNES_MAIN_MENU, name);
  }

  TempDir dir;
  BenchFixture bench{"snes:demo,rom=256,ram=8"};
  ScriptedServices services;
  std::filesystem::path previous_;
};

TEST_F(SnesDlgTest, AnsweringNoToTheOpeningWarningClosesWithOk) {
  services.boxAnswers = {BoxAnswer::No};
  CSnesDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(
      services.boxes[0].text,
      "Before dumping a SNES cartridge,\nplease attach the SNES extension!\n\nDo you wish to continue?");
  EXPECT_EQ(services.boxes[0].caption, "Ostrel SNES Warning!");
  EXPECT_EQ(services.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(bench.trace.Size(), 0u);
  EXPECT_TRUE(SnesHeaderHeld());  // nothing was initialised
  EXPECT_EQ(SramBase, 0x206000u);
}

TEST_F(SnesDlgTest, OpeningForgetsTheCartridgeAndShowsTheIdleState) {
  QuietWarnings();
  CSnesDlg dlg(nullptr);
  const int result = RunModal(dlg, [&](CDialog& d) {
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_FALSE(SnesHeaderHeld());
    EXPECT_EQ(SramBase, 0u);
    EXPECT_EQ(d.windowTitle().toStdString(), "Ostrel Super Nintendo Entertainment System");
    for (const CartridgeOperation& op : SnesSystem().operations)
      if (op.button) {
        EXPECT_EQ(d.Text(op.button), op.idleText);
      }
    EXPECT_EQ(d.Text(IDC_SNES_ADVANCED), "Advanced");
    EXPECT_EQ(d.Selection(IDC_SNES_COMMAND_BIT), 0);
    EXPECT_EQ(d.Items(IDC_SNES_COMMAND_BIT), (std::vector<std::string>{"RD", "WR", "RAME", "POE"}));
    EXPECT_EQ(d.Text(IDC_SNES_ADDRESS), "000000");
    for (int id : kAdvancedControls) EXPECT_FALSE(d.IsShown(id)) << id;
    // The Verify group works while idle and opens on "Verify".
    for (int id : kVerifyControls) EXPECT_TRUE(d.IsEnabled(id)) << id;
    EXPECT_TRUE(d.IsChecked(IDC_VERIFY));
    EXPECT_FALSE(d.IsChecked(IDC_VERIFY_NONE));
    EXPECT_FALSE(d.IsChecked(IDC_VERIFY_X2));
    EXPECT_TRUE(d.IsEnabled(IDC_SNES_ANALYZE));
    EXPECT_TRUE(d.IsEnabled(IDC_SNES_TEST_SRAM));
    EXPECT_TRUE(d.IsEnabled(IDC_SNES_CLEAR_SRAM));
    // The file buttons follow their fields.
    EXPECT_FALSE(d.IsEnabled(IDC_SNES_SAVE));
    Type(d, IDC_SNES_IMAGE_FILE, "g");
    EXPECT_TRUE(d.IsEnabled(IDC_SNES_SAVE));
    Type(d, IDC_SNES_IMAGE_FILE, "");
    EXPECT_FALSE(d.IsEnabled(IDC_SNES_SAVE));
    EXPECT_FALSE(d.IsEnabled(IDC_SNES_SAVE_SRAM));
    EXPECT_FALSE(d.IsEnabled(IDC_SNES_RESTORE_SRAM));
    Type(d, IDC_SNES_SRAM_FILE, "s");
    EXPECT_TRUE(d.IsEnabled(IDC_SNES_SAVE_SRAM));
    EXPECT_TRUE(d.IsEnabled(IDC_SNES_RESTORE_SRAM));
    Type(d, IDC_SNES_SRAM_FILE, "");
    EXPECT_FALSE(d.IsEnabled(IDC_SNES_SAVE_SRAM));
    EXPECT_FALSE(d.IsEnabled(IDC_SNES_RESTORE_SRAM));
    Click(d, IDC_SNES_HELP);
    EXPECT_EQ(services.helpTopics, std::vector<int>{34});
    EXPECT_EQ(bench.trace.Size(), 0u);
    Click(d, IDC_SNES_MAIN_MENU);
  });
  EXPECT_EQ(result, IDOK);
}

TEST_F(SnesDlgTest, SaveWritesTheRomAndCompletesTheFileName) {
  QuietWarnings();
  const std::vector<uint8_t> rom = Cartridge().Rom();
  CSnesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_SNES_IMAGE_FILE, "Zelda");
    Click(d, IDC_SNES_SAVE);
    ASSERT_TRUE(Finished(d, "Saving"));
    EXPECT_EQ(d.Text(IDC_SNES_IMAGE_FILE), "zelda.smc");
    EXPECT_NE(Status(d).find("Checksum OK!\r\n" + testing::kNoFaultSeen + "\r\nSummary: "), std::string::npos)
        << Status(d);
    EXPECT_TRUE(Status(d).ends_with(testing::CleanSummaryEnd("zelda.smc") +
                                    "\r\n-------- Saving finished at 12:00:00 --------\r\n"))
        << Status(d);
    // The bar under the Status pane ends at its maximum; the figures are the last pass's,
    // of the ROM's own size.
    auto* bar = d.ControlAs<QProgressBar>(IDC_PROGRESS);
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->text().toStdString(), "100 %");
    const std::string kb = std::to_string(rom.size() / 1024);
    EXPECT_EQ(d.Text(IDC_PROGRESS_TEXT).rfind("Verifying " + kb + " of " + kb + " KB, ", 0), 0u)
        << d.Text(IDC_PROGRESS_TEXT);
    // (The rate shows once a quarter of a second has passed; the bench may be quicker.)
    EXPECT_NE(d.Text(IDC_PROGRESS_TEXT).find(", done in "), std::string::npos) << d.Text(IDC_PROGRESS_TEXT);
    EXPECT_LE(bar->geometry().bottom(), d.ControlRect(IDC_SNES_SAVE).top());
    EXPECT_GE(bar->geometry().top(), d.ControlRect(IDC_SNES_STATUS).bottom());
    // The Verify group's default: read twice, compared.
    EXPECT_NE(Status(d).find("Verifying chunk 0\r\n"), std::string::npos);
    EXPECT_NE(d.Text(IDC_SNES_STATISTICS).find("SRAM addr: 700000\r\n"), std::string::npos);
    for (const CartridgeOperation& op : SnesSystem().operations)
      if (op.button) {
        EXPECT_EQ(d.Text(op.button), op.idleText);
      }
    // The second operation of this opening reads the header it uses again, once.
    bench.trace.Clear();
    Click(d, IDC_SNES_ANALYZE);
    ASSERT_TRUE(Finished(d, "Analyzing"));
    size_t reads = 0;
    for (const auto& a : bench.trace.Accesses()) reads += a.write ? 0 : 1;
    EXPECT_EQ(reads, kSnesPresenceReads + kSnesHeaderReads + kSnesEndCheckReads);
    EXPECT_NE(d.Text(IDC_SNES_STATISTICS).find("SRAM addr: 700000\r\n"), std::string::npos);
    // Each start resets the bar: the analysis moves no bytes, and once it finished the bar
    // is full all the same.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(d.Text(IDC_PROGRESS_TEXT).rfind("Done in ", 0), 0u) << d.Text(IDC_PROGRESS_TEXT);
    Click(d, IDC_SNES_MAIN_MENU);
  });
  EXPECT_TRUE(ReadFileBytes("zelda.smc") == rom);
}

TEST_F(SnesDlgTest, VerifyNoneReadsOnceAndSaysSo) {
  QuietWarnings();
  const std::vector<uint8_t> rom = Cartridge().Rom();
  CSnesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Click(d, IDC_VERIFY_NONE);
    Type(d, IDC_SNES_IMAGE_FILE, "once");
    Click(d, IDC_SNES_SAVE);
    ASSERT_TRUE(Finished(d, "Saving"));
    EXPECT_EQ(Status(d).find("Verifying"), std::string::npos);
    EXPECT_NE(Status(d).find("The dump was read once and not verified (Verify: None).\r\n"), std::string::npos);
    EXPECT_TRUE(d.IsChecked(IDC_VERIFY_NONE));
    Click(d, IDC_SNES_MAIN_MENU);
  });
  EXPECT_TRUE(ReadFileBytes("once.smc") == rom);
}

TEST_F(SnesDlgTest, WhileRunningOnlyTheStopButtonIsUsableAndEscapeBeeps) {
  QuietWarnings();
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply("snes:demo:hirom,rom=2048", error)) << error;
  bench.Card().SetTrace(nullptr);
  CSnesDlg dlg(nullptr);
  const int result = RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_SNES_IMAGE_FILE, "big");
    Click(d, IDC_SNES_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return Status(d).find("Reading chunk 1\r\n") != std::string::npos; }));
    EXPECT_EQ(d.Text(IDC_SNES_SAVE), "Stop");
    EXPECT_TRUE(d.IsEnabled(IDC_SNES_SAVE));
    for (int id : kOperationButtons) {
      if (id != IDC_SNES_SAVE) {
        EXPECT_FALSE(d.IsEnabled(id)) << id;
      }
    }
    for (int id : kIdleOnly) EXPECT_FALSE(d.IsEnabled(id)) << id;
    for (int id : kVerifyControls) EXPECT_FALSE(d.IsEnabled(id)) << id;
    PressKey(d, Qt::Key_Escape);
    EXPECT_EQ(services.beeps, 1);
    EXPECT_TRUE(d.isVisible());
    Click(d, IDC_SNES_SAVE);  // Stop
    ASSERT_TRUE(Finished(d, "Saving"));
    EXPECT_TRUE(Status(d).ends_with("\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
    EXPECT_EQ(d.Text(IDC_SNES_SAVE), "Save");
    for (int id : kIdleOnly) EXPECT_TRUE(d.IsEnabled(id)) << id;
    PressKey(d, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  const auto part = ReadFileBytes("big.smc.partial");  // the stopped dump, beside its target
  EXPECT_GE(part.size(), 512u * 1024);
  EXPECT_LT(part.size(), 2048u * 1024);
}

TEST_F(SnesDlgTest, StaticRamWarningsAndTheirAnswers) {
  services.boxAnswers = {BoxAnswer::Yes};  // the opening warning
  const std::vector<uint8_t> saved = Cartridge().Ram().Bytes();
  CSnesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    // Save Static RAM asks nothing.
    Type(d, IDC_SNES_SRAM_FILE, "Mario");
    Click(d, IDC_SNES_SAVE_SRAM);
    ASSERT_TRUE(Finished(d, "Saving Static RAM"));
    EXPECT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(d.Text(IDC_SNES_SRAM_FILE), "mario.srm");

    services.boxAnswers = {BoxAnswer::No};
    Click(d, IDC_SNES_CLEAR_SRAM);
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_EQ(services.boxes[1].text,
              "Clearing a SNES cartridge's\nStatic RAM cannot be undone.\n\nDo you wish to continue?");
    EXPECT_EQ(services.boxes[1].caption, "Ostrel SNES Warning!");
    EXPECT_TRUE(Idle(d));
    EXPECT_TRUE(Cartridge().Ram().Bytes() == saved);

    services.boxAnswers = {BoxAnswer::Yes};
    Click(d, IDC_SNES_TEST_SRAM);
    ASSERT_TRUE(Finished(d, "Testing"));
    EXPECT_EQ(services.boxes[2].text,
              "Testing a SNES cartridge's Static\nRAM, will also erase the Static RAM!\n\nDo you wish to "
              "continue?");
    EXPECT_TRUE(Status(d).ends_with("OK!\r\n\r\n-------- Testing finished at 12:00:00 --------\r\n"));
    EXPECT_EQ(Cartridge().Ram().Bytes(), std::vector<uint8_t>(8192, 0));

    // A file too short: the warning, then the read failure, and the RAM untouched.
    ASSERT_TRUE(WriteFileBytes("short.srm", std::vector<uint8_t>(10, 0x77)));
    Type(d, IDC_SNES_SRAM_FILE, "short");
    services.boxAnswers = {BoxAnswer::Yes, BoxAnswer::Ok};
    Click(d, IDC_SNES_RESTORE_SRAM);
    ASSERT_TRUE(Finished(d, "Restoring Static RAM"));
    ASSERT_EQ(services.boxes.size(), 5u);
    EXPECT_EQ(
        services.boxes[3].text,
        "Restoring a SNES cartridge's Static RAM\nwill overwrite its current Static RAM!\n\nDo you wish to "
        "continue?");
    EXPECT_EQ(services.boxes[4].text,
              "\"short.srm\" holds 10 bytes, fewer than the 8 kB of the static RAM.\n\nPlease correct the "
              "problem and try again.");
    EXPECT_EQ(services.boxes[4].caption, "Ostrel SNES Static RAM File Error!");
    EXPECT_EQ(services.boxes[4].kind, BoxKind::Error);
    EXPECT_TRUE(Status(d).ends_with("Unexpected End Of File!\r\n\r\n\r\n-------- Restoring Static "
                                    "RAM terminated at 12:00:00 "
                                    "--------\r\n\r\n"));
    EXPECT_EQ(Cartridge().Ram().Bytes(), std::vector<uint8_t>(8192, 0));

    // The earlier save goes back.
    Type(d, IDC_SNES_SRAM_FILE, "mario.srm");
    services.boxAnswers = {BoxAnswer::Yes};
    Click(d, IDC_SNES_RESTORE_SRAM);
    ASSERT_TRUE(Finished(d, "Restoring Static RAM"));
    EXPECT_TRUE(Cartridge().Ram().Bytes() == saved);
    Click(d, IDC_SNES_MAIN_MENU);
  });
  EXPECT_TRUE(ReadFileBytes("mario.srm") == saved);
}

TEST_F(SnesDlgTest, WarningsOffAsksNothing) {
  QuietWarnings();
  CSnesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Click(d, IDC_SNES_CLEAR_SRAM);
    ASSERT_TRUE(Finished(d, "Clearing"));
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(Cartridge().Ram().Bytes(), std::vector<uint8_t>(8192, 0));
    Click(d, IDC_SNES_MAIN_MENU);
  });
}

TEST_F(SnesDlgTest, AdvancedModeShowsTheLineControlsAndShortensThePanes) {
  QuietWarnings();
  CSnesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    const QRect statistics = d.ControlRect(IDC_SNES_STATISTICS);
    const QRect status = d.ControlRect(IDC_SNES_STATUS);
    Click(d, IDC_SNES_ADVANCED);
    EXPECT_EQ(d.Text(IDC_SNES_ADVANCED), "Standard");
    for (int id : kAdvancedControls) EXPECT_TRUE(d.IsShown(id)) << id;
    EXPECT_EQ(d.ControlRect(IDC_SNES_STATISTICS).height(), statistics.height() - 32);
    EXPECT_EQ(d.ControlRect(IDC_SNES_STATUS).height(), status.height() - 32);
    EXPECT_EQ(d.ControlRect(IDC_SNES_STATUS).top(), status.top());
    // The shortened panes leave the row of advanced controls free.
    EXPECT_LT(d.ControlRect(IDC_SNES_STATUS).bottom(), d.ControlRect(IDC_SNES_SET_ADDRESS).top());

    bench.trace.Clear();
    ChooseItem(d, IDC_SNES_COMMAND_BIT, 2);
    Click(d, IDC_SNES_SET_COMMAND_BIT);
    EXPECT_EQ(bench.trace.Accesses(), (std::vector<sim::BusAccess>{sim::W(0x302, 0xF4)}));
    EXPECT_TRUE(Status(d).ends_with("\r\nCommand Bit RAME Set\r\n"));

    // The hex field rule while typing and on leaving the field.
    const struct {
      const char* typed;
      const char* shown;
    } typing[] = {{"12abc", "12abc"}, {"12abcd", "12ABCD"}, {"12ABCDE", "FFFFFF"}, {"00000G", "00000F"}};
    for (const auto& t : typing) {
      Type(d, IDC_SNES_ADDRESS, t.typed);
      EXPECT_EQ(d.Text(IDC_SNES_ADDRESS), t.shown) << t.typed;
    }
    Type(d, IDC_SNES_ADDRESS, "1F");
    FocusOut(d, IDC_SNES_ADDRESS);
    EXPECT_EQ(d.Text(IDC_SNES_ADDRESS), "00001F");

    Type(d, IDC_SNES_ADDRESS, "ffc0");
    bench.trace.Clear();
    Click(d, IDC_SNES_SET_ADDRESS);
    EXPECT_EQ(d.Text(IDC_SNES_ADDRESS), "00FFC0");
    EXPECT_EQ(bench.trace.Accesses(),
              (std::vector<sim::BusAccess>{sim::W(0x305, 0xFF), sim::W(0x306, 0x05), sim::W(0x300, 0x00)}));
    EXPECT_TRUE(Status(d).ends_with("\r\nAddress Set To 00FFC0\r\n"));

    // Advanced controls are idle-only too.
    Type(d, IDC_SNES_IMAGE_FILE, "busy");
    std::string error;
    ASSERT_TRUE(bench.Bench().Apply("snes:demo,rom=1024", error));
    bench.Card().SetTrace(nullptr);
    Click(d, IDC_SNES_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return Status(d).find("Reading chunk 0") != std::string::npos; }));
    for (int id : {IDC_SNES_SET_COMMAND_BIT, IDC_SNES_SET_ADDRESS, IDC_SNES_COMMAND_BIT, IDC_SNES_ADDRESS,
                   IDC_SNES_ADVANCED})
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    Click(d, IDC_SNES_SAVE);
    ASSERT_TRUE(Finished(d, "Saving"));

    Click(d, IDC_SNES_ADVANCED);
    EXPECT_EQ(d.Text(IDC_SNES_ADVANCED), "Advanced");
    for (int id : kAdvancedControls) EXPECT_FALSE(d.IsShown(id)) << id;
    EXPECT_EQ(d.ControlRect(IDC_SNES_STATISTICS), statistics);
    EXPECT_EQ(d.ControlRect(IDC_SNES_STATUS), status);
    Click(d, IDC_SNES_MAIN_MENU);
  });
}

TEST_F(SnesDlgTest, TheFileButtonsOfferTheirKindsOfFile) {
  QuietWarnings();
  CSnesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    services.fileAnswers = {std::string("Dumps/Mario"), std::nullopt};
    Click(d, IDC_SNES_IMAGE_BROWSE);
    Click(d, IDC_SNES_SRAM_BROWSE);
    ASSERT_EQ(services.fileRequests.size(), 2u);
    EXPECT_EQ(services.fileRequests[0].title, "Ostrel: Enter SNES Cartridge Image Filename");
    EXPECT_EQ(services.fileRequests[0].initialName, "snescart.smc");
    EXPECT_EQ(services.fileRequests[0].filterText, "SNES Cartridge (*.smc) ");
    EXPECT_EQ(services.fileRequests[1].title, "Ostrel: Enter SNES Static RAM Image Filename");
    EXPECT_EQ(services.fileRequests[1].initialName, "snessram.srm");
    EXPECT_EQ(services.fileRequests[1].filterPattern, "*.srm");
    EXPECT_EQ(d.Text(IDC_SNES_IMAGE_FILE), "Dumps/mario.smc");  // the name lower-cased, its folder as chosen
    EXPECT_TRUE(d.IsEnabled(IDC_SNES_SAVE));
    EXPECT_FALSE(d.IsEnabled(IDC_SNES_SAVE_SRAM));  // cancelled: still empty
    Click(d, IDC_SNES_MAIN_MENU);
  });
}

TEST_F(SnesDlgTest, PreferencesOpensModally) {
  QuietWarnings();
  CSnesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    WhenDialogOpens preferences(159, [](CDialog& p) { p.EndDialog(IDCANCEL); });
    Click(d, IDC_SNES_PREFERENCES);
    EXPECT_TRUE(preferences.Fired());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(bench.trace.Size(), 0u);
    Click(d, IDC_SNES_MAIN_MENU);
  });
}

TEST_F(SnesDlgTest, TheMainMenusEntryOpensTheDialog) {
  QuietWarnings();
  WhenDialogOpens snes(IDD_SNES, [](CDialog& d) {
    EXPECT_NE(dynamic_cast<CSnesDlg*>(&d), nullptr);
    Click(d, IDC_SNES_MAIN_MENU);
  });
  RunSnesDialog(nullptr);
  EXPECT_TRUE(snes.Fired());
}

// Every caption fits its control and every control lies inside the window.
void ExpectNothingClipped(QWidget& window, const char* name) {
  const QRect inside = window.rect();
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (w->isHidden() || w->parentWidget() != &window) continue;
    EXPECT_TRUE(inside.contains(w->geometry()))
        << name << ": " << w->metaObject()->className() << " leaves the window";
    const QFontMetrics fm(w->font());
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
      QString text = b->text();
      text.remove('&');
      int need = fm.horizontalAdvance(text);
      const bool boxed = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
      need += boxed ? b->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6 : 8;
      EXPECT_LE(need, b->width()) << name << ": \"" << text.toStdString() << "\" is cut off";
    }
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && !l->wordWrap()) {
      EXPECT_LE(fm.horizontalAdvance(l->text()), l->width())
          << name << ": \"" << l->text().toStdString() << "\"";
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
      EXPECT_LE(fm.horizontalAdvance(g->title()) + 12, g->width())
          << name << ": " << g->title().toStdString();
    }
  }
}

void Save(QWidget& w, const char* name) {
  w.repaint();
  const QPixmap picture = w.grab();
  EXPECT_FALSE(picture.isNull()) << name;
  if (const char* dir = std::getenv("OSTREL_SCREENSHOTS")) {
    QDir().mkpath(dir);
    EXPECT_TRUE(picture.save(QString("%1/%2.png").arg(dir, name))) << name;
  }
}

TEST_F(SnesDlgTest, Screenshots) {
  QuietWarnings();
  CSnesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_SNES_IMAGE_FILE, "zelda.smc");
    Type(d, IDC_SNES_SRAM_FILE, "zelda.srm");
    Click(d, IDC_SNES_SAVE_SRAM);
    ASSERT_TRUE(Finished(d, "Saving Static RAM"));
    Pump(50);
    Save(d, "snes");
    ExpectNothingClipped(d, "snes");
    Click(d, IDC_SNES_ADVANCED);
    Pump(50);
    Save(d, "snes-advanced");
    ExpectNothingClipped(d, "snes advanced");
    Click(d, IDC_SNES_MAIN_MENU);
  });
}

}  // namespace
}  // namespace ostrel
