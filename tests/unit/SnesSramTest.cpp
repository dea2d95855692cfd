#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "DumpReportSupport.h"
#include "FakeHost.h"
#include "core/Settings.h"
#include "SnesTestSupport.h"
#include "files/InputFile.h"
#include "text/TimeText.h"
#include "sim/Bench.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"
#include "snes/SnesSram.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::LowerTempDir;
using testing::OperationHarness;
using testing::SnesBench;

constexpr int kStatus = IDC_SNES_STATUS;

std::string Started(const char* name) {
  return std::string("-------- ") + name + " started at 12:00:00 --------\r\n\r\n";
}
std::string Finished(const char* name) {
  return std::string("\r\n-------- ") + name + " finished at 12:00:00 --------\r\n";
}
std::string Terminated(const char* name) {
  return std::string("\r\n\r\n-------- ") + name + " terminated at 12:00:00 --------\r\n\r\n";
}

// The backup file a run's Status pane names ("" when it names none).
std::string BackupPath(const std::string& status) {
  const std::string lead = "Static RAM backed up to \"";
  const size_t at = status.find(lead);
  if (at == std::string::npos) return {};
  const size_t end = status.find("\"\r\n", at + lead.size());
  return status.substr(at + lead.size(), end - at - lead.size());
}
std::string BackupLine(const std::string& status) {
  return "Static RAM backed up to \"" + BackupPath(status) + "\"\r\n";
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class SnesSramTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinTime(); }
  void TearDown() override { SetTimeTextSourceForTesting({}); }
  // Runs one operation as the dialog would, with a fresh host; returns true when it finished.
  bool Run(int code, const std::string& file = "") {
    host = std::make_unique<FakeHost>();
    if (!file.empty()) host->SetText(IDC_SNES_SRAM_FILE, file);
    OperationHarness run(*host, SnesFamily());
    return run.Run(code, SnesOperationJob(code, VerifyRequestOf(*host)));
  }
  std::string Status() const { return host->Pane(kStatus); }
  std::unique_ptr<FakeHost> host;
  LowerTempDir dir;
  testing::ScratchDataHome dataHome;
};

TEST(SnesSramAddressTest, BoardWindows) {
  SramBase = 0x700000;
  EXPECT_EQ(SnesSramAddress(0, false), 0x700000u);
  EXPECT_EQ(SnesSramAddress(0x1FFF, false), 0x701FFFu);
  EXPECT_EQ(SnesSramAddress(0x7FFF, false), 0x707FFFu);
  EXPECT_EQ(SnesSramAddress(0x8000, false), 0x710000u);
  SramBase = 0x206000;
  EXPECT_EQ(SnesSramAddress(0x1FFF, true), 0x207FFFu);
  EXPECT_EQ(SnesSramAddress(0x2000, true), 0x216000u);
  EXPECT_EQ(SnesSramAddress(0x7FFF, true), 0x237FFFu);
  SramBase = 0;
}

struct SizeCase {
  bool hiRom;
  size_t ramKb;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << (c.hiRom ? "HiROM " : "LoROM ") << c.ramKb << " kB";
}

class SnesSramSizeTest : public SnesSramTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SnesSramSizeTest, SaveRestoreTestClear) {
  const SizeCase c = GetParam();
  SnesBench bench(c.hiRom, 64, c.ramKb);
  const std::vector<uint8_t> original = bench.Ram();
  const size_t dots = std::max<size_t>(1, c.ramKb / 4);

  ASSERT_TRUE(Run(kSnesSaveSram, dir.Path("Game")));
  EXPECT_EQ(host->ControlText(IDC_SNES_SRAM_FILE), dir.Path("game.srm"));
  EXPECT_TRUE(testing::ReadFileBytes(dir.Path("game.srm")) == original);
  EXPECT_EQ(Status(), Started("Saving Static RAM") + "Reading SRAM\r\n" + std::string(dots, '.') + "\r\n" +
                          testing::kNoFaultSeen + "\r\n" +
                          testing::CleanSummary(c.hiRom ? "Summary: SNES static RAM, HiROM; \"OSTREL DEMO HIROM\""
                                                        : "Summary: SNES static RAM, LoROM; \"OSTREL DEMO LOROM\"",
                                                original, DumpKind::StaticRam, dir.Path("game.srm")) +
                          Finished("Saving Static RAM"));

  // A different save goes in, byte for byte.
  std::vector<uint8_t> other(original.size());
  for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<uint8_t>(i ^ (i >> 7) ^ 0xA5);
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("other.srm"), other));
  ASSERT_TRUE(Run(kSnesRestoreSram, dir.Path("other.srm")));
  EXPECT_TRUE(bench.Ram() == other);
  // Each overwriting operation first keeps the RAM as it was.
  EXPECT_EQ(testing::ReadFileBytes(BackupPath(Status())), original);
  EXPECT_EQ(Status(), Started("Restoring Static RAM") + BackupLine(Status()) + "Restoring SRAM\r\n" +
                          std::string(dots, '.') + "\r\n" + Finished("Restoring Static RAM"));

  ASSERT_TRUE(Run(kSnesTestSram));
  EXPECT_EQ(testing::ReadFileBytes(BackupPath(Status())), other);
  EXPECT_TRUE(EndsWith(Status(), "OK!\r\n" + Finished("Testing")));
  EXPECT_TRUE(std::all_of(bench.Ram().begin(), bench.Ram().end(), [](uint8_t b) { return b == 0; }));

  bench.Ram() = other;
  ASSERT_TRUE(Run(kSnesClearSram));
  EXPECT_EQ(testing::ReadFileBytes(BackupPath(Status())), other);
  EXPECT_EQ(Status(), Started("Clearing") + BackupLine(Status()) + "Clearing Static RAM:\r\n\r\n" +
                          std::string(dots, '.') + "\r\n" + Finished("Clearing"));
  EXPECT_EQ(testing::FilesIn(dataHome.BackupFolder()).size(), 3u);  // none replaced another
  EXPECT_TRUE(std::all_of(bench.Ram().begin(), bench.Ram().end(), [](uint8_t b) { return b == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SnesSramSizeTest,
                         ::testing::Values(SizeCase{false, 2}, SizeCase{false, 8}, SizeCase{false, 32},
                                           SizeCase{true, 2}, SizeCase{true, 8},
                                           // larger than one window: 0x710000.., 0x216000..
                                           SizeCase{false, 64}, SizeCase{true, 32}));

TEST_F(SnesSramTest, PassingTestOnEightKilobytesExactly) {
  SnesBench bench(false, 64, 8);
  TheSettings().Backups = 0;  // the test's own lines, nothing before them
  ASSERT_TRUE(Run(kSnesTestSram));
  EXPECT_EQ(Status(), Started("Testing") +
                          "Testing Static RAM:\r\n\r\n"
                          "Writing 0xFF's\r\n..\r\nVerifying 0xFF's\r\n..\r\n"
                          "Writing 0x00's\r\n..\r\nVerifying 0x00's\r\n..\r\n"
                          "OK!\r\n" +
                          Finished("Testing"));
}

TEST_F(SnesSramTest, StuckBitFailsAtTheFirstBadAddress) {
  {
    SnesBench bench(false, 64, 8);
    bench.Cartridge().Ram().SetStuckBit(0x10, 2, false);
    bench.Cartridge().Ram().SetStuckBit(0x20, 5, false);
    EXPECT_FALSE(Run(kSnesTestSram));
    EXPECT_TRUE(EndsWith(
        Status(), "Verifying 0xFF's\r\n.\r\n\r\nError at address 0x700010\r\n" + Terminated("Testing")))
        << Status();
    EXPECT_EQ(Status().find("Writing 0x00's"), std::string::npos);
  }
  {
    SnesBench bench(true, 64, 2);
    bench.Cartridge().Ram().SetStuckBit(0x7FF, 0, true);
    EXPECT_FALSE(Run(kSnesTestSram));
    EXPECT_TRUE(EndsWith(
        Status(), "Verifying 0x00's\r\n.\r\n\r\nError at address 0x2067FF\r\n" + Terminated("Testing")))
        << Status();
  }
}

TEST_F(SnesSramTest, ShortRestoreFileLeavesTheRamAsItWas) {
  SnesBench bench(false, 64, 8);
  const std::vector<uint8_t> before = bench.Ram();
  for (size_t size : {size_t{0}, size_t{8191}}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(testing::WriteFileBytes(dir.Path("short.srm"), std::vector<uint8_t>(size, 0x42)));
    bench.Trace().Clear();
    EXPECT_FALSE(Run(kSnesRestoreSram, dir.Path("short.srm")));
    EXPECT_TRUE(bench.Ram() == before);
    EXPECT_EQ(testing::WriteCyclesIn(bench.Trace()), 0u);
    // The file is read before anything is done: no backup, no line of a restore.
    EXPECT_TRUE(EndsWith(Status(), "Unexpected End Of File!\r\n" + Terminated("Restoring Static RAM")));
    EXPECT_EQ(Status().find("Restoring SRAM"), std::string::npos);
    EXPECT_EQ(Status().find("backed up"), std::string::npos);
    ASSERT_EQ(host->Boxes().size(), 1u);
    EXPECT_EQ(host->Boxes()[0].text, std::string("\"") + dir.Path("short.srm") + "\" holds " + SizeText(size) +
                                         ", fewer than the 8 kB of the static RAM.\n\nPlease correct the problem "
                                         "and try again.");
    EXPECT_EQ(host->Boxes()[0].caption, "Ostrel SNES Static RAM File Error!");
  }
}

TEST_F(SnesSramTest, LongerRestoreFileIsAllowed) {
  SnesBench bench(true, 64, 2);
  std::vector<uint8_t> save(2048 + 100);
  for (size_t i = 0; i < save.size(); ++i) save[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("long.srm"), save));
  ASSERT_TRUE(Run(kSnesRestoreSram, dir.Path("long.srm")));
  EXPECT_TRUE(std::equal(bench.Ram().begin(), bench.Ram().end(), save.begin()));
  EXPECT_TRUE(host->Boxes().empty());
}

TEST_F(SnesSramTest, MissingRestoreFile) {
  SnesBench bench(false, 64, 8);
  EXPECT_FALSE(Run(kSnesRestoreSram, dir.Path("none")));
  ASSERT_EQ(host->Boxes().size(), 1u);
  EXPECT_EQ(host->Boxes()[0].text, std::string("\"") + dir.Path("none.srm") +
                                       "\" cannot be opened: No such file or directory.\n\nPlease correct the "
                                       "problem and try again.");
  EXPECT_EQ(host->Boxes()[0].caption, "Ostrel SNES File Error!");
  EXPECT_EQ(Status(), Started("Restoring Static RAM") + Terminated("Restoring Static RAM"));
  EXPECT_EQ(bench.Trace().Size(), 0u);
}

TEST_F(SnesSramTest, SaveIntoAFullDiskIsAWriteFailure) {
  SnesBench bench(false, 64, 2);  // 2 kB: only the final flush can fail
  host = std::make_unique<FakeHost>();
  const std::string full = dir.Path("full.srm");
  const std::vector<uint8_t> old(8192, 0x77);
  ASSERT_TRUE(testing::WriteFileBytes(full, old));
  host->SetText(IDC_SNES_SRAM_FILE, full);
  OperationHarness run(*host, SnesFamily());
  {
    testing::FullDisk disk;
    EXPECT_FALSE(run.Run(kSnesSaveSram, [&](JobContext& ctx) {
      return ctx.file.Open(full, "wb") && SnesSaveSram(ctx.host, ctx.file);
    }));
  }
  EXPECT_EQ(testing::ReadFileBytes(full), old);
  ASSERT_EQ(host->Boxes().size(), 1u);
  EXPECT_EQ(host->Boxes()[0].text,
            std::string("\"") + full + "\" could not be written: File too large.\n\nPlease correct the problem and try again.");
  EXPECT_EQ(host->Boxes()[0].caption, "Ostrel SNES Static RAM File Error!");
  EXPECT_TRUE(EndsWith(Status(), Terminated("Saving Static RAM")));
}

TEST_F(SnesSramTest, NoStaticRam) {
  SnesBench bench(false, 64, 0);
  const struct {
    int code;
    const char* name;
    const char* line;
  } cases[] = {{kSnesSaveSram, "Saving Static RAM", "No save-RAM\r\n"},
               {kSnesRestoreSram, "Restoring Static RAM", "No save-RAM\r\n"},
               {kSnesClearSram, "Clearing", "No Static RAM!\r\n"},
               {kSnesTestSram, "Testing", "No Static RAM!\r\n"}};
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("x.srm"), {1, 2, 3}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Run(c.code, dir.Path("x.srm")));
    // The save leaves an empty file, and says where.
    const std::string written = c.code == kSnesSaveSram ? testing::WrittenLine(dir.Path("x.srm")) : "";
    EXPECT_EQ(Status(), Started(c.name) + c.line + written + Finished(c.name));
  }
  EXPECT_TRUE(testing::ReadFileBytes(dir.Path("x.srm")).empty());  // Save made it empty
  EXPECT_EQ(testing::WriteCyclesIn(bench.Trace()), 0u);
}

TEST_F(SnesSramTest, SizeCodeBeyondAnyBoardTouchesNothing) {
  SnesBench bench(testing::SnesCartridgeWithHeader(false, 64, 8, 24, 9));
  const std::vector<uint8_t> before = bench.Ram();
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("x.srm"), std::vector<uint8_t>(1 << 20, 0x11)));
  const char* line =
      "SRAM size code 9 is beyond any SNES cartridge (over 256 kB): the header was misread, "
      "the Static RAM is left alone.\r\n";
  const struct {
    int code;
    const char* name;
  } cases[] = {{kSnesSaveSram, "Saving Static RAM"},
               {kSnesRestoreSram, "Restoring Static RAM"},
               {kSnesClearSram, "Clearing"},
               {kSnesTestSram, "Testing"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Run(c.code, dir.Path(c.code == kSnesSaveSram ? "out.srm" : "x.srm")));
    EXPECT_EQ(Status(), Started(c.name) + line + Terminated(c.name));
  }
  EXPECT_TRUE(bench.Ram() == before);
  EXPECT_EQ(testing::WriteCyclesIn(bench.Trace()), 0u);
}

// A restore written to the bench's battery RAM is still there in a later run.
TEST_F(SnesSramTest, RestoredSaveSurvivesIntoTheNextRun) {
  for (const char* board : {"snes:demo:lorom,ram=2", "snes:demo:lorom,ram=8", "snes:demo:lorom,ram=32",
                            "snes:demo:hirom,ram=2", "snes:demo:hirom,ram=8"}) {
    SCOPED_TRACE(board);
    const std::string battery = dir.Path("battery.srm");
    std::filesystem::remove(battery);
    const size_t size = static_cast<size_t>(std::atoi(std::strstr(board, "ram=") + 4)) * 1024;
    std::vector<uint8_t> save(size);
    for (size_t i = 0; i < save.size(); ++i) save[i] = static_cast<uint8_t>(i * 31 + 5 + (i >> 9));
    ASSERT_TRUE(testing::WriteFileBytes(dir.Path("mine.srm"), save));
    const std::string preset = std::string(board) + ",save=" + battery;
    {
      testing::BenchFixture bench(preset);
      SnesForgetCartridge();
      ASSERT_TRUE(Run(kSnesRestoreSram, dir.Path("mine.srm")));
    }
    testing::BenchFixture bench(preset);
    SnesForgetCartridge();
    ASSERT_TRUE(Run(kSnesSaveSram, dir.Path("back.srm")));
    EXPECT_TRUE(testing::ReadFileBytes(dir.Path("back.srm")) == save);
  }
}

TEST_F(SnesSramTest, StopDuringRestore) {
  SnesBench bench(false, 64, 32);
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("s.srm"), std::vector<uint8_t>(32768, 0x77)));
  host = std::make_unique<FakeHost>();
  host->SetText(IDC_SNES_SRAM_FILE, dir.Path("s.srm"));
  OperationHarness run(*host, SnesFamily());
  int dots = 0;
  host->onAppend = [&](int, std::string_view text) {
    if (text == "." && ++dots == 3) run.PressStop(kSnesRestoreSram);
  };
  EXPECT_FALSE(run.Run(kSnesRestoreSram, SnesRestoreSramJob));
  host->onAppend = nullptr;
  EXPECT_TRUE(EndsWith(Status(), "..." + Terminated("Restoring Static RAM")));
  EXPECT_FALSE(run.File().IsOpen());
  // Stopped inside the third 4 kB stretch: the rest of the RAM is untouched.
  EXPECT_EQ(bench.Ram()[0x1FFF], 0x77);
  EXPECT_NE(bench.Ram()[0x7FFF], 0x77);
}

}  // namespace
}  // namespace ostrel
