// The Game Boy ROM dump as the Save operation runs it: the image file against the
// cartridge's ROM, the Status lines, the checksum verdict and the stop paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "DumpReportSupport.h"
#include "FakeHost.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "text/Format.h"
#include "checks/Reread.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/GbMbc1.h"

namespace ostrel {
namespace {

using testing::BenchFixture;
using testing::FakeHost;
using testing::OperationHarness;

class GbDumpTest : public ::testing::Test {
 protected:
  // The file-name rule lower-cases the whole path, so the files go by relative
  // names into the scratch directory.
  GbDumpTest() : previous_(std::filesystem::current_path()) {
    GbHeader.fill(0);
    GbForgetHeader();
    testing::PinTime();
    std::filesystem::current_path(dir.Dir());
  }
  ~GbDumpTest() override { std::filesystem::current_path(previous_); }
  void Plug(const std::vector<uint8_t>& rom) {
    std::string error;
    auto cart = sim::MakeGbCartridge(rom, error);
    ASSERT_TRUE(cart) << error;
    bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::move(cart)));
  }
  bool Save(const std::string& name) {
    host.SetText(IDC_GB_IMAGE_FILE, name);
    OperationHarness run(host, GbOperationFamily());
    return run.Run(kGbSave, GbOperationJob(kGbSave, VerifyRequestOf(host)));
  }
  std::string Status() const { return host.Pane(IDC_GB_STATUS); }

  BenchFixture bench{"gb:empty"};
  FakeHost host;
  testing::TempDir dir;

 private:
  std::filesystem::path previous_;
};

struct Board {
  const char* what;
  uint8_t type;
  uint8_t romCode;
};

// Every board the bench has, from 32 kB up to the largest each controller reaches.
const Board kBoards[] = {
    {"ROM only", 0x00, 0}, {"MBC1", 0x01, 0},
    {"MBC1 RAM", 0x02, 1}, {"MBC1 battery 512 kB", 0x03, 4},
    {"MBC2", 0x05, 0},     {"MBC2 battery 256 kB", 0x06, 3},
};

TEST_F(GbDumpTest, TheImageIsTheRomByteForByteAndTheChecksumHolds) {
  bench.Card().SetTrace(nullptr);  // half a megabyte of accesses is not worth keeping
  for (const Board& b : kBoards) {
    GbHeader.fill(0);
    GbForgetHeader();
    const std::vector<uint8_t> rom = sim::GbDemoRom({b.type, b.romCode, 0x02});
    Plug(rom);
    const std::string path = std::string("cart") + std::to_string(b.type) + ".gb";
    ASSERT_TRUE(Save(path)) << b.what;
    EXPECT_TRUE(testing::ReadFileBytes(path) == rom) << b.what;
    EXPECT_NE(Status().find("Checksum OK!\r\n" + testing::kNoFaultSeen + "\r\nSummary: Game Boy, "),
              std::string::npos)
        << b.what;
    EXPECT_TRUE(Status().ends_with(testing::CleanSummaryEnd(path) +
                                   "\r\n-------- Saving finished at 12:00:00 --------\r\n"))
        << b.what;
  }
}

TEST_F(GbDumpTest, StatusLinesOfATwoBankDump) {
  Plug(sim::GbDemoRom({0x00, 0x00, 0x00}));
  ASSERT_TRUE(Save("Small"));
  const std::string dots(64, '.');
  EXPECT_EQ(Status(),
            "-------- Saving started at 12:00:00 --------\r\n\r\n"
            "Reading bank 0\r\n" +
                dots + "\r\nVerifying bank 0\r\n" + dots +
                "\r\n"
                "Reading bank 1\r\n" +
                dots + "\r\nVerifying bank 1\r\n" + dots + "\r\n" + "Checksum OK!\r\n" + testing::kNoFaultSeen +
                "\r\n" +
                testing::CleanSummary("Summary: Game Boy, ROM ONLY; \"OSTREL DEMO\"",
                                      testing::ReadFileBytes("small.gb"), DumpKind::Rom, "small.gb") +
                "\r\n-------- Saving finished at 12:00:00 --------\r\n");
  // The file-name rule completed the name in the field.
  EXPECT_EQ(host.ControlText(IDC_GB_IMAGE_FILE), "small.gb");
  EXPECT_EQ(testing::ReadFileBytes("small.gb").size(), 32768u);
  EXPECT_NE(host.Pane(IDC_GB_STATISTICS).find("(ROM ONLY)"), std::string::npos);
}

TEST_F(GbDumpTest, EachBankIsSelectedThroughTheRomBankRegisterBeforeItIsRead) {
  Plug(sim::GbDemoRom({0x01, 0x00, 0x00}));
  ASSERT_TRUE(Save("t.gb"));
  // After the header reads: bank 0 written to 0x2100, then 0x0000 read; bank 1
  // written, then 0x4000 read.
  const auto accesses = bench.trace.Accesses();
  std::vector<std::pair<int, int>> events;  // (bank written, first address read after it)
  for (size_t i = 0; i + 2 < accesses.size(); ++i) {
    if (accesses[i] == sim::W(0x302, accesses[i].value) && accesses[i + 1] == sim::W(0x301, 0x21) &&
        accesses[i + 2] == sim::W(0x300, 0x00)) {
      for (size_t j = i + 3; j + 2 < accesses.size(); ++j) {
        if (!accesses[j + 2].write && accesses[j + 2].port == 0x302) {
          events.emplace_back(accesses[i].value, accesses[j].value << 8 | accesses[j + 1].value);
          break;
        }
      }
    }
  }
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{0, 0x0000}, {1, 0x4000}}));
}

TEST_F(GbDumpTest, ACorruptedByteGivesTheWarningLine) {
  std::vector<uint8_t> rom = sim::GbDemoRom({0x01, 0x01, 0x00});
  const unsigned expected = rom[0x14E] * 256u + rom[0x14F];
  rom[0x9ABC] = static_cast<uint8_t>(rom[0x9ABC] + 3);  // a worn bit pattern in bank 2
  Plug(rom);
  ASSERT_TRUE(Save("bad.gb"));
  // Doubtful: kept beside its name.
  EXPECT_FALSE(std::filesystem::exists("bad.gb"));
  EXPECT_TRUE(testing::ReadFileBytes("bad.gb.partial") == rom);
  char line[96];
  std::snprintf(line, sizeof line, "\r\nWarning: checksum is wrong (waiting for %X, got %X)\r\n", expected,
                (expected + 3) & 0xFFFF);
  EXPECT_NE(Status().find(line), std::string::npos) << Status();
  EXPECT_EQ(Status().find("Checksum OK!"), std::string::npos);
}

// Data lines held low read zeros everywhere, and zeros add up to a right checksum:
// the content checks and the header's own checksum tell it from a ROM.
TEST_F(GbDumpTest, AZeroDataPortIsNoRom) {
  Plug(std::vector<uint8_t>(0x8000, 0));
  ASSERT_TRUE(Save("zero.gb"));
  EXPECT_FALSE(std::filesystem::exists("zero.gb"));
  EXPECT_EQ(testing::ReadFileBytes("zero.gb.partial"), std::vector<uint8_t>(0x8000, 0));
  EXPECT_NE(Status().find("Checksum OK!"), std::string::npos);
  EXPECT_NE(Status().find("Content check: the ROM reads 00 in every byte."), std::string::npos) << Status();
  EXPECT_NE(Status().find("Warning: the cartridge header fails its header checksum"), std::string::npos);
  EXPECT_NE(Status().find("\r\n  D0-D7 (pins 22-29 of the 32-pin edge): 00 in every byte of the ROM"),
            std::string::npos);
}

TEST_F(GbDumpTest, AnUnknownRomSizeStopsBeforeGuessing) {
  std::vector<uint8_t> rom = sim::GbDemoRom({0x01, 0x00, 0x00});
  rom[0x148] = 0x09;
  bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::make_unique<sim::GbMbc1>(rom, 0, false)));
  EXPECT_FALSE(Save("odd.gb"));
  EXPECT_NE(Status().find("ROM size code 9 is unknown"), std::string::npos);
  EXPECT_EQ(Status().find("Reading bank"), std::string::npos);
  EXPECT_NE(Status().find("-------- Saving terminated at 12:00:00 --------"), std::string::npos);
  EXPECT_TRUE(testing::ReadFileBytes("odd.gb").empty());
  EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(GbDumpTest, AFileThatCannotBeCreatedStopsBeforeAnyCartridgeAccess) {
  Plug(sim::GbDemoRom({0x00, 0x00, 0x00}));
  bench.trace.Clear();
  EXPECT_FALSE(Save("no/such/dir/X"));
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text,
            "\"no/such/dir/x.gb\" could not be created: No such file or directory.\n\nPlease correct the "
            "problem and try again.");
  EXPECT_EQ(host.Boxes()[0].caption, "Ostrel Gameboy File Error!");
  EXPECT_EQ(host.Boxes()[0].kind, BoxKind::Error);
  EXPECT_EQ(bench.trace.Size(), 0u);
  EXPECT_NE(Status().find("-------- Saving terminated at 12:00:00 --------"), std::string::npos);
}

TEST_F(GbDumpTest, AFullDiskIsAWriteFailureNotAFinishedSave) {
  Plug(sim::GbDemoRom({0x00, 0x00, 0x00}));
  // The disk fills up after a few kB: the bytes go into the stream's buffer and
  // fail when they reach the disk, at a buffer flush or at the final close. The
  // image already there stays as it was.
  const std::vector<uint8_t> old(3000, 0x5A);
  ASSERT_TRUE(testing::WriteFileBytes("full.gb", old));
  {
    testing::FullDisk full(8192);
    EXPECT_FALSE(Save("full"));
  }
  EXPECT_EQ(testing::ReadFileBytes("full.gb"), old);
  ASSERT_EQ(host.Boxes().size(), 2u);
  EXPECT_EQ(host.Boxes()[0].kind, BoxKind::Replace);  // answered Yes
  EXPECT_EQ(host.Boxes()[1].text,
            "\"full.gb\" could not be written: File too large.\n\nPlease correct the problem and try again.");
  EXPECT_EQ(Status().find("finished"), std::string::npos);
  EXPECT_EQ(Status().find("Checksum OK!"), std::string::npos);
}

TEST_F(GbDumpTest, FlakyDataLinesGiveAWrongImageAndTheWarning) {
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply("gb:demo:rom,flaky=0.002,seed=7", error)) << error;
  auto ext = std::dynamic_pointer_cast<sim::GbExtension>(bench.Bench().Plugged());
  const std::vector<uint8_t> rom = ext->Cartridge()->Rom();
  GbHeader.fill(0);
  GbForgetHeader();
  host.SetChecked(IDC_VERIFY_NONE, true);
  ASSERT_TRUE(Save("flaky"));
  EXPECT_FALSE(testing::ReadFileBytes("flaky.gb") == rom);
  EXPECT_NE(Status().find("Warning: checksum is wrong"), std::string::npos);
  EXPECT_NE(Status().find(kNotVerifiedLine), std::string::npos);
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(GbDumpTest, VerifyAndVerifyTwiceSettleTheFlakyBytesAndSayHowMany) {
  for (int radio : {IDC_VERIFY, IDC_VERIFY_X2}) {
    std::string error;
    ASSERT_TRUE(bench.Bench().Apply("gb:demo:rom,flaky=0.002,seed=7", error)) << error;
    auto ext = std::dynamic_pointer_cast<sim::GbExtension>(bench.Bench().Plugged());
    const std::vector<uint8_t> rom = ext->Cartridge()->Rom();
    GbHeader.fill(0);
    GbForgetHeader();
    FakeHost h;
    h.SetChecked(radio, true);
    h.SetText(IDC_GB_IMAGE_FILE, "settled");
    OperationHarness run(h, GbOperationFamily());
    ASSERT_TRUE(run.Run(kGbSave, GbOperationJob(kGbSave, VerifyRequestOf(h)))) << radio;
    EXPECT_TRUE(testing::ReadFileBytes("settled.gb") == rom) << radio;
    const std::string status = h.Pane(IDC_GB_STATUS);
    EXPECT_NE(status.find("Checksum OK!"), std::string::npos);
    // One line per settled byte naming where it is and what was read.
    const size_t lines = Occurrences(status, ", kept ");
    EXPECT_GT(lines, 0u);
    EXPECT_NE(status.find(Format("%zu byte%s needed re-reads", lines, lines == 1 ? "" : "s")), std::string::npos)
        << status;
    EXPECT_NE(status.find("Bank "), std::string::npos);
  }
}

TEST_F(GbDumpTest, StopDuringADumpLeavesTheBytesReadSoFar) {
  const std::vector<uint8_t> rom = sim::GbDemoRom({0x01, 0x02, 0x00});
  Plug(rom);
  host.SetText(IDC_GB_IMAGE_FILE, "part.gb");
  const std::vector<uint8_t> old = {1, 2, 3};
  ASSERT_TRUE(testing::WriteFileBytes("part.gb", old));
  OperationHarness run(host, GbOperationFamily());
  host.onAppend = [&](int, std::string_view text) {
    if (text == "Reading bank 3\r\n") run.PressStop(kGbSave);
  };
  run.Press(kGbSave, GbOperationJob(kGbSave, VerifyRequestOf(host)));
  run.WaitForEnd();
  host.onAppend = nullptr;
  EXPECT_FALSE(run.File().IsOpen());
  // The image that was there is untouched; what was read is beside it.
  EXPECT_EQ(testing::ReadFileBytes("part.gb"), old);
  const std::vector<uint8_t> part = testing::ReadFileBytes("part.gb.partial");
  ASSERT_EQ(part.size(), 3u * 0x4000);
  EXPECT_TRUE(std::equal(part.begin(), part.end(), rom.begin()));
  EXPECT_TRUE(Status().ends_with("Reading bank 3\r\n\r\nWhat was read so far is kept in \"part.gb.partial\".\r\n"
                                 "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
}

}  // namespace
}  // namespace ostrel
