// The three NES dialogs driven by control number, offscreen, on the bench.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <fstream>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "DialogDriver.h"
#include "FakeHost.h"
#include "core/Settings.h"
#include "gui/nes/CNesAdvancedDlg.h"
#include "gui/nes/CNesChecksumDlg.h"
#include "gui/nes/CNesDlg.h"
#include "gui/nes/NesEntry.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "nes/NesMappers.h"
#include "nes/NesSram.h"
#include "digests/DumpDigest.h"
#include "digests/DumpSummary.h"
#include "text/Format.h"
#include "sim/NesExtension.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;

// The mapper box's item of `mapper`.
int MapperItem(int mapper) {
  const auto catalogue = NesMapperCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i)
    if (catalogue[i].number == mapper) return int(i);
  return -1;
}

class NesDlgTest : public ::testing::Test {
 protected:
  // The files go by relative names into a scratch directory.
  NesDlgTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.Dir());
    PinTime();
  }
  ~NesDlgTest() override {
    TheSettings().PulsateDelay = 0;
    std::filesystem::current_path(previous_);
  }

  void QuietWarnings() { TheSettings().Warnings = 0; }
  std::string Status(CDialog& d) { return d.Text(IDC_NES_STATUS); }
  bool Idle(CDialog& d) { return d.IsEnabled(IDC_NES_MAIN_MENU); }
  bool Ended(CDialog& d, const char* name) {
    return PumpUntil([&] {
      std::string s = Status(d);
      return Idle(d) && (s.find(std::string("-------- ") + name + " finished at") != std::string::npos ||
                         s.find(std::string("-------- ") + name + " terminated at") != std::string::npos);
    });
  }
  sim::NesExtension& Cartridge() {
    return *std::dynamic_pointer_cast<sim::NesExtension>(bench.Bench().Plugged());
  }
  std::string ShotPath(const std::string& name) {
    const char* out = std::getenv("OSTREL_SCREENSHOT_DIR");
    return (out ? std::string(out) : dir.Dir()) + "/" + name;
  }

  TempDir dir;
  BenchFixture bench{"nes:demo:1,prg=64,chr=16"};
  ScriptedServices services;
  std::filesystem::path previous_;
};

TEST_F(NesDlgTest, AnsweringNoToTheWarningClosesWithOk) {
  services.boxAnswers = {BoxAnswer::No};
  CNesDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text,
            "Before dumping a NES cartridge,\nplease attach the NES extension!\n\nDo you wish to continue?");
  EXPECT_EQ(services.boxes[0].caption, "Ostrel NES Warning!");
  EXPECT_EQ(bench.trace.Size(), 0u);
}

TEST_F(NesDlgTest, OpensInStandardModeWithTheInitialChoices) {
  services.boxAnswers = {BoxAnswer::Yes};
  CNesDlg dlg(nullptr);
  int result = RunModal(dlg, [&](CDialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Ostrel Nintendo Entertainment System");
    EXPECT_EQ(d.Text(IDC_NES_MAPPER), " 1 ");
    EXPECT_EQ(d.Text(IDC_NES_PRG_BANKS), "??");
    EXPECT_EQ(d.Text(IDC_NES_CHR_BANKS), "??");
    EXPECT_EQ(d.Text(IDC_NES_VIDEO_MEMORY), "   VROM");
    EXPECT_EQ(d.Text(IDC_NES_MIRRORING), "Horizontal");
    EXPECT_EQ(d.Text(IDC_NES_PRG_BANK_SIZE), "??");
    EXPECT_EQ(d.Text(IDC_NES_CHR_BANK_SIZE), "??");
    EXPECT_EQ(d.Text(IDC_NES_MAPPER_TEXT), "MMC1 (SxROM)\n(Mega Man 2)");
    EXPECT_EQ(d.ItemCount(IDC_NES_MAPPER), int(NesMapperCatalogue().size()));
    EXPECT_EQ(d.Text(IDC_NES_SUBMAPPER), "??");
    // The Wiring box lists the mapper's boards.
    EXPECT_EQ(d.Items(IDC_NES_SUBMAPPER), (std::vector<std::string>{"??", "0", "1 SUROM", "2 SOROM", "4 SXROM"}));
    EXPECT_TRUE(d.Checked(IDC_NES_INES));
    EXPECT_TRUE(d.Checked(IDC_VERIFY));  // as the other dialogs and the terminal
    EXPECT_FALSE(d.IsEnabled(IDC_NES_SAVE));
    EXPECT_TRUE(d.IsEnabled(IDC_NES_ANALYZE));
    EXPECT_EQ(d.Text(IDC_NES_ADVANCED), "Advanced");
    for (int id : {IDC_NES_READ, IDC_NES_WRITE, IDC_NES_CHECKSUM, IDC_NES_SAVE_BANK})
      EXPECT_FALSE(d.IsShown(id)) << id;
    Click(d, IDC_NES_HELP);
    EXPECT_EQ(services.helpTopics, std::vector<int>{23});
    Click(d, IDC_NES_MAIN_MENU);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(bench.trace.Size(), 0u);  // opening touches no register
}

TEST_F(NesDlgTest, ControlUpdateRules) {
  QuietWarnings();
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_NES_FILENAME, "m");
    EXPECT_TRUE(d.IsEnabled(IDC_NES_SAVE));
    Type(d, IDC_NES_FILENAME, "");
    EXPECT_FALSE(d.IsEnabled(IDC_NES_SAVE));
    Click(d, IDC_NES_RAW);
    EXPECT_EQ(static_cast<CNesDlg&>(d).FormatIndex(), 1);
    for (int id : {IDC_NES_TRAINER, IDC_NES_BATTERY, IDC_NES_FOUR_SCREEN, IDC_NES_MIRRORING, IDC_NES_NES2})
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    Click(d, IDC_NES_INES);
    for (int id : {IDC_NES_TRAINER, IDC_NES_BATTERY, IDC_NES_FOUR_SCREEN, IDC_NES_MIRRORING, IDC_NES_NES2})
      EXPECT_TRUE(d.IsEnabled(id)) << id;
    // A Verify choice applies at once, also to a bank save opened right after it.
    auto& nes = static_cast<CNesDlg&>(d);
    Click(d, IDC_VERIFY_X2);
    EXPECT_EQ(nes.VerifyLevel(), 2);
    Click(d, IDC_VERIFY);
    EXPECT_EQ(nes.VerifyLevel(), 1);
    Click(d, IDC_VERIFY_NONE);
    EXPECT_EQ(nes.VerifyLevel(), 0);
    ChooseItem(d, IDC_NES_MAPPER, 4);
    EXPECT_EQ(d.Text(IDC_NES_MAPPER_TEXT), "MMC3 (TxROM)\n(Super Mario Bros. 3)");
    // The list's place of a mapper.
    const auto item = [](int mapper) {
      const auto list = NesMapperCatalogue();
      const auto at = std::find_if(list.begin(), list.end(), [mapper](const NesMapperItem& m) { return m.number == mapper; });
      return int(at - list.begin());
    };
    ChooseItem(d, IDC_NES_MAPPER, item(33));
    EXPECT_EQ(d.Text(IDC_NES_MAPPER_TEXT), "Taito TC0190\n(Akira)");
    ChooseItem(d, IDC_NES_MAPPER, item(206));
    EXPECT_EQ(d.Text(IDC_NES_MAPPER), "206");
    // The list ends with the highest mapper.
    ChooseItem(d, IDC_NES_MAPPER, d.ItemCount(IDC_NES_MAPPER) - 1);
    EXPECT_EQ(d.Text(IDC_NES_MAPPER), std::to_string(NesMapperCatalogue().back().number));
    Click(d, IDC_NES_MAIN_MENU);
  });
}

TEST_F(NesDlgTest, BankCountBoxesAreTidiedWhenLeft) {
  QuietWarnings();
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    struct Case {
      const char* typed;
      const char* left;
    } cases[] = {{"", "??"},   {"?", "??"},  {"12", "12"}, {"x3", "0"},
                 {"-5", "-5"}, {"??", "??"}, {" 7b", "7"}};
    for (int box : {IDC_NES_PRG_BANKS, IDC_NES_CHR_BANKS})
      for (const Case& c : cases) {
        Type(d, box, c.typed);
        FocusOut(d, box);
        EXPECT_EQ(d.Text(box), c.left) << box << " '" << c.typed << "'";
      }
    Click(d, IDC_NES_MAIN_MENU);
  });
}

TEST_F(NesDlgTest, UnsupportedMapperIsRefused) {
  QuietWarnings();
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    ChooseItem(d, IDC_NES_MAPPER, 6);  // " 6"
    Type(d, IDC_NES_FILENAME, "x");
    Click(d, IDC_NES_ANALYZE);
    EXPECT_EQ(Status(d), "\r\n\r\niNES Memory Mapper #6 Not Supported Yet!");
    Click(d, IDC_NES_SAVE);
    EXPECT_EQ(
        Status(d),
        "\r\n\r\niNES Memory Mapper #6 Not Supported Yet!\r\n\r\niNES Memory Mapper #6 Not Supported Yet!");
    EXPECT_TRUE(d.IsEnabled(IDC_NES_ANALYZE));
    EXPECT_TRUE(d.IsEnabled(IDC_NES_SAVE));
    EXPECT_TRUE(Idle(d));
    Click(d, IDC_NES_MAIN_MENU);
  });
  EXPECT_EQ(bench.trace.Size(), 0u);
  EXPECT_FALSE(std::filesystem::exists("x.nes"));
}

// A VRC4e board (mapper 23, wiring 2) saved from the dialog, with the wiring
// chosen in its box and left at "??" for the probe.
TEST_F(NesDlgTest, SavesAVrc4BoardInTheWiringChosenOrProbed) {
  QuietWarnings();
  sim::NesImage image = sim::MakeNesDemo(23, 128, 64);
  image.submapper = 2;
  bench.Bench().Plug(std::make_shared<sim::NesExtension>(image));
  bench.Card().SetTrace(nullptr);
  std::vector<uint8_t> expect = sim::INesBytes(image);
  for (int wiringItem : {0, 2}) {  // "??", "2 VRC4e"
    CNesDlg dlg(nullptr);
    std::string name = "vrc" + std::to_string(wiringItem) + ".nes";
    RunModal(dlg, [&](CDialog& d) {
      ChooseItem(d, IDC_NES_MAPPER, 21);
      EXPECT_EQ(d.Text(IDC_NES_MAPPER), "23");
      ChooseItem(d, IDC_NES_SUBMAPPER, wiringItem);
      Type(d, IDC_NES_FILENAME, name);
      Click(d, IDC_NES_SAVE);
      ASSERT_TRUE(Ended(d, "Saving"));
      EXPECT_NE(d.Text(IDC_NES_STATISTICS).find("Submapper (Wiring): 2\r\n"), std::string::npos);
      EXPECT_EQ(Status(d).find("Testing board wiring... submapper 2") != std::string::npos, wiringItem == 0);
      Click(d, IDC_NES_MAIN_MENU);
    });
    EXPECT_TRUE(ReadFileBytes(name) == expect) << name;
  }
}

TEST_F(NesDlgTest, ModeSwitchShowsTheAdvancedRowAndShortensThePanes) {
  QuietWarnings();
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    const QRect stats = d.ControlRect(IDC_NES_STATISTICS), status = d.ControlRect(IDC_NES_STATUS);
    Click(d, IDC_NES_ADVANCED);
    EXPECT_EQ(d.Text(IDC_NES_ADVANCED), "Standard");
    for (int id : {IDC_NES_READ, IDC_NES_WRITE, IDC_NES_CHECKSUM, IDC_NES_SAVE_BANK, IDC_NES_SRAM_SAVE,
                   IDC_NES_SRAM_RESTORE, IDC_NES_SRAM_TEST, IDC_NES_SRAM_CLEAR})
      EXPECT_TRUE(d.IsShown(id)) << id;
    // Two rows of buttons: the panes give up 32 pixels to each.
    EXPECT_EQ(d.ControlRect(IDC_NES_STATISTICS).height(), stats.height() - 64);
    EXPECT_EQ(d.ControlRect(IDC_NES_STATUS).height(), status.height() - 64);
    EXPECT_EQ(d.ControlRect(IDC_NES_STATUS).top(), status.top());
    // The rows of buttons sit below the shortened panes.
    EXPECT_GT(d.ControlRect(IDC_NES_READ).top(), d.ControlRect(IDC_NES_STATISTICS).bottom());
    EXPECT_GT(d.ControlRect(IDC_NES_SRAM_SAVE).top(), d.ControlRect(IDC_NES_STATISTICS).bottom());
    EXPECT_GT(d.ControlRect(IDC_NES_READ).top(), d.ControlRect(IDC_NES_SRAM_SAVE).bottom());
    EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("NesDlgAdvanced.png"))));
    Click(d, IDC_NES_ADVANCED);
    EXPECT_EQ(d.Text(IDC_NES_ADVANCED), "Advanced");
    EXPECT_EQ(d.ControlRect(IDC_NES_STATISTICS), stats);
    EXPECT_EQ(d.ControlRect(IDC_NES_STATUS), status);
    for (int id : {IDC_NES_READ, IDC_NES_WRITE, IDC_NES_CHECKSUM, IDC_NES_SAVE_BANK, IDC_NES_SRAM_SAVE,
                   IDC_NES_SRAM_RESTORE, IDC_NES_SRAM_TEST, IDC_NES_SRAM_CLEAR})
      EXPECT_FALSE(d.IsShown(id)) << id;
    Click(d, IDC_NES_MAIN_MENU);
  });
}

// The battery RAM tools: each opens the advanced dialog in its mode, runs on its
// worker with its lines in the NES dialog's Status pane, and asks before it
// overwrites the RAM.
TEST_F(NesDlgTest, BatteryRamToolsSaveRestoreTestAndClear) {
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply("nes:demo:69,wram=8", error)) << error;
  bench.Card().SetTrace(nullptr);
  testing::ScratchDataHome dataHome;
  const std::vector<uint8_t> original = Cartridge().PrgRam();
  CNesDlg dlg(nullptr);
  QuietWarnings();
  RunModal(dlg, [&](CDialog& d) {
    ChooseItem(d, IDC_NES_MAPPER, MapperItem(69));
    ASSERT_EQ(d.Text(IDC_NES_MAPPER), "69");
    Click(d, IDC_NES_ADVANCED);
    const auto run = [&](int button, const char* caption, const char* file, const char* name) {
      WhenDialogOpens tool(IDD_NES_ADVANCED, [&](CDialog& a) {
        EXPECT_EQ(a.windowTitle().toStdString(), caption);
        for (int id : {IDC_ADV_PROGRAM, IDC_ADV_CHARACTER, IDC_ADV_LENGTH, IDC_ADV_ADDRESS, IDC_ADV_VALUE})
          EXPECT_FALSE(a.IsEnabled(id)) << id;
        EXPECT_EQ(a.IsEnabled(IDC_ADV_FILENAME), file != nullptr);
        EXPECT_EQ(a.IsEnabled(IDC_ADV_COMMAND), file == nullptr);
        if (file) Type(a, IDC_ADV_FILENAME, file);
        const size_t before = Status(d).size();
        Click(a, IDC_ADV_COMMAND);
        ASSERT_TRUE(PumpUntil([&] {
          return Status(d).find(std::string(name) + " finished at", before) != std::string::npos;
        })) << Status(d);
        Click(a, IDC_ADV_OK);
      });
      Click(d, button);
      EXPECT_TRUE(tool.Fired());
    };
    run(IDC_NES_SRAM_SAVE, "Ostrel NES Save Battery RAM", "Keep", "Saving Battery RAM");
    EXPECT_TRUE(ReadFileBytes("keep.sav") == original);
    run(IDC_NES_SRAM_CLEAR, "Ostrel NES Clear Battery RAM", nullptr, "Clearing Battery RAM");
    EXPECT_TRUE(Cartridge().PrgRam() == std::vector<uint8_t>(original.size(), 0));
    run(IDC_NES_SRAM_RESTORE, "Ostrel NES Restore Battery RAM", "keep", "Restoring Battery RAM");
    EXPECT_TRUE(Cartridge().PrgRam() == original);
    run(IDC_NES_SRAM_TEST, "Ostrel NES Test Battery RAM", nullptr, "Testing Battery RAM");
    EXPECT_NE(Status(d).find("OK!\r\n"), std::string::npos);
    Click(d, IDC_NES_MAIN_MENU);
  });
}

TEST_F(NesDlgTest, BatteryRamClearAsksFirst) {
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply("nes:demo:69,wram=8", error)) << error;
  const std::vector<uint8_t> original = Cartridge().PrgRam();
  CNesDlg dlg(nullptr);
  QuietWarnings();
  RunModal(dlg, [&](CDialog& d) {
    ChooseItem(d, IDC_NES_MAPPER, MapperItem(69));
    Click(d, IDC_NES_ADVANCED);
    TheSettings().Warnings = 1;
    services.boxAnswers.push_back(BoxAnswer::No);
    WhenDialogOpens tool(IDD_NES_ADVANCED, [&](CDialog& a) {
      Click(a, IDC_ADV_COMMAND);
      Click(a, IDC_ADV_OK);
    });
    Click(d, IDC_NES_SRAM_CLEAR);
    EXPECT_TRUE(tool.Fired());
    ASSERT_FALSE(services.boxes.empty());
    EXPECT_EQ(services.boxes.back().text, kNesSramClearWarning);
    QuietWarnings();
    Click(d, IDC_NES_MAIN_MENU);
  });
  EXPECT_TRUE(Cartridge().PrgRam() == original);
}

TEST_F(NesDlgTest, AnalyzeProbesTheCartridge) {
  QuietWarnings();
  bench.Card().SetTrace(nullptr);
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Click(d, IDC_NES_ANALYZE);
    ASSERT_TRUE(Ended(d, "Analyzing"));
    EXPECT_EQ(
        d.Text(IDC_NES_STATISTICS),
        "iNES Memory Mapper: 1\r\nNumber Of Program Banks: 4\r\nSize Of Program Banks: 16\r\n"
        "Number Of Character Banks: 4\r\nSize Of Character Banks: 4\r\nType Of Character Banks: VROM\r\n");
    EXPECT_TRUE(Status(d).starts_with(
        "-------- Analyzing started at 12:00:00 --------\r\n\r\nTesting program bank 000"));
    EXPECT_TRUE(Status(d).ends_with("\r\n-------- Analyzing finished at 12:00:00 --------\r\n"));
    EXPECT_EQ(d.Text(IDC_NES_PRG_BANKS), "??");  // the boxes keep their texts
    Click(d, IDC_NES_MAIN_MENU);
  });
}

TEST_F(NesDlgTest, SaveWritesTheImageAndCompletesTheName) {
  QuietWarnings();
  bench.Card().SetTrace(nullptr);
  sim::NesImage image = Cartridge().Image();
  image.vertical = true;
  image.battery = true;
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_NES_FILENAME, "MegaMan");
    ChooseItem(d, IDC_NES_MIRRORING, 0);
    Click(d, IDC_NES_BATTERY);
    Click(d, IDC_VERIFY);
    Click(d, IDC_NES_SAVE);
    ASSERT_TRUE(Ended(d, "Saving"));
    EXPECT_EQ(d.Text(IDC_NES_FILENAME), "megaman.nes");
    EXPECT_NE(Status(d).find("Verifying bank 003\r\n"), std::string::npos);
    EXPECT_TRUE(Status(d).ends_with("\r\n-------- Saving finished at 12:00:00 --------\r\n")) << Status(d);
    EXPECT_EQ(d.Text(IDC_NES_SAVE), "Save");
    EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("NesDlg.png"))));
    Click(d, IDC_NES_MAIN_MENU);
  });
  EXPECT_TRUE(ReadFileBytes("megaman.nes") == sim::INesBytes(image));
}

// After a finished dump the verdict shows above the Status pane, and Copy Report and Open
// Folder serve the summary at the end of the pane; the next run clears them.
TEST_F(NesDlgTest, TheVerdictShowsCopyReportCopiesTheSummaryAndOpenFolderShowsItsFolder) {
  QuietWarnings();
  bench.Card().SetTrace(nullptr);
  // A DAT listing the bench's cartridge without its header, as the preservation DATs do.
  const sim::NesImage image = Cartridge().Image();
  DumpDigest digest;
  digest.Update(image.prg.data(), image.prg.size());
  digest.Update(image.chr.data(), image.chr.size());
  const DigestResult rom = digest.Result();
  std::ofstream(dir.Path("nes.dat"))
      << "<?xml version=\"1.0\"?>\n<datafile><header><name>Bench - NES</name></header>\n"
      << "<game name=\"Demo Cart (World)\"><rom name=\"d.nes\" size=\"" << rom.size << "\" crc=\""
      << Format("%08x", rom.crc32) << "\" sha1=\"" << HexText(rom.sha1) << "\"/></game>\n</datafile>\n";
  struct Case {
    const char* what;
    std::string preset;   // the cartridge, saved with the dialog's first mapper (1)
    std::string datPath;  // "": the default folder, where there is none
    std::string name;
    std::string verdict;  // how the label starts
    std::string lastLine; // of the copied summary
  } cases[] = {
      {"no DAT", "nes:demo:1,prg=64,chr=16", "", "plain.nes",
       "Unconfirmed: every check passed, but no database is loaded", "Written: " + dir.Path("plain.nes")},
      {"a DAT match", "nes:demo:1,prg=64,chr=16", dir.Path("nes.dat"), "known.nes",
       "Good: matches Demo Cart (World) (Bench - NES)", "Written: " + dir.Path("known.nes")},
      // An MMC3 cartridge read as mapper 1: its bank selection does nothing, and says so.
      {"a wrong mapper", "nes:demo:4", "", "wrong.nes", "Doubtful: Board check: the cartridge did not answer mapper 1's bank selection",
       "Kept as: " + dir.Path("wrong.nes.partial") + " (doubtful: its own name was left as it was)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    ASSERT_TRUE(bench.Bench().Apply(c.preset, error)) << error;
    TheSettings().SetDatPath(c.datPath);
    services.boxAnswers = {BoxAnswer::No};  // a doubtful result is not kept under its name
    services.openedFolders.clear();
    QGuiApplication::clipboard()->clear();
    CNesDlg dlg(nullptr);
    RunModal(dlg, [&](CDialog& d) {
      EXPECT_EQ(d.Text(IDC_VERDICT), "");
      EXPECT_FALSE(d.IsEnabled(IDC_COPY_REPORT));
      EXPECT_FALSE(d.IsEnabled(IDC_OPEN_FOLDER));
      Type(d, IDC_NES_FILENAME, c.name);
      Click(d, IDC_NES_SAVE);
      ASSERT_TRUE(Ended(d, "Saving"));
      EXPECT_TRUE(d.Text(IDC_VERDICT).starts_with(c.verdict)) << d.Text(IDC_VERDICT);
      // Its colour says the same at a glance; the whole text is there when it is cut short.
      EXPECT_FALSE(d.Control(IDC_VERDICT)->styleSheet().isEmpty());
      EXPECT_TRUE(d.Control(IDC_VERDICT)->toolTip().toStdString().starts_with(c.verdict));
      EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("NesDlgVerdict-" + c.name + ".png"))));
      ASSERT_TRUE(d.IsEnabled(IDC_COPY_REPORT));
      Click(d, IDC_COPY_REPORT);
      const std::string copied = QGuiApplication::clipboard()->text().toStdString();
      // The summary block as the pane ends with it, and nothing else.
      EXPECT_TRUE(copied.starts_with("Summary: NES, mapper 1, ")) << copied;
      EXPECT_TRUE(copied.ends_with(c.lastLine + "\n")) << copied;
      EXPECT_LE(size_t(std::count(copied.begin(), copied.end(), '\n')), kSummaryMaxLines);
      std::string inPane;
      for (char ch : copied) inPane += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
      EXPECT_NE(Status(d).find("\r\n\r\n" + inPane + "\r\n-------- Saving finished"), std::string::npos) << Status(d);
      ASSERT_TRUE(d.IsEnabled(IDC_OPEN_FOLDER));
      Click(d, IDC_OPEN_FOLDER);
      EXPECT_EQ(services.openedFolders, std::vector<std::string>{dir.Dir()});
      // The next run starts without it.
      Click(d, IDC_NES_ANALYZE);
      ASSERT_TRUE(Ended(d, "Analyzing"));
      EXPECT_EQ(d.Text(IDC_VERDICT), "");
      EXPECT_FALSE(d.IsEnabled(IDC_COPY_REPORT));
      EXPECT_FALSE(d.IsEnabled(IDC_OPEN_FOLDER));
      Click(d, IDC_NES_MAIN_MENU);
    });
  }
  TheSettings().SetDatPath("");
}

TEST_F(NesDlgTest, TheNes2BoxWritesANes2Header) {
  QuietWarnings();
  bench.Card().SetTrace(nullptr);
  const sim::NesImage image = Cartridge().Image();  // MMC1, 64 kB PRG ROM, 16 kB CHR ROM
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_NES_FILENAME, "two");
    Click(d, IDC_NES_BATTERY);
    Click(d, IDC_NES_NES2);
    Click(d, IDC_NES_SAVE);
    ASSERT_TRUE(Ended(d, "Saving"));
    Click(d, IDC_NES_MAIN_MENU);
  });
  std::vector<uint8_t> want = {0x4E, 0x45, 0x53, 0x1A, 0x04, 0x02, 0x12, 0x08, 0, 0, 0x70, 0, 0, 0, 0, 0};
  want.insert(want.end(), image.prg.begin(), image.prg.end());
  want.insert(want.end(), image.chr.begin(), image.chr.end());
  EXPECT_TRUE(ReadFileBytes("two.nes") == want);
}

TEST_F(NesDlgTest, AnalyzeIsItsOwnStopAndEscapeOnlyBeeps) {
  QuietWarnings();
  bench.Card().SetTrace(nullptr);
  // Verify x2 waits per byte, and a VRC4's wiring is told apart by window sums: a long
  // analysis.
  TheSettings().PulsateDelay = 1;
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply("nes:demo:21,prg=128,chr=128", error)) << error;
  CNesDlg dlg(nullptr);
  int result = RunModal(dlg, [&](CDialog& d) {
    Type(d, IDC_NES_FILENAME, "x");
    ChooseItem(d, IDC_NES_MAPPER, 19);  // 21
    Click(d, IDC_VERIFY_X2);
    Click(d, IDC_NES_ANALYZE);
    ASSERT_TRUE(PumpUntil([&] { return Status(d).find("Analyzing started") != std::string::npos; }));
    EXPECT_EQ(d.Text(IDC_NES_ANALYZE), "Stop");
    EXPECT_TRUE(d.IsEnabled(IDC_NES_ANALYZE));
    EXPECT_FALSE(d.IsEnabled(IDC_NES_SAVE));
    for (int id :
         {IDC_NES_MAIN_MENU, IDC_NES_PREFERENCES, IDC_NES_HELP, IDC_NES_ADVANCED, IDC_NES_MAPPER,
          IDC_NES_FILENAME, IDC_VERIFY_NONE, IDC_NES_TRAINER, IDC_NES_MIRRORING, IDC_NES_SUBMAPPER})
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    PressKey(d, Qt::Key_Escape);
    EXPECT_EQ(services.beeps, 1);
    EXPECT_TRUE(d.isVisible());
    Click(d, IDC_NES_ANALYZE);  // Stop
    ASSERT_TRUE(Ended(d, "Analyzing"));
    EXPECT_TRUE(Status(d).ends_with("\r\n\r\n-------- Analyzing terminated at 12:00:00 --------\r\n\r\n"));
    EXPECT_EQ(d.Text(IDC_NES_ANALYZE), "Analyze");
    EXPECT_TRUE(d.IsEnabled(IDC_NES_SAVE));
    PressKey(d, Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
}

TEST_F(NesDlgTest, ChecksumDialogRunsWithoutVerification) {
  QuietWarnings();
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    auto& nes = static_cast<CNesDlg&>(d);
    Click(d, IDC_VERIFY_X2);
    Click(d, IDC_NES_ADVANCED);
    bool opened = false;
    WhenDialogOpens open(IDD_NES_CHECKSUM, [&](CDialog& c) {
      opened = true;
      EXPECT_EQ(c.windowTitle().toStdString(), "Ostrel NES PRG/CHR Checksum");
      EXPECT_EQ(nes.VerifyLevel(), 0);
      QRect p = d.frameGeometry(), r = c.frameGeometry();
      EXPECT_EQ(r.left(), p.left() + (p.width() - r.width()) / 2);
      EXPECT_EQ(r.top(), p.top() + 30);
      bench.trace.Clear();
      Click(c, IDC_NES_CHR_CHECKSUM);
      size_t reads = 0;
      for (const sim::BusAccess& a : bench.trace.Accesses()) reads += a.write ? 0 : 1;
      EXPECT_EQ(reads, kNesPresenceReads + 0x2000u);  // a cartridge answers; every byte read once
      Click(c, IDC_NES_PRG_CHECKSUM);
      Click(c, IDC_NES_HELP);
      EXPECT_TRUE(c.grab().save(QString::fromStdString(ShotPath("NesChecksumDlg.png"))));
      Click(c, IDC_ADV_OK);
    });
    Click(d, IDC_NES_CHECKSUM);
    EXPECT_TRUE(opened);
    EXPECT_EQ(nes.VerifyLevel(), 2);
    EXPECT_NE(Status(d).find("\r\n\r\nCharacter Checksum is:\r\n"), std::string::npos);
    EXPECT_NE(Status(d).find(" (8x1kb)\r\n\r\n\r\nProgram Checksum is:\r\n"), std::string::npos);
    EXPECT_TRUE(Status(d).ends_with(" (4x8kb)\r\n"));
    EXPECT_EQ(services.helpTopics, std::vector<int>{29});
    Click(d, IDC_NES_MAIN_MENU);
  });
}

TEST_F(NesDlgTest, AdvancedWriteThenReadDriveTheMapperByHand) {
  QuietWarnings();
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply("nes:demo:7,prg=128", error)) << error;
  const sim::NesImage image = Cartridge().Image();
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Click(d, IDC_NES_ADVANCED);
    WhenDialogOpens write(IDD_NES_ADVANCED, [&](CDialog& a) {
      EXPECT_EQ(a.windowTitle().toStdString(), "Ostrel NES Write PRG/CHR");
      EXPECT_EQ(a.Text(IDC_ADV_COMMAND), "Write");
      EXPECT_EQ(a.Text(IDC_ADV_ADDRESS), "0000");
      EXPECT_EQ(a.Text(IDC_ADV_VALUE), "00");
      EXPECT_EQ(a.Text(IDC_ADV_LENGTH), " 4");
      EXPECT_TRUE(a.Checked(IDC_ADV_PROGRAM));
      for (int id :
           {IDC_ADV_LENGTH, IDC_ADV_FILE_GROUP, IDC_ADV_LENGTH_LABEL, IDC_ADV_BROWSE, IDC_ADV_FILENAME})
        EXPECT_FALSE(a.IsEnabled(id)) << id;
      EXPECT_TRUE(a.grab().save(QString::fromStdString(ShotPath("NesAdvancedWriteDlg.png"))));
      Type(a, IDC_ADV_ADDRESS, "8002");
      Type(a, IDC_ADV_VALUE, "1FF");  // a byte: the two digits the write takes
      EXPECT_EQ(a.Text(IDC_ADV_VALUE), "1F");
      Type(a, IDC_ADV_VALUE, "2");
      FocusOut(a, IDC_ADV_VALUE);
      EXPECT_EQ(a.Text(IDC_ADV_VALUE), "02");
      Click(a, IDC_ADV_COMMAND);
      Click(a, IDC_NES_HELP);
      Click(a, IDC_ADV_OK);
    });
    Click(d, IDC_NES_WRITE);
    EXPECT_TRUE(Status(d).ends_with("\r\nWrite To PRG Memory: 02h --> (8002)"));
    WhenDialogOpens read(IDD_NES_ADVANCED, [&](CDialog& a) {
      EXPECT_EQ(a.windowTitle().toStdString(), "Ostrel NES Read PRG/CHR");
      EXPECT_EQ(a.Text(IDC_ADV_COMMAND), "Read");
      Type(a, IDC_ADV_ADDRESS, "12");
      FocusOut(a, IDC_ADV_ADDRESS);
      EXPECT_EQ(a.Text(IDC_ADV_ADDRESS), "0012");
      Click(a, IDC_ADV_COMMAND);
      EXPECT_EQ(a.Text(IDC_ADV_VALUE), Format("%02X", image.prg[2 * 0x8000 + 0x12]));
      EXPECT_TRUE(a.grab().save(QString::fromStdString(ShotPath("NesAdvancedReadDlg.png"))));
      PressKey(a, Qt::Key_Escape);
    });
    Click(d, IDC_NES_READ);
    EXPECT_TRUE(Status(d).ends_with(
        Format("\r\nRead From PRG Memory: (0012) --> %02Xh ", image.prg[2 * 0x8000 + 0x12])));
    Click(d, IDC_NES_MAIN_MENU);
  });
  EXPECT_EQ(services.helpTopics, std::vector<int>{28});
}

TEST_F(NesDlgTest, AdvancedBankSaveWithStop) {
  QuietWarnings();
  bench.Card().SetTrace(nullptr);
  const sim::NesImage image = Cartridge().Image();
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Click(d, IDC_NES_ADVANCED);
    WhenDialogOpens save(IDD_NES_ADVANCED, [&](CDialog& a) {
      EXPECT_EQ(a.windowTitle().toStdString(), "Ostrel NES Save PRG/CHR");
      EXPECT_FALSE(a.IsEnabled(IDC_ADV_COMMAND));
      for (int id : {IDC_ADV_ADDRESS_LABEL, IDC_ADV_ADDRESS, IDC_ADV_VALUE, IDC_ADV_VALUE_LABEL})
        EXPECT_FALSE(a.IsEnabled(id)) << id;
      Type(a, IDC_ADV_FILENAME, "Chr");
      EXPECT_TRUE(a.IsEnabled(IDC_ADV_COMMAND));
      EXPECT_EQ(a.Text(IDC_ADV_COMMAND), "Save");
      Click(a, IDC_ADV_CHARACTER);
      Click(a, IDC_ADV_COMMAND);
      ASSERT_TRUE(PumpUntil([&] { return Status(d).find("Saving finished") != std::string::npos; }));
      EXPECT_EQ(a.Text(IDC_ADV_FILENAME), "chr.bnk");
      EXPECT_TRUE(a.grab().save(QString::fromStdString(ShotPath("NesAdvancedSaveDlg.png"))));
      // Its progress shows under the NES dialog's Status pane, ending at the bank's size.
      auto* bar = d.ControlAs<QProgressBar>(IDC_PROGRESS);
      ASSERT_NE(bar, nullptr);
      EXPECT_EQ(bar->value(), bar->maximum());
      EXPECT_EQ(d.Text(IDC_PROGRESS_TEXT).rfind("Reading 4096 of 4096 bytes, ", 0), 0u) << d.Text(IDC_PROGRESS_TEXT);
      EXPECT_NE(Status(d).find(WrittenLine("chr.bnk")), std::string::npos);

      // A long one, stopped: Verify x2 of the NES dialog waits per byte.
      TheSettings().PulsateDelay = 1;
      ChooseItem(a, IDC_ADV_LENGTH, 3);
      Type(a, IDC_ADV_FILENAME, "long");
      Click(a, IDC_ADV_COMMAND);
      ASSERT_TRUE(PumpUntil([&] { return Status(d).find("\"long.bnk\" ..") != std::string::npos; }));
      EXPECT_EQ(a.Text(IDC_ADV_COMMAND), "Stop");
      for (int id : {IDC_ADV_LENGTH, IDC_ADV_BROWSE, IDC_NES_PREFERENCES, IDC_ADV_PROGRAM, IDC_ADV_CHARACTER,
                     IDC_ADV_FILENAME, IDC_ADV_OK})
        EXPECT_FALSE(a.IsEnabled(id)) << id;
      EXPECT_TRUE(a.IsEnabled(IDC_NES_HELP));
      PressKey(a, Qt::Key_Escape);
      EXPECT_EQ(services.beeps, 1);
      Click(a, IDC_ADV_COMMAND);  // Stop
      ASSERT_TRUE(PumpUntil([&] { return Status(d).find("Saving terminated") != std::string::npos; }));
      EXPECT_TRUE(Status(d).ends_with("\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
      EXPECT_LT(bar->value(), bar->maximum());  // stopped part of the way
      const std::string stopped = d.Text(IDC_PROGRESS_TEXT);
      EXPECT_TRUE(stopped.starts_with("Reading ") && stopped.ends_with(", stopped")) << stopped;
      EXPECT_EQ(stopped.find(" left"), std::string::npos) << stopped;
      EXPECT_EQ(Status(d).find(WrittenLine("long.bnk")), std::string::npos);
      EXPECT_EQ(a.Text(IDC_ADV_COMMAND), "Save");
      EXPECT_TRUE(a.IsEnabled(IDC_ADV_OK));
      Click(a, IDC_ADV_OK);
    });
    Click(d, IDC_VERIFY_X2);
    Click(d, IDC_NES_SAVE_BANK);
    EXPECT_TRUE(Status(d).starts_with(
        "\r\n-------- Saving started at 12:00:00 --------\r\n\r\nSaving 4kb of CHR memory to \"chr.bnk\" ."));
    Click(d, IDC_NES_MAIN_MENU);
  });
  EXPECT_TRUE(ReadFileBytes("chr.bnk") == std::vector<uint8_t>(image.chr.begin(), image.chr.begin() + 4096));
  EXPECT_LT(ReadFileBytes("long.bnk").size(), 32768u);
}

TEST_F(NesDlgTest, DoubleReadsOfTheBankSaveThatDifferAreSettledAndTheSaveFinishes) {
  QuietWarnings();
  bench.Card().SetTrace(nullptr);
  CNesDlg dlg(nullptr);
  RunModal(dlg, [&](CDialog& d) {
    Click(d, IDC_VERIFY_X2);
    Click(d, IDC_NES_ADVANCED);
    // The clean window first, then the same window through a flaky contact.
    for (const char* name : {"clean", "flaky"}) {
      if (std::string(name) == "flaky") bench.Card().SetFlaky(0.01, 5);
      WhenDialogOpens save(IDD_NES_ADVANCED, [&](CDialog& a) {
        const size_t before = Status(d).size();
        Type(a, IDC_ADV_FILENAME, name);
        Click(a, IDC_ADV_COMMAND);
        ASSERT_TRUE(PumpUntil([&] { return Status(d).find("Saving finished", before) != std::string::npos; }));
        Click(a, IDC_ADV_OK);
      });
      Click(d, IDC_NES_SAVE_BANK);
    }
    const std::string status = Status(d);
    EXPECT_EQ(status.find("Error reading address"), std::string::npos) << status;
    EXPECT_NE(status.find("needed re-reads; each settled on three equal reads.\r\n"), std::string::npos);
    EXPECT_TRUE(Idle(d));
    Click(d, IDC_NES_MAIN_MENU);
  });
  EXPECT_EQ(ReadFileBytes("flaky.bnk").size(), 4096u);
  EXPECT_TRUE(ReadFileBytes("flaky.bnk") == ReadFileBytes("clean.bnk"));
}

TEST_F(NesDlgTest, TheMainMenusEntryOpensTheDialog) {
  QuietWarnings();
  WhenDialogOpens nes(IDD_NES, [](CDialog& d) {
    EXPECT_NE(dynamic_cast<CNesDlg*>(&d), nullptr);
    Click(d, IDC_NES_MAIN_MENU);
  });
  RunNesDialog(nullptr);
  EXPECT_TRUE(nes.Fired());
}

}  // namespace
}  // namespace ostrel
