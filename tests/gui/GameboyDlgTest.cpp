// The Game Boy dialog driven by control number, offscreen, on the bench: opening,
// the control update rules, the operations with their warnings and Stop.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "DialogDriver.h"
#include "DumpReportSupport.h"
#include "FakeHost.h"
#include "card/CardIo.h"
#include "core/Settings.h"
#include "gui/gb/CGameboyDlg.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "worker/Stop.h"
#include "checks/Verdict.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

constexpr int kOperationButtons[] = {IDC_GB_ANALYZE,    IDC_GB_SAVE,      IDC_GB_SRAM_TEST,
                                     IDC_GB_SRAM_CLEAR, IDC_GB_SRAM_SAVE, IDC_GB_SRAM_RESTORE};
constexpr int kNeverEnabled[] = {IDC_GB_ADVANCED};
constexpr int kVerifyControls[] = {IDC_GB_VERIFY_GROUP, IDC_VERIFY_NONE, IDC_VERIFY, IDC_VERIFY_X2};

// Holds a running job at its next card access once its status pane shows a line, until
// the job is stopped. A job takes about a microsecond a byte, and its pane lines reach the
// dialog in turns 16 ms apart: until the line is seen the job is slowed (200 us every 32
// accesses, a bank of battery RAM taking a tenth of a second or more), so it is still on
// the bank that line names when the hold comes.
class HoldAfterLine final : public PortBus {
 public:
  explicit HoldAfterLine(sim::SimulatedCard& card) : card_(card) { SetPortBus(this); }
  ~HoldAfterLine() override {
    QObject::disconnect(watch_);
    SetPortBus(&card_);
  }
  // From now on: the line in `pane` holds the job (once).
  void Watch(CDialog& d, int pane, std::string line) {
    QObject::disconnect(watch_);
    held_.store(false);
    auto* edit = d.ControlAs<QPlainTextEdit>(pane);
    ASSERT_TRUE(edit);
    watch_ = QObject::connect(edit, &QPlainTextEdit::textChanged, [this, &d, pane, line] {
      if (d.Text(pane).find(line) != std::string::npos) {
        held_.store(true);
        QObject::disconnect(watch_);
      }
    });
  }
  void Out(uint16_t port, uint8_t value) override {
    Wait();
    card_.Out(port, value);
  }
  uint8_t In(uint16_t port) override {
    Wait();
    return card_.In(port);
  }

 private:
  void Wait() {
    if (!held_.load()) {
      if (++accesses_ % 32 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      return;
    }
    while (held_.load()) {
      if (const StopState* stop = CurrentStop(); stop && stop->Stopped()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  sim::SimulatedCard& card_;
  std::atomic<bool> held_{false};
  uint64_t accesses_ = 0;  // the worker's alone
  QMetaObject::Connection watch_;
};

class GameboyDlgTest : public ::testing::Test {
 protected:
  // The file-name rule lower-cases whole paths: files go by relative names into a
  // scratch directory.
  GameboyDlgTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.Dir());
    PinTime();
    GbHeader.fill(0);
    GbHeader[0] = 0x5A;  // a copy held from an earlier opening
    GbHoldHeader();
  }
  ~GameboyDlgTest() override { std::filesystem::current_path(previous_); }

  // Warnings off unless a test wants the boxes.
  void QuietWarnings() { TheSettings().Warnings = 0; }
  std::string Status(CDialog& d) { return d.Text(IDC_GB_STATUS); }
  bool Idle(CDialog& d) { return d.IsEnabled(IDC_GB_MAIN_MENU); }
  bool Finished(CDialog& d, const char* name) {
    return WaitForOperationEnd(d, IDC_GB_STATUS, IDC_GB_MAIN_MENU, name);
  }

  TempDir dir;
  BenchFixture bench{"gb:demo:mbc1,rom=64,ram=8"};
  ScriptedServices services;
  std::filesystem::path previous_;
};

TEST_F(GameboyDlgTest, AnsweringNoToTheOpeningWarningClosesWithOk) {
  services.boxAnswers = {BoxAnswer::No};
  CGameboyDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text,
            "Before dumping a Gameboy cartridge,\nplease attach the Gameboy extension!\n\nDo you "
            "wish to continue?");
  EXPECT_EQ(services.boxes[0].caption, "Ostrel Gameboy Warning!");
  EXPECT_EQ(services.boxes[0].kind, BoxKind::Warning);
  EXPECT_EQ(bench.trace.Size(), 0u);
  EXPECT_TRUE(GbHeaderHeld());  // nothing was initialised
}

TEST_F(GameboyDlgTest, OpeningResetsTheHeldHeaderAndShowsTheIdleState) {
  QuietWarnings();
  CGameboyDlg dlg(nullptr);
  const int result = RunModal(dlg, [&](CDialog& d) {
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_FALSE(GbHeaderHeld());
    EXPECT_EQ(d.Template().caption, "Ostrel Gameboy");
    for (const CartridgeOperation& op : GbSystem().operations)
      if (op.button) {
        EXPECT_EQ(d.Text(op.button), op.idleText);
      }
    EXPECT_TRUE(d.IsEnabled(IDC_GB_ANALYZE));
    EXPECT_TRUE(d.IsEnabled(IDC_GB_SRAM_TEST));
    EXPECT_TRUE(d.IsEnabled(IDC_GB_SRAM_CLEAR));
    // The file buttons follow their fields.
    EXPECT_FALSE(d.IsEnabled(IDC_GB_SAVE));
    Type(d, IDC_GB_IMAGE_FILE, "g");
    EXPECT_TRUE(d.IsEnabled(IDC_GB_SAVE));
    Type(d, IDC_GB_IMAGE_FILE, "");
    EXPECT_FALSE(d.IsEnabled(IDC_GB_SAVE));
    EXPECT_FALSE(d.IsEnabled(IDC_GB_SRAM_SAVE));
    EXPECT_FALSE(d.IsEnabled(IDC_GB_SRAM_RESTORE));
    Type(d, IDC_GB_SRAM_FILE, "s");
    EXPECT_TRUE(d.IsEnabled(IDC_GB_SRAM_SAVE));
    EXPECT_TRUE(d.IsEnabled(IDC_GB_SRAM_RESTORE));
    Type(d, IDC_GB_SRAM_FILE, "");
    EXPECT_FALSE(d.IsEnabled(IDC_GB_SRAM_SAVE));
    EXPECT_FALSE(d.IsEnabled(IDC_GB_SRAM_RESTORE));
    for (int id : kNeverEnabled) EXPECT_FALSE(d.IsEnabled(id)) << id;
    // The Verify group works while idle and opens on "Verify".
    for (int id : kVerifyControls) EXPECT_TRUE(d.IsEnabled(id)) << id;
    EXPECT_TRUE(d.IsChecked(IDC_VERIFY));
    EXPECT_FALSE(d.IsChecked(IDC_VERIFY_NONE));
    EXPECT_FALSE(d.IsChecked(IDC_VERIFY_X2));
    Click(d, IDC_GB_HELP);
    EXPECT_EQ(services.helpTopics, std::vector<int>{47});
    PressKey(d, Qt::Key_F1);
    EXPECT_EQ(services.helpTopics, (std::vector<int>{47, 47}));
    Click(d, IDC_GB_MAIN_MENU);
  });
  EXPECT_EQ(result, IDOK);
}

TEST_F(GameboyDlgTest, SaveWritesTheRomAndCompletesTheFileName) {
  QuietWarnings();
  auto ext = std::dynamic_pointer_cast<sim::GbExtension>(bench.Bench().Plugged());
  const std::vector<uint8_t> rom = ext->Cartridge()->Rom();
  CGameboyDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_GB_IMAGE_FILE, "Tetris");
    Click(d, IDC_GB_SAVE);
    ASSERT_TRUE(Finished(d, "Saving"));
    EXPECT_EQ(d.Text(IDC_GB_IMAGE_FILE), "tetris.gb");
    EXPECT_NE(Status(d).find("Checksum OK!\r\n" + testing::kNoFaultSeen + "\r\nSummary: "), std::string::npos)
        << Status(d);
    EXPECT_TRUE(Status(d).ends_with(testing::CleanSummaryEnd("tetris.gb") +
                                    "\r\n-------- Saving finished at 12:00:00 --------\r\n"))
        << Status(d);
    // The verdict above the Status pane, and the summary's two buttons.
    EXPECT_TRUE(d.Text(IDC_VERDICT).starts_with("Unconfirmed: every check passed")) << d.Text(IDC_VERDICT);
    EXPECT_TRUE(d.IsEnabled(IDC_COPY_REPORT));
    EXPECT_TRUE(d.IsEnabled(IDC_OPEN_FOLDER));
    EXPECT_NE(d.Text(IDC_GB_STATISTICS).find("OSTREL DEMO"), std::string::npos);
    for (const CartridgeOperation& op : GbSystem().operations)
      if (op.button) {
        EXPECT_EQ(d.Text(op.button), op.idleText);
      }
    EXPECT_TRUE(d.IsEnabled(IDC_GB_SAVE));
    for (int id : kNeverEnabled) EXPECT_FALSE(d.IsEnabled(id)) << id;
    Click(d, IDC_GB_MAIN_MENU);
  });
  EXPECT_TRUE(ReadFileBytes("tetris.gb") == rom);
}

TEST_F(GameboyDlgTest, AnalyzeEmptiesThePanesAndWritesTheHeaderLines) {
  QuietWarnings();
  CGameboyDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_GB_IMAGE_FILE, "first");
    Click(d, IDC_GB_SAVE);
    ASSERT_TRUE(Finished(d, "Saving"));
    Click(d, IDC_GB_ANALYZE);
    ASSERT_TRUE(Finished(d, "Analyzing"));
    EXPECT_EQ(d.Text(IDC_GB_STATISTICS),
              "Game name:\r\nOSTREL DEMO\r\n\r\nCartridge type: 3\r\n(ROM+MBC1+RAM+BATTERY)\r\n\r\n"
              "ROM size: 1 (64 kB)\r\nRAM size: 2 (8 kB)\r\nColor: no\r\nSuper Game Boy: no\r\n"
              "Licensee: none (old code 0x00)\r\nHeader checksum: OK\r\n");
    EXPECT_EQ(Status(d),
              "-------- Analyzing started at 12:00:00 --------\r\n\r\n"
              "\r\n-------- Analyzing finished at 12:00:00 --------\r\n");
    EXPECT_EQ(d.Text(IDC_GB_ANALYZE), "Analyze");
    Click(d, IDC_GB_MAIN_MENU);
  });
}

// The static RAM operations while they run: only their own button, reading "Stop",
// is usable, Escape only beeps, and Stop ends them with the termination line.
TEST_F(GameboyDlgTest, StaticRamOperationsStopAndRefuseToClose) {
  struct Case {
    int button;
    const char* idleText;
    const char* name;
    const char* secondBank;
  };
  const Case cases[] = {
      {IDC_GB_SRAM_TEST, "Test Static RAM", "Testing", "Testing bank 1\r\n"},
      {IDC_GB_SRAM_CLEAR, "Clear Static RAM", "Clearing", "Clearing bank 1\r\n"},
      {IDC_GB_SRAM_SAVE, "Save Static RAM", "Saving Static RAM", "Reading bank 1\r\n"},
      {IDC_GB_SRAM_RESTORE, "Restore Static RAM", "Restoring Static RAM", "Restoring bank 1\r\n"},
  };
  QuietWarnings();  // and so no box at all: an unexpected one fails the test
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply("gb:demo:mbc1,ram=32", error)) << error;
  bench.Card().SetTrace(nullptr);
  ASSERT_TRUE(WriteFileBytes("full.grm", std::vector<uint8_t>(32768, 0x21)));
  HoldAfterLine hold(bench.Card());
  CGameboyDlg dlg(nullptr);
  const int result = RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_GB_IMAGE_FILE, "rom.gb");  // so that Save is usable when idle
    for (const Case& c : cases) {
      // The stopped save leaves a partial file: the restore reads another one.
      Type(d, IDC_GB_SRAM_FILE, c.button == IDC_GB_SRAM_RESTORE ? "full.grm" : "battery.grm");
      hold.Watch(d, IDC_GB_STATUS, c.secondBank);
      Click(d, c.button);
      ASSERT_TRUE(PumpUntil([&] { return Status(d).find(c.secondBank) != std::string::npos; })) << c.name;
      EXPECT_EQ(d.Text(c.button), "Stop") << c.name << "\n" << Status(d);
      EXPECT_TRUE(d.IsEnabled(c.button)) << c.name;
      for (int id : kOperationButtons) {
        if (id != c.button) {
          EXPECT_FALSE(d.IsEnabled(id)) << c.name << " " << id;
        }
      }
      for (int id : {IDC_GB_PREFERENCES, IDC_GB_HELP, IDC_GB_MAIN_MENU, IDC_GB_IMAGE_BROWSE,
                     IDC_GB_IMAGE_FILE, IDC_GB_SRAM_BROWSE, IDC_GB_SRAM_FILE}) {
        EXPECT_FALSE(d.IsEnabled(id)) << c.name << " " << id;
      }
      const int beeps = services.beeps;
      PressKey(d, Qt::Key_Escape);
      EXPECT_EQ(services.beeps, beeps + 1) << c.name;
      EXPECT_TRUE(d.isVisible());
      Click(d, c.button);  // Stop
      ASSERT_TRUE(Finished(d, c.name));
      // The worker's last pane call, cancelled by the Stop, is still queued; let it be
      // dropped before the next operation replaces the stopped run.
      Pump(20);
      EXPECT_TRUE(Status(d).ends_with(std::string("\r\n\r\n-------- ") + c.name +
                                      " terminated at 12:00:00 --------\r\n\r\n"))
          << Status(d);
      EXPECT_EQ(d.Text(c.button), c.idleText);
      for (int id : kOperationButtons) EXPECT_TRUE(d.IsEnabled(id)) << c.name << " " << id;
    }
    PressKey(d, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(GameboyDlgTest, WhileRunningOnlyTheStopButtonIsUsableAndEscapeBeeps) {
  QuietWarnings();
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply("gb:demo:mbc1,rom=512,ram=8", error)) << error;
  bench.Card().SetTrace(nullptr);
  HoldAfterLine hold(bench.Card());
  CGameboyDlg dlg(nullptr);
  const int result = RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_GB_IMAGE_FILE, "big");
    hold.Watch(d, IDC_GB_STATUS, "Reading bank 1\r\n");
    Click(d, IDC_GB_SAVE);
    ASSERT_TRUE(PumpUntil([&] { return Status(d).find("Reading bank 1\r\n") != std::string::npos; }));
    EXPECT_EQ(d.Text(IDC_GB_SAVE), "Stop");
    EXPECT_TRUE(d.IsEnabled(IDC_GB_SAVE));
    for (int id : kOperationButtons) {
      if (id != IDC_GB_SAVE) {
        EXPECT_FALSE(d.IsEnabled(id)) << id;
      }
    }
    for (int id : {IDC_GB_PREFERENCES, IDC_GB_HELP, IDC_GB_MAIN_MENU, IDC_GB_IMAGE_BROWSE, IDC_GB_IMAGE_FILE,
                   IDC_GB_SRAM_BROWSE, IDC_GB_SRAM_FILE}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    for (int id : kNeverEnabled) EXPECT_FALSE(d.IsEnabled(id)) << id;
    for (int id : kVerifyControls) EXPECT_FALSE(d.IsEnabled(id)) << id;
    PressKey(d, Qt::Key_Escape);
    EXPECT_EQ(services.beeps, 1);
    EXPECT_TRUE(d.isVisible());
    Click(d, IDC_GB_SAVE);  // Stop
    ASSERT_TRUE(Finished(d, "Saving"));
    EXPECT_TRUE(Status(d).ends_with("\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
    EXPECT_EQ(d.Text(IDC_GB_SAVE), "Save");
    PressKey(d, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(std::filesystem::exists("big.gb"));  // a stopped dump takes no file's place
  const auto part = ReadFileBytes("big.gb.partial");
  EXPECT_GE(part.size(), 0x4000u);
  EXPECT_LT(part.size(), 512u * 1024);
}

TEST_F(GameboyDlgTest, StaticRamWarningsAndTheirAnswers) {
  auto ext = std::dynamic_pointer_cast<sim::GbExtension>(bench.Bench().Plugged());
  services.boxAnswers = {BoxAnswer::Yes};  // the opening warning
  CGameboyDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    services.boxAnswers = {BoxAnswer::No};
    Click(d, IDC_GB_SRAM_CLEAR);
    ASSERT_EQ(services.boxes.size(), 2u);
    EXPECT_EQ(services.boxes[1].text,
              "Clearing a Gameboy cartridge's\nStatic RAM cannot be undone.\n\nDo you wish to continue?");
    EXPECT_TRUE(Idle(d));
    EXPECT_EQ(Status(d), "");

    services.boxAnswers = {BoxAnswer::Yes};
    Click(d, IDC_GB_SRAM_TEST);
    ASSERT_TRUE(Finished(d, "Testing"));
    EXPECT_EQ(services.boxes[2].text,
              "Testing a Gameboy cartridge's Static\nRAM, will also erase the Static RAM!\n\nDo you "
              "wish to continue?");
    EXPECT_TRUE(Status(d).ends_with("OK!\r\n\r\n-------- Testing finished at 12:00:00 --------\r\n"));
    EXPECT_EQ(ext->Cartridge()->RamImage(), std::vector<uint8_t>(8192, 0));

    // Restoring from a file that is too short: the warning, then the read failure.
    ASSERT_TRUE(WriteFileBytes("short.grm", std::vector<uint8_t>(10, 0x77)));
    Type(d, IDC_GB_SRAM_FILE, "short");
    services.boxAnswers = {BoxAnswer::Yes, BoxAnswer::Ok};
    Click(d, IDC_GB_SRAM_RESTORE);
    ASSERT_TRUE(Finished(d, "Restoring Static RAM"));
    ASSERT_EQ(services.boxes.size(), 5u);
    EXPECT_EQ(services.boxes[3].text,
              "Restoring a Gameboy cartridge's Static\nRAM will overwrite its current Static "
              "RAM!\n\nDo you wish to continue?");
    EXPECT_EQ(services.boxes[4].caption, "Ostrel Gameboy Static RAM File Error!");
    EXPECT_EQ(services.boxes[4].kind, BoxKind::Error);
    EXPECT_NE(Status(d).find("Unexpected End Of File!\r\n"), std::string::npos);
    EXPECT_TRUE(Status(d).ends_with("-------- Restoring Static RAM terminated at 12:00:00 --------\r\n\r\n"));
    EXPECT_EQ(ext->Cartridge()->RamImage(), std::vector<uint8_t>(8192, 0));

    // Save Static RAM asks only whether the typed name's existing file may be
    // replaced, before it starts: No keeps the file and the last run's report, Yes
    // replaces it.
    const std::string status = Status(d), statistics = d.Text(IDC_GB_STATISTICS);
    const std::string progress = d.Text(IDC_PROGRESS_TEXT);
    services.boxAnswers = {BoxAnswer::No};
    Click(d, IDC_GB_SRAM_SAVE);
    ASSERT_TRUE(WaitUntilIdle(d, dlg.Operation(), IDC_GB_MAIN_MENU));
    ASSERT_EQ(services.boxes.size(), 6u);
    EXPECT_EQ(services.boxes[5].kind, BoxKind::Replace);
    EXPECT_EQ(services.boxes[5].text, "\"short.grm\" already exists.\n\nDo you want to replace it?");
    EXPECT_EQ(ReadFileBytes("short.grm"), std::vector<uint8_t>(10, 0x77));
    EXPECT_EQ(Status(d), status);
    EXPECT_EQ(d.Text(IDC_GB_STATISTICS), statistics);
    EXPECT_EQ(d.Text(IDC_PROGRESS_TEXT), progress);
    EXPECT_EQ(d.Text(IDC_GB_SRAM_SAVE), "Save Static RAM");
    services.boxAnswers = {BoxAnswer::Yes};
    Click(d, IDC_GB_SRAM_SAVE);
    ASSERT_TRUE(Finished(d, "Saving Static RAM"));
    EXPECT_EQ(services.boxes.size(), 7u);
    EXPECT_EQ(d.Text(IDC_GB_SRAM_FILE), "short.grm");
    Click(d, IDC_GB_MAIN_MENU);
  });
  EXPECT_EQ(ReadFileBytes("short.grm"), std::vector<uint8_t>(8192, 0));
}

TEST_F(GameboyDlgTest, TheFileButtonsOfferTheirKindsOfFile) {
  QuietWarnings();
  CGameboyDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    services.fileAnswers = {std::string("Dumps/Mario"), std::nullopt};
    Click(d, IDC_GB_IMAGE_BROWSE);
    Click(d, IDC_GB_SRAM_BROWSE);
    ASSERT_EQ(services.fileRequests.size(), 2u);
    EXPECT_EQ(services.fileRequests[0].title, "Ostrel: Enter Gameboy Cartridge Image Filename");
    EXPECT_EQ(services.fileRequests[0].initialName, "gbcart.gb");
    EXPECT_EQ(services.fileRequests[0].filterText, "Gameboy Cartridge (*.gb) ");
    EXPECT_EQ(services.fileRequests[1].title, "Ostrel: Enter Gameboy Static RAM Image Filename");
    EXPECT_EQ(services.fileRequests[1].initialName, "gbsram.grm");
    EXPECT_EQ(services.fileRequests[1].filterPattern, "*.grm");
    EXPECT_EQ(d.Text(IDC_GB_IMAGE_FILE), "Dumps/mario.gb");  // the folder keeps its case
    EXPECT_TRUE(d.IsEnabled(IDC_GB_SAVE));        // updated after the prompt
    EXPECT_FALSE(d.IsEnabled(IDC_GB_SRAM_SAVE));  // cancelled: still empty
    Click(d, IDC_GB_MAIN_MENU);
  });
}

// The figures under the Status pane name the pass under way with its own total (the ROM's
// size, not both passes together); a finished dump ends at 100 %, a stopped one where it
// stood, without a time left.
TEST_F(GameboyDlgTest, TheProgressNamesThePassAndEndsAsTheRunEnded) {
  QuietWarnings();
  CGameboyDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    auto* bar = d.ControlAs<QProgressBar>(IDC_PROGRESS);
    ASSERT_NE(bar, nullptr);
    Type(d, IDC_GB_IMAGE_FILE, "whole");
    Click(d, IDC_GB_SAVE);
    ASSERT_TRUE(Finished(d, "Saving"));
    std::string text = d.Text(IDC_PROGRESS_TEXT);
    EXPECT_EQ(text.rfind("Verifying 64 of 64 KB, ", 0), 0u) << text;
    EXPECT_NE(text.find(", done in "), std::string::npos) << text;
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->text().toStdString(), "100 %");

    // Verify x2 waits a millisecond a byte: a run long enough to show its time left.
    TheSettings().PulsateDelay = 1;
    Click(d, IDC_VERIFY_X2);
    Type(d, IDC_GB_IMAGE_FILE, "stopped");
    Click(d, IDC_GB_SAVE);
    ASSERT_TRUE(PumpUntil([&] {
      const std::string t = d.Text(IDC_PROGRESS_TEXT);
      return t.starts_with("Reading ") && t.find(" of 64 KB, ") != std::string::npos && t.ends_with(" left");
    })) << d.Text(IDC_PROGRESS_TEXT);
    Click(d, IDC_GB_SAVE);  // Stop
    ASSERT_TRUE(Finished(d, "Saving"));
    text = d.Text(IDC_PROGRESS_TEXT);
    EXPECT_EQ(text.rfind("Reading ", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(", stopped")) << text;
    EXPECT_EQ(text.find(" left"), std::string::npos) << text;
    EXPECT_LT(bar->value(), bar->maximum());
    TheSettings().PulsateDelay = 0;
    Click(d, IDC_GB_MAIN_MENU);
  });
}

TEST_F(GameboyDlgTest, AnEmulatorSaveNameIsCompleteAsItIs) {
  QuietWarnings();
  CGameboyDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    services.fileAnswers = {std::string("Saves/Zelda.SAV"), std::string("Saves/zelda")};
    Click(d, IDC_GB_SRAM_BROWSE);
    EXPECT_EQ(d.Text(IDC_GB_SRAM_FILE), "Saves/zelda.sav");
    Click(d, IDC_GB_SRAM_BROWSE);
    EXPECT_EQ(d.Text(IDC_GB_SRAM_FILE), "Saves/zelda.grm");
    Click(d, IDC_GB_MAIN_MENU);
  });
}

TEST_F(GameboyDlgTest, AChosenExistingFileIsReplacedOnlyAfterOneYes) {
  QuietWarnings();
  const std::vector<uint8_t> old(5, 0x42);
  ASSERT_TRUE(WriteFileBytes("mine.gb", old));
  CGameboyDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    // A dump's report on screen.
    Type(d, IDC_GB_IMAGE_FILE, "first");
    Click(d, IDC_GB_SAVE);
    ASSERT_TRUE(Finished(d, "Saving"));
    const std::string report = Status(d), statistics = d.Text(IDC_GB_STATISTICS);
    ASSERT_NE(report.find(testing::WrittenLine("first.gb")), std::string::npos);
    bench.trace.Clear();
    services.fileAnswers = {std::string("mine.gb")};
    Click(d, IDC_GB_IMAGE_BROWSE);
    services.boxAnswers = {BoxAnswer::No};
    Click(d, IDC_GB_SAVE);
    ASSERT_TRUE(WaitUntilIdle(d, dlg.Operation(), IDC_GB_MAIN_MENU));
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].kind, BoxKind::Replace);
    EXPECT_EQ(ReadFileBytes("mine.gb"), old);
    EXPECT_EQ(bench.trace.Size(), 0u);  // declined before any card access
    // ... and before the start: the report before stays as it was.
    EXPECT_EQ(Status(d), report);
    EXPECT_EQ(d.Text(IDC_GB_STATISTICS), statistics);
    services.boxAnswers = {BoxAnswer::Yes};
    Click(d, IDC_GB_SAVE);
    ASSERT_TRUE(Finished(d, "Saving"));
    EXPECT_EQ(services.boxes.size(), 2u);
    EXPECT_TRUE(Status(d).ends_with("-------- Saving finished at 12:00:00 --------\r\n"));
    Click(d, IDC_GB_MAIN_MENU);
  });
  EXPECT_EQ(ReadFileBytes("mine.gb").size(), 64u * 1024);
}

TEST_F(GameboyDlgTest, PreferencesOpensModallyAndChangesNothingElse) {
  QuietWarnings();
  CGameboyDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    WhenDialogOpens preferences(159, [](CDialog& p) { p.EndDialog(IDCANCEL); });
    Click(d, IDC_GB_PREFERENCES);
    EXPECT_TRUE(preferences.Fired());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Status(d), "");
    EXPECT_EQ(bench.trace.Size(), 0u);
    Click(d, IDC_GB_MAIN_MENU);
  });
}

// A doubtful dump asks whether it may take its name: No keeps it as NAME.partial, Yes
// under its name; either way the Status pane says what was seen.
TEST_F(GameboyDlgTest, ADoubtfulDumpAsksBeforeItTakesItsName) {
  QuietWarnings();
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply("gb:demo:mbc1,rom=64,ram=8,aopen=13", error)) << error;
  for (BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
    const std::string name = answer == BoxAnswer::Yes ? "kept" : "aside";
    services.boxes.clear();
    services.boxAnswers = {answer};
    CGameboyDlg dlg(nullptr);
    RunModal(dlg, [&](CDialog& d) {
      Type(d, IDC_GB_IMAGE_FILE, name + ".gb");
      Click(d, IDC_GB_SAVE);
      ASSERT_TRUE(Finished(d, "Saving"));
      EXPECT_NE(Status(d).find("  A13 (pin 19 of the 32-pin edge): the two halves it selects read the same (open?)"),
                std::string::npos)
          << Status(d);
      Click(d, IDC_GB_MAIN_MENU);
    });
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].caption, kDoubtfulCaption);
    EXPECT_EQ(services.boxes[0].text, kKeepDoubtfulText);
    EXPECT_EQ(services.boxes[0].kind, BoxKind::KeepDoubtful);
    EXPECT_EQ(std::filesystem::exists(name + ".gb"), answer == BoxAnswer::Yes);
    EXPECT_EQ(std::filesystem::exists(name + ".gb.partial"), answer == BoxAnswer::No);
  }
}

TEST_F(GameboyDlgTest, Screenshot) {
  QuietWarnings();
  CGameboyDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_GB_IMAGE_FILE, "tetris.gb");
    Type(d, IDC_GB_SRAM_FILE, "tetris.grm");
    Click(d, IDC_GB_SAVE);
    ASSERT_TRUE(Finished(d, "Saving"));
    Pump(50);
    const char* out = std::getenv("OSTREL_SCREENSHOTS");
    if (!out) out = std::getenv("OSTREL_SCREENSHOT_DIR");
    const std::string dirName = out ? std::string(out) : dir.Dir();  // kept only where asked for
    QDir().mkpath(QString::fromStdString(dirName));
    d.repaint();
    EXPECT_TRUE(d.grab().save(QString::fromStdString(dirName + "/GameboyDlg.png")));
    // Every control inside the window, every caption within its control.
    for (QWidget* w : d.findChildren<QWidget*>()) {
      if (w->isHidden() || w->parentWidget() != &d) continue;
      EXPECT_TRUE(d.rect().contains(w->geometry())) << w->metaObject()->className();
      const QFontMetrics fm(w->font());
      if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
        const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
        const int need = fm.horizontalAdvance(b->text()) +
                         (radio ? b->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6 : 8);
        EXPECT_LE(need, b->width()) << '"' << b->text().toStdString() << "\" is cut off";
        // The last pixel row of a line is leading, not ink.
        EXPECT_LE(fm.height() - 1, b->height()) << '"' << b->text().toStdString() << "\" is too low";
      }
      if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
        if (l->wordWrap()) {
          // A wrapped label (the verdict): all its lines within its frame.
          const QRect inside = l->contentsRect();
          const QRect need = fm.boundingRect(QRect(0, 0, inside.width(), INT_MAX), Qt::TextWordWrap, l->text());
          EXPECT_LE(need.height(), inside.height() + 1) << '"' << l->text().toStdString() << '"';
        } else {
          EXPECT_LE(fm.horizontalAdvance(l->text()), l->width()) << '"' << l->text().toStdString() << '"';
        }
        EXPECT_LE(fm.height() - 1, l->height()) << '"' << l->text().toStdString() << '"';
      }
      if (auto* g = qobject_cast<QGroupBox*>(w)) {
        EXPECT_LE(fm.horizontalAdvance(g->title()) + 12, g->width()) << g->title().toStdString();
      }
    }
    Click(d, IDC_GB_MAIN_MENU);
  });
}

}  // namespace
}  // namespace ostrel
