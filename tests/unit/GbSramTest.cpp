// The Game Boy battery RAM operations against the bench's cartridges: every bank
// really reached, files equal to the RAM, the test and clear results, and the
// failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "DumpReportSupport.h"
#include "FakeHost.h"
#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "gb/GbSram.h"
#include "files/InputFile.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/GbMbc1.h"

namespace ostrel {
namespace {

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) { return testing::RandomBytes(size, seed); }

using testing::BenchFixture;
using testing::FakeHost;
using testing::OperationHarness;

class GbSramTest : public ::testing::Test {
 protected:
  // The file-name rule lower-cases the whole path: the files go by relative names
  // into the scratch directory.
  GbSramTest() : previous_(std::filesystem::current_path()) {
    GbHeader.fill(0);
    GbForgetHeader();
    testing::PinTime();
    std::filesystem::current_path(dir.Dir());
  }
  ~GbSramTest() override { std::filesystem::current_path(previous_); }

  sim::GbCartridge* Plug(uint8_t type, uint8_t ramCode, const std::vector<uint8_t>& ram = {}) {
    std::string error;
    auto cart = sim::MakeGbCartridge(sim::GbDemoRom({type, 0x01, ramCode}), error);
    EXPECT_TRUE(cart) << error;
    if (!cart) return nullptr;
    if (!ram.empty()) cart->LoadRamImage(ram);
    sim::GbCartridge* raw = cart.get();
    bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::move(cart)));
    bench.trace.Clear();
    return raw;
  }
  bool Run(int code, const std::string& file = "") {
    host.SetText(IDC_GB_SRAM_FILE, file);
    OperationHarness run(host, GbOperationFamily());
    return run.Run(code, GbOperationJob(code, VerifyRequestOf(host)));
  }
  std::string Status() const { return host.Pane(IDC_GB_STATUS); }
  // Values written to `address` by write cycles, in order.
  std::vector<int> WritesTo(uint16_t address) const {
    std::vector<int> values;
    const auto a = bench.trace.Writes();
    for (size_t i = 0; i + 4 < a.size(); ++i) {
      if (a[i].port == 0x303 && a[i].value == 0x80 && a[i + 1].port == 0x302 &&
          a[i + 2] == sim::W(0x301, address >> 8) && a[i + 3] == sim::W(0x300, address & 0xFF) &&
          a[i + 4] == sim::W(0x307, 0x00)) {
        values.push_back(a[i + 1].value);
      }
    }
    return values;
  }

  testing::TempDir dir;
  testing::ScratchDataHome dataHome;
  BenchFixture bench{"gb:empty"};
  FakeHost host;

 private:
  std::filesystem::path previous_;
};

struct RamCase {
  const char* what;
  uint8_t type;
  uint8_t ramCode;
  size_t size;
  int banks;
};
const RamCase kRams[] = {
    {"MBC1 2 kB", 0x03, 1, 2048, 1},
    {"MBC1 8 kB", 0x03, 2, 8192, 1},
    {"MBC1 32 kB", 0x03, 3, 32768, 4},
    {"MBC2 512 cells", 0x06, 0, 512, 1},
};

TEST_F(GbSramTest, ASavedFileEqualsTheRamBankByBank) {
  for (const RamCase& c : kRams) {
    GbHeader.fill(0);
    GbForgetHeader();
    sim::GbCartridge* cart = Plug(c.type, c.ramCode, Pattern(c.size, c.ramCode));
    const std::string name = std::string("save") + std::to_string(c.ramCode) + std::to_string(c.type);
    ASSERT_TRUE(Run(kGbSaveSram, name)) << c.what << Status();
    EXPECT_TRUE(testing::ReadFileBytes(name + ".grm") == cart->RamImage()) << c.what;
    EXPECT_EQ(testing::ReadFileBytes(name + ".grm").size(), c.size) << c.what;
    for (int b = 0; b < c.banks; ++b) {
      EXPECT_NE(Status().find("Reading bank " + std::to_string(b) + "\r\n"), std::string::npos);
    }
    // RAM enabled once, and disabled again at the end.
    EXPECT_EQ(WritesTo(0x0000), (std::vector<int>{0x0A, 0x00})) << c.what;
  }
}

TEST_F(GbSramTest, FourBanksNeedTheRamBankingModeBeforeTheFirstBank) {
  Plug(0x03, 3, Pattern(32768, 9));
  ASSERT_TRUE(Run(kGbSaveSram, "four"));
  EXPECT_EQ(WritesTo(0x6000), std::vector<int>{0x01});
  // Every bank sampled for an answer, then read.
  EXPECT_EQ(WritesTo(0x4000), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
  // The mode goes in after the RAM enable and before bank 0's register.
  const std::string text = bench.trace.Text();
  const size_t mode = text.find("W 0x302 0x01\nW 0x301 0x60\nW 0x300 0x00");
  const size_t bank0 = text.find("W 0x302 0x00\nW 0x301 0x40\nW 0x300 0x00");
  ASSERT_NE(mode, std::string::npos);
  EXPECT_LT(mode, bank0);
  EXPECT_EQ(Status().find("-------- Saving Static RAM started"), 0u);
  EXPECT_NE(Status().find("Reading bank 3\r\n" + std::string(32, '.') + "\r\n" + testing::kNoFaultSeen + "\r\n" +
                          testing::CleanSummary("Summary: Game Boy static RAM, ROM+MBC1+RAM+BATTERY; \"OSTREL DEMO\"",
                                                Pattern(32768, 9), DumpKind::StaticRam, "four.grm") +
                          "\r\n-------- Saving Static RAM finished at 12:00:00"),
            std::string::npos)
      << Status();
}

TEST_F(GbSramTest, SmallRamsAndMbc2WriteNoBankingMode) {
  Plug(0x03, 1);
  ASSERT_TRUE(Run(kGbSaveSram, "small"));
  EXPECT_TRUE(WritesTo(0x6000).empty());
  EXPECT_EQ(WritesTo(0x4000), std::vector<int>{0});
  EXPECT_NE(Status().find("Reading bank 0\r\n........\r\n"), std::string::npos);
  Plug(0x06, 0);
  ASSERT_TRUE(Run(kGbSaveSram, "mbc2"));
  EXPECT_TRUE(WritesTo(0x6000).empty());
  EXPECT_TRUE(WritesTo(0x4000).empty());  // an MBC2 has no RAM bank register
}

TEST_F(GbSramTest, RestoreThenSaveInALaterRunGivesTheSameBytes) {
  for (const RamCase& c : kRams) {
    const std::vector<uint8_t> image =
        c.type == 0x06 ? std::vector<uint8_t>(Pattern(c.size, 3)) : Pattern(c.size, 4);
    std::vector<uint8_t> file = image;
    if (c.type == 0x06) {
      for (uint8_t& b : file) b |= 0xF0;  // as the cells read
    }
    ASSERT_TRUE(testing::WriteFileBytes("in.grm", file));
    const std::string cartFile = std::string("cart") + std::to_string(c.ramCode) + ".gb";
    ASSERT_TRUE(testing::WriteFileBytes(cartFile, sim::GbDemoRom({c.type, 0x01, c.ramCode})));
    const std::string preset = "gb:" + cartFile + ",save=battery.sav";
    std::filesystem::remove("battery.sav");
    {
      BenchFixture first(preset);
      GbHeader[0] = 0;
      ASSERT_TRUE(Run(kGbRestoreSram, "in")) << c.what << Status();
    }  // power off: the battery keeps the RAM
    {
      BenchFixture later(preset);
      GbHeader[0] = 0;
      ASSERT_TRUE(Run(kGbSaveSram, "out")) << c.what;
    }
    EXPECT_TRUE(testing::ReadFileBytes("out.grm") == file) << c.what;
  }
}

TEST_F(GbSramTest, RestoreStatusLines) {
  sim::GbCartridge* cart = Plug(0x06, 0);
  std::vector<uint8_t> file(512, 0xF5);
  file.push_back(0x11);  // a longer file is fine; the surplus is ignored
  ASSERT_TRUE(testing::WriteFileBytes("long.grm", file));
  TheSettings().Backups = 0;  // the restore's own lines (the backup's line is tested on its own)
  ASSERT_TRUE(Run(kGbRestoreSram, "LONG"));
  EXPECT_EQ(cart->RamImage(), std::vector<uint8_t>(512, 0xF5));
  EXPECT_NE(host.Pane(IDC_GB_STATISTICS).find("RAM size: 256 B\r\n"), std::string::npos);
  EXPECT_EQ(Status(),
            "-------- Restoring Static RAM started at 12:00:00 --------\r\n\r\n"
            "Restoring bank 0\r\n..\r\n"
            "\r\n-------- Restoring Static RAM finished at 12:00:00 --------\r\n");
}

// The MBC2's 512 cells from the packed file of 256 bytes some emulators write (two
// cells a byte, the even cell in the low nibble) become the same cells as from the
// usual file of one cell a byte; a file of any other size short of 512 bytes is
// still refused and leaves the cells as they were.
TEST_F(GbSramTest, AnMbc2TakesThePackedFileOfTwoCellsAByte) {
  TheSettings().Backups = 0;
  std::vector<uint8_t> cells = Pattern(512, 12);
  for (uint8_t& b : cells) b |= 0xF0;  // as the cells read
  std::vector<uint8_t> packed(256);
  for (size_t i = 0; i < packed.size(); ++i)
    packed[i] = static_cast<uint8_t>((cells[2 * i] & 0x0F) | (cells[2 * i + 1] << 4));
  ASSERT_TRUE(testing::WriteFileBytes("usual.grm", cells));
  ASSERT_TRUE(testing::WriteFileBytes("packed.grm", packed));
  const std::string packedLine = "Save file: 256 bytes, two cells a byte (the even cell in the low nibble).\r\n";
  for (const char* name : {"usual", "packed"}) {
    sim::GbCartridge* cart = Plug(0x06, 0);
    ASSERT_TRUE(Run(kGbRestoreSram, name)) << name << Status();
    EXPECT_EQ(cart->RamImage(), cells) << name;
    EXPECT_EQ(Status().find(packedLine) != std::string::npos, std::string(name) == "packed") << Status();
  }
  // A save writes the usual form.
  ASSERT_TRUE(Run(kGbSaveSram, "again"));
  EXPECT_EQ(testing::ReadFileBytes("again.grm"), cells);

  const std::vector<uint8_t> before(512, 0xF3);
  for (size_t length : {size_t{0}, size_t{255}, size_t{257}, size_t{511}}) {
    GbHeader.fill(0);
    GbForgetHeader();
    host = FakeHost();
    sim::GbCartridge* cart = Plug(0x06, 0, before);
    ASSERT_TRUE(testing::WriteFileBytes("odd.grm", std::vector<uint8_t>(length, 0x21)));
    EXPECT_FALSE(Run(kGbRestoreSram, "odd")) << length;
    EXPECT_EQ(cart->RamImage(), before) << length;
    EXPECT_NE(Status().find("Unexpected End Of File!\r\n"), std::string::npos) << length;
    EXPECT_EQ(Status().find("two cells a byte"), std::string::npos) << length;
    ASSERT_EQ(host.Boxes().size(), 1u) << length;
  }
}

TEST_F(GbSramTest, AShortFileLeavesTheRamUntouched) {
  const std::vector<uint8_t> before = Pattern(8192, 7);
  for (size_t length : {size_t{0}, size_t{100}, size_t{8191}}) {
    GbHeader.fill(0);
    GbForgetHeader();
    host = FakeHost();
    sim::GbCartridge* cart = Plug(0x03, 2, before);
    ASSERT_TRUE(testing::WriteFileBytes("short.grm", std::vector<uint8_t>(length, 0x33)));
    EXPECT_FALSE(Run(kGbRestoreSram, "short"));
    EXPECT_EQ(cart->RamImage(), before) << length;
    EXPECT_TRUE(WritesTo(0xA000).empty());
    EXPECT_NE(Status().find("Unexpected End Of File!\r\n"), std::string::npos);
    EXPECT_TRUE(
        Status().ends_with("\r\n\r\n-------- Restoring Static RAM terminated at 12:00:00 --------\r\n\r\n"));
    ASSERT_EQ(host.Boxes().size(), 1u);
    EXPECT_EQ(host.Boxes()[0].text, "\"short.grm\" holds " + SizeText(length) +
                                        ", fewer than the 8 kB of the static RAM.\n\nPlease correct the problem "
                                        "and try again.");
    EXPECT_EQ(host.Boxes()[0].caption, "Ostrel Gameboy Static RAM File Error!");
  }
}

TEST_F(GbSramTest, AFullDiskIsAWriteFailureOfTheStaticRamFile) {
  Plug(0x03, 1);  // 2 kB stay in the stream's buffer: only the final flush fails
  {
    testing::FullDisk full;
    EXPECT_FALSE(Run(kGbSaveSram, "full"));
  }
  EXPECT_FALSE(std::filesystem::exists("full.grm"));
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text,
            "\"full.grm\" could not be written: File too large.\n\nPlease correct the problem and try again.");
  EXPECT_EQ(host.Boxes()[0].caption, "Ostrel Gameboy Static RAM File Error!");
  EXPECT_TRUE(Status().ends_with("-------- Saving Static RAM terminated at 12:00:00 --------\r\n\r\n"));
}

TEST_F(GbSramTest, AMissingFileIsAReadFailureBeforeAnyCartridgeAccess) {
  Plug(0x03, 2);
  EXPECT_FALSE(Run(kGbRestoreSram, "nothing"));
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text,
            "\"nothing.grm\" cannot be opened: No such file or directory.\n\nPlease correct the problem and "
            "try again.");
  EXPECT_EQ(host.Boxes()[0].caption, "Ostrel Gameboy File Error!");
  EXPECT_EQ(bench.trace.Size(), 0u);
}

TEST_F(GbSramTest, TheTestLeavesZerosAndSaysOk) {
  for (const RamCase& c : kRams) {
    GbHeader.fill(0);
    GbForgetHeader();
    sim::GbCartridge* cart = Plug(c.type, c.ramCode, Pattern(c.size, 1));
    ASSERT_TRUE(Run(kGbTestSram)) << c.what;
    const uint8_t zero = c.type == 0x06 ? 0xF0 : 0x00;
    EXPECT_EQ(cart->RamImage(), std::vector<uint8_t>(c.size, zero)) << c.what;
    EXPECT_NE(Status().find("OK!\r\n\r\n-------- Testing finished at 12:00:00"), std::string::npos);
  }
}

TEST_F(GbSramTest, Mbc2TestLinesUseFourBitPatterns) {
  Plug(0x06, 0);
  TheSettings().Backups = 0;  // the test's own lines
  ASSERT_TRUE(Run(kGbTestSram));
  EXPECT_EQ(Status(),
            "-------- Testing started at 12:00:00 --------\r\n\r\n"
            "Testing bank 0\r\n"
            "Writing 0x0F's\r\n..\r\nVerifying 0x0F's\r\n..\r\n"
            "Writing 0x00's\r\n..\r\nVerifying 0x00's\r\n..\r\n"
            "OK!\r\n"
            "\r\n-------- Testing finished at 12:00:00 --------\r\n");
}

TEST_F(GbSramTest, TheTestStopsAtTheFirstBadCell) {
  struct Case {
    size_t offset;
    int bit;
    bool level;
    const char* tail;
  };
  // A bit stuck at 0 fails the 0xFF pass; one stuck at 1 the 0x00 pass. Offset 0x2123
  // is in bank 1, so the failing bank must really have been reached.
  const Case cases[] = {
      {0x0123, 0, false, "Testing bank 0\r\nWriting 0xFF's\r\n"},
      {0x2123, 7, true, "Testing bank 1\r\nWriting 0xFF's\r\n"},
  };
  for (const Case& c : cases) {
    GbHeader.fill(0);
    GbForgetHeader();
    host = FakeHost();
    sim::GbCartridge* cart = Plug(0x03, 3);
    ASSERT_TRUE(cart->WearRamBit(c.offset, c.bit, c.level));
    EXPECT_FALSE(Run(kGbTestSram));
    const std::string pass = c.level ? "0x00" : "0xFF";
    const std::string lines = "Verifying " + pass + "'s\r\n..\r\nError at address 0xA123 of bank " +
                              std::to_string(c.offset / 0x2000) +
                              "\r\n"
                              "\r\n\r\n-------- Testing terminated at 12:00:00 --------\r\n\r\n";
    EXPECT_TRUE(Status().ends_with(lines)) << Status();
    EXPECT_NE(Status().find(c.tail), std::string::npos);
    EXPECT_EQ(Status().find("OK!"), std::string::npos);
    // No address after the bad one was read: its RAM read and the three re-reads in
    // place that confirm the bad bit are the last reads (the address high byte and the
    // select stand from the cells before it), and only the end of the run and the RAM
    // disable follow them.
    const auto a = bench.trace.Accesses();
    const std::vector<sim::BusAccess> disable = {
        sim::W(0x306, 0xFF), sim::W(0x303, 0x80), sim::W(0x302, 0x00), sim::W(0x301, 0x00), sim::W(0x300, 0x00),
        sim::W(0x307, 0x00), sim::W(0x307, 0x01), sim::W(0x303, 0x89), sim::W(0x307, 0x02)};
    const sim::BusAccess bad = sim::R(0x302, c.level ? 0x80 : 0xFE);
    const std::vector<sim::BusAccess> read = {sim::W(0x300, 0x23), bad, bad, bad, bad, sim::W(0x307, 0x05)};
    ASSERT_GE(a.size(), read.size() + disable.size());
    EXPECT_TRUE(std::equal(read.begin(), read.end(), a.end() - static_cast<long>(read.size() + disable.size())));
    EXPECT_TRUE(std::equal(disable.begin(), disable.end(), a.end() - static_cast<long>(disable.size())));
    EXPECT_FALSE(dynamic_cast<sim::GbMbc1*>(cart)->RamEnabled());
  }
}

TEST_F(GbSramTest, ClearWritesZerosIntoEveryBank) {
  for (const RamCase& c : kRams) {
    GbHeader.fill(0);
    GbForgetHeader();
    sim::GbCartridge* cart = Plug(c.type, c.ramCode, Pattern(c.size, 2));
    ASSERT_TRUE(Run(kGbClearSram)) << c.what;
    const uint8_t zero = c.type == 0x06 ? 0xF0 : 0x00;
    EXPECT_EQ(cart->RamImage(), std::vector<uint8_t>(c.size, zero)) << c.what;
    EXPECT_NE(Status().find("Clearing bank " + std::to_string(c.banks - 1) + "\r\n"), std::string::npos);
  }
  // Four banks, each its line, 32 dots and a line end; nothing after the last one.
  GbHeader.fill(0);
  GbForgetHeader();
  Plug(0x03, 3);
  TheSettings().Backups = 0;  // the clear's own lines
  ASSERT_TRUE(Run(kGbClearSram));
  std::string lines = "-------- Clearing started at 12:00:00 --------\r\n\r\n";
  for (int b = 0; b < 4; ++b)
    lines += "Clearing bank " + std::to_string(b) + "\r\n" + std::string(32, '.') + "\r\n";
  lines += "\r\n-------- Clearing finished at 12:00:00 --------\r\n";
  EXPECT_EQ(Status(), lines);
}

TEST_F(GbSramTest, ZeroKilobytesOfRamTransfersNothing) {
  Plug(0x03, 0);
  ASSERT_TRUE(Run(kGbSaveSram, "none"));
  EXPECT_TRUE(testing::ReadFileBytes("none.grm").empty());
  EXPECT_NE(Status().find("Reading bank 0\r\n\r\n" + testing::WrittenLine("none.grm") + "\r\n--------"),
            std::string::npos);
  ASSERT_TRUE(Run(kGbTestSram));
  EXPECT_NE(Status().find("Testing bank 0\r\nWriting 0xFF's\r\n\r\nVerifying 0xFF's\r\n\r\n"
                          "Writing 0x00's\r\n\r\nVerifying 0x00's\r\n\r\nOK!\r\n"),
            std::string::npos);
}

TEST_F(GbSramTest, BoardsWithoutBatteryRamOnlySaySo) {
  struct Case {
    int code;
    const char* line;
  };
  const Case ops[] = {{kGbSaveSram, "No save-RAM!\r\n"},
                      {kGbRestoreSram, "No save-RAM!\r\n"},
                      {kGbTestSram, "No save-RAM\r\n"},
                      {kGbClearSram, "No save-RAM\r\n"}};
  ASSERT_TRUE(testing::WriteFileBytes("old.grm", std::vector<uint8_t>(100, 1)));
  // Type 4 has no board of its own: an MBC1 with RAM stands in, so that a RAM
  // access would show.
  for (uint8_t type : {0x00, 0x01, 0x02, 0x04, 0x05}) {
    for (const Case& op : ops) {
      GbHeader.fill(0);
      GbForgetHeader();
      if (op.code == kGbSaveSram) {
        ASSERT_TRUE(testing::WriteFileBytes("old.grm", std::vector<uint8_t>(100, 1)));
      }
      sim::GbCartridge* cart = nullptr;
      if (type == 0x04) {
        auto mbc1 = std::make_unique<sim::GbMbc1>(sim::GbDemoRom({type, 0x01, 0x02}), 8192, true);
        mbc1->LoadRamImage(std::vector<uint8_t>(8192, 0x44));
        cart = mbc1.get();
        bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::move(mbc1)));
        bench.trace.Clear();
      } else {
        cart = Plug(type, 2, std::vector<uint8_t>(8192, 0x44));
      }
      ASSERT_TRUE(Run(op.code, "old")) << int(type) << " " << op.code;
      // The save leaves an empty file, and says where.
      const std::string written = op.code == kGbSaveSram ? testing::WrittenLine("old.grm") : "";
      EXPECT_EQ(Status(), std::string("-------- ") + GbOperationFamily().Name(op.code) +
                              " started at 12:00:00 --------\r\n\r\n" + op.line + written + "\r\n-------- " +
                              GbOperationFamily().Name(op.code) + " finished at 12:00:00 --------\r\n");
      // Nothing but the analysis touched the cartridge: no write strobe at all.
      for (const auto& a : bench.trace.Writes()) EXPECT_FALSE(a == sim::W(0x307, 0x00));
      if (type == 0x02 || type == 0x04) {
        EXPECT_EQ(cart->RamImage(), std::vector<uint8_t>(8192, 0x44));
      }
      if (op.code == kGbSaveSram) {
        EXPECT_TRUE(testing::ReadFileBytes("old.grm").empty());
      }
    }
  }
}

TEST_F(GbSramTest, AnUnknownRamSizeStopsWithALine) {
  std::vector<uint8_t> rom = sim::GbDemoRom({0x03, 0x01, 0x02});
  rom[0x149] = 0x06;
  sim::GbFinishHeader(rom);
  auto cart = std::make_unique<sim::GbMbc1>(rom, 0x8000, true);
  cart->LoadRamImage(Pattern(0x8000, 5));
  sim::GbMbc1* raw = cart.get();
  bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::move(cart)));
  EXPECT_FALSE(Run(kGbClearSram));
  EXPECT_NE(Status().find("RAM size code 6 is unknown"), std::string::npos);
  EXPECT_EQ(raw->RamImage(), Pattern(0x8000, 5));
  EXPECT_NE(host.Pane(IDC_GB_STATISTICS).find("RAM size: 6 (unknown)"), std::string::npos);
}

// The battery RAM belongs to the user: after a Save Static RAM, every other
// operation run in the same program run leaves it byte for byte as it was, and
// the bench sees no write that is not one clean strobe edge of a meant cycle. The
// last RAM byte is not 0xFF and the RAM stays enabled after a save that does not
// lock it again, so a port set-up whose mode word drops write strobe and select
// together on the last address read would change that byte.
TEST_F(GbSramTest, ASaveThenEveryOtherOperationLeavesTheBatteryRamAsItWas) {
  for (const RamCase& c : kRams) {
    GbHeader.fill(0);
    GbForgetHeader();
    std::vector<uint8_t> ram = Pattern(c.size, 7);
    ram.back() = 0x00;
    sim::GbCartridge* cart = Plug(c.type, c.ramCode, ram);
    const std::vector<uint8_t> before = cart->RamImage();
    const auto extension = bench.Bench().Plugged();
    const auto unchanged = [&](const std::string& after) {
      EXPECT_TRUE(cart->RamImage() == before) << c.what << " after " << after;
      EXPECT_EQ(extension->StrayWrites(), 0u) << c.what << " after " << after;
    };
    ASSERT_TRUE(Run(kGbSaveSram, "first")) << c.what;
    unchanged("Save Static RAM");
    EXPECT_TRUE(testing::ReadFileBytes("first.grm") == before) << c.what;
    struct Step {
      int code;
      const char* what;
    };
    const Step steps[] = {{kGbAnalyze, "Analyze"},          {kGbSaveSram, "a second save"},
                          {kGbSave, "Save (ROM image)"},     {kGbSaveSram, "a third save"},
                          {kGbRestoreSram, "Restore of the save"}, {kGbAnalyze, "Analyze after Restore"}};
    for (const Step& step : steps) {
      host.SetText(IDC_GB_IMAGE_FILE, "rom");
      ASSERT_TRUE(Run(step.code, "first")) << c.what << " " << step.what << Status();
      unchanged(step.what);
    }
    // The RAM-writing operations write what they mean and nothing else.
    ASSERT_TRUE(Run(kGbSaveSram, "again")) << c.what;
    ASSERT_TRUE(Run(kGbTestSram)) << c.what;
    EXPECT_EQ(extension->StrayWrites(), 0u) << c.what << " after Test";
    ASSERT_TRUE(Run(kGbRestoreSram, "again")) << c.what;
    unchanged("Test and Restore");
    ASSERT_TRUE(Run(kGbClearSram)) << c.what;
    EXPECT_EQ(extension->StrayWrites(), 0u) << c.what << " after Clear";
    ASSERT_TRUE(Run(kGbAnalyze)) << c.what;
    const std::vector<uint8_t> cleared = cart->RamImage();
    for (size_t i = 0; i < cleared.size(); ++i) {
      ASSERT_EQ(cleared[i] & (c.type == 0x06 ? 0x0F : 0xFF), 0) << c.what << " byte " << i;
    }
    EXPECT_EQ(extension->StrayWrites(), 0u) << c.what << " at the end";
  }
}

TEST(GbSramLayoutTest, LayoutsByKindAndSize) {
  struct Case {
    GbSaveRamKind kind;
    int code;
    int banks, window;
    uint8_t mask;
    bool select, mode;
  };
  const Case cases[] = {
      {GbSaveRamKind::Mbc1Ram, 0, 1, 0, 0xFF, true, false},
      {GbSaveRamKind::Mbc1Ram, 1, 1, 2048, 0xFF, true, false},
      {GbSaveRamKind::Mbc1Ram, 2, 1, 8192, 0xFF, true, false},
      {GbSaveRamKind::Mbc1Ram, 3, 4, 8192, 0xFF, true, true},
      {GbSaveRamKind::Mbc2Ram, 3, 1, 512, 0x0F, false, false},
      {GbSaveRamKind::NoSaveRam, 3, 0, 0, 0xFF, false, false},
  };
  for (const Case& c : cases) {
    const auto layout = GbSramLayoutFor(c.kind, c.code);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->banks, c.banks);
    EXPECT_EQ(layout->windowSize, c.window);
    EXPECT_EQ(layout->start, 0xA000);
    EXPECT_EQ(layout->dataMask, c.mask);
    EXPECT_EQ(layout->selectBanks, c.select);
    EXPECT_EQ(layout->ramBankingMode, c.mode);
  }
  EXPECT_FALSE(GbSramLayoutFor(GbSaveRamKind::Mbc1Ram, 4));
  EXPECT_TRUE(GbSramLayoutFor(GbSaveRamKind::Mbc2Ram, 4));
}

}  // namespace
}  // namespace ostrel
