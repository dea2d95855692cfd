// Battery RAM of the NES boards on the bench: save, restore, test and clear round
// trips for every board that has it, each board's enable and protect registers,
// and the backups taken before the RAM is overwritten.
#include <gtest/gtest.h>

#include <filesystem>

#include "DumpReportSupport.h"
#include "NesTestSupport.h"
#include "core/Settings.h"
#include "nes/NesBus.h"
#include "nes/NesSram.h"
#include "text/TimeText.h"

namespace ostrel {
namespace {

std::vector<uint8_t> Pattern(uint8_t seed) { return testing::RandomBytes(kNesSramBytes, seed); }

using testing::FakeHost;
using testing::NesBench;
using testing::OperationHarness;

struct Board {
  const char* name;
  int mapper;
  int prgKb, chrKb;
  bool protects;  // the board can refuse writes after the operation
};
const Board kBoards[] = {
    {"mmc1 snrom", 1, 128, 0, true}, {"mmc3 tkrom", 4, 128, 64, true}, {"mmc5", 5, 128, 128, true},
    {"mmc4", 10, 128, 64, false},    {"namco 163", 19, 128, 128, true}, {"fme-7", 69, 128, 128, true},
    {"sunsoft-4", 68, 128, 128, true}, {"vrc7", 85, 128, 128, true},
};

sim::NesImage WithBattery(const Board& b) {
  sim::NesImage image = sim::MakeNesDemo(b.mapper, b.prgKb, b.chrKb);
  image.prgRamBytes = kNesSramBytes;
  image.battery = true;
  return image;
}

std::string BackupPath(const std::string& status) {
  const std::string lead = "Battery RAM backed up to \"";
  const size_t at = status.find(lead);
  if (at == std::string::npos) return {};
  const size_t end = status.find("\"\r\n", at + lead.size());
  return status.substr(at + lead.size(), end - at - lead.size());
}

class NesSramTest : public ::testing::TestWithParam<int> {
 protected:
  ~NesSramTest() override { SetTimeTextSourceForTesting({}); }
  bool Run(int code, int mapper, const std::string& file = "") {
    host = std::make_unique<FakeHost>();
    host->SetText(IDC_ADV_FILENAME, file);
    OperationHarness run(*host, NesSramFamily());
    return run.Run(code, NesSramJob(code, mapper, IDC_ADV_FILENAME));
  }
  std::string Status() const { return host->Pane(IDC_NES_STATUS); }

  std::unique_ptr<FakeHost> host;
  testing::ScratchDataHome dataHome;

 private:
  testing::WorkingTempDir dir_;
};

TEST_P(NesSramTest, SaveRestoreTestAndClearRoundTrip) {
  const Board& b = kBoards[GetParam()];
  SCOPED_TRACE(b.name);
  NesBench bench(WithBattery(b));
  bench.Untraced();
  const std::vector<uint8_t> original = bench.Extension().PrgRam();

  // Save: the file is the RAM, and the RAM is left as it was.
  ASSERT_TRUE(Run(kNesSramSave, b.mapper, "game")) << Status();
  EXPECT_TRUE(testing::ReadFileBytes("game.sav") == original);
  EXPECT_TRUE(bench.Extension().PrgRam() == original);
  EXPECT_EQ(Status().rfind("\r\n-------- Saving Battery RAM started at 12:00:00 --------\r\n\r\nReading battery RAM\r\n",
                           0),
            0u)
      << Status();

  // Restore another save: backed up first, then written and read back.
  const std::vector<uint8_t> other = Pattern(uint8_t(b.mapper));
  ASSERT_TRUE(testing::WriteFileBytes("other.sav", other));
  ASSERT_TRUE(Run(kNesSramRestore, b.mapper, "other.sav")) << Status();
  EXPECT_TRUE(bench.Extension().PrgRam() == other);
  const std::string backup = BackupPath(Status());
  ASSERT_FALSE(backup.empty()) << Status();
  EXPECT_TRUE(testing::ReadFileBytes(backup) == original);
  EXPECT_EQ(std::filesystem::path(backup).parent_path().string(), dataHome.BackupFolder());

  // The board protects or turns the RAM off again: a stray write cycle takes nothing.
  if (b.protects) {
    NesWriteLow(0x6000, uint8_t(~other[0]));
    EXPECT_EQ(bench.Extension().PrgRam()[0], other[0]);
  }

  ASSERT_TRUE(Run(kNesSramTest, b.mapper)) << Status();
  EXPECT_NE(Status().find("Writing 0xFF's\r\n"), std::string::npos);
  EXPECT_NE(Status().find("OK!\r\n"), std::string::npos);
  EXPECT_TRUE(testing::ReadFileBytes(BackupPath(Status())) == other);

  ASSERT_TRUE(Run(kNesSramRestore, b.mapper, "other")) << Status();
  EXPECT_TRUE(bench.Extension().PrgRam() == other);
  ASSERT_TRUE(Run(kNesSramClear, b.mapper)) << Status();
  EXPECT_TRUE(bench.Extension().PrgRam() == std::vector<uint8_t>(kNesSramBytes, 0));
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryBoard, NesSramTest, ::testing::Range(0, int(sizeof kBoards / sizeof kBoards[0])));

class NesSramRules : public NesSramTest {};

TEST_F(NesSramRules, ABoardWithoutBatteryRamEndsWithItsLine) {
  NesBench bench(sim::MakeNesDemo(2));
  ASSERT_TRUE(Run(kNesSramClear, 2)) << Status();
  EXPECT_NE(Status().find("Mapper 2 has no battery RAM the program can reach.\r\n"), std::string::npos);
  for (int m = 0; m < 256; ++m) {
    const bool listed = std::find(NesSramMappers().begin(), NesSramMappers().end(), m) != NesSramMappers().end();
    EXPECT_EQ(NesSramSupported(m), listed) << m;
  }
}

TEST_F(NesSramRules, AShortFileLeavesTheRamAlone) {
  const Board& b = kBoards[1];
  NesBench bench(WithBattery(b));
  bench.Untraced();
  const std::vector<uint8_t> original = bench.Extension().PrgRam();
  ASSERT_TRUE(testing::WriteFileBytes("short.sav", std::vector<uint8_t>(kNesSramBytes - 1, 0x11)));
  EXPECT_FALSE(Run(kNesSramRestore, b.mapper, "short")) << Status();
  EXPECT_NE(Status().find("Unexpected End Of File!\r\n"), std::string::npos);
  EXPECT_TRUE(bench.Extension().PrgRam() == original);
  EXPECT_TRUE(BackupPath(Status()).empty());
}

TEST_F(NesSramRules, RegisterSequencesOfTheEnables) {
  // MMC5's protect registers are below the ROM, its pages found on the cartridge
  // first; FME-7's RAM is command 8; the MMC3 reads with the RAM write-protected,
  // after its enable told it from an MMC6.
  struct Case {
    int mapper;
    std::vector<testing::BusWrite> lowTail, program;
  } cases[] = {
      {5, {{0x5102, 0}, {0x5103, 0}, {0x5113, 0}, {0x5102, 0}, {0x5103, 0}}, {}},
      {69, {}, {{0x8000, 8}, {0xA000, 0xC0}, {0x8000, 8}, {0xA000, 0x00}}},
      {4, {}, {{0xA001, 0xC0}, {0xA001, 0x40}, {0xA001, 0xC0}, {0xA001, 0x40}}},
      {19, {}, {{0xF800, 0x00}, {0xF800, 0x00}}},
  };
  for (const Case& c : cases) {
    Board b{"", c.mapper, 128, 64, true};
    NesBench bench(WithBattery(b));
    ASSERT_TRUE(Run(kNesSramSave, c.mapper, "s")) << Status();
    const auto trace = bench.Trace().Accesses();
    const auto lowWrites = testing::LowWrites(trace);
    ASSERT_GE(lowWrites.size(), c.lowTail.size()) << c.mapper;
    EXPECT_EQ(std::vector<testing::BusWrite>(lowWrites.end() - std::ptrdiff_t(c.lowTail.size()), lowWrites.end()),
              c.lowTail)
        << c.mapper;
    if (c.lowTail.empty()) {
      EXPECT_TRUE(lowWrites.empty()) << c.mapper;
    }
    EXPECT_EQ(testing::ProgramWrites(trace), c.program) << c.mapper;
    // The reads with 0xFF on the control port (clock and select high): every address
    // from 0x6000 twice, and little more for the presence check's samples.
    std::vector<int> perCell(kNesSramBytes, 0);
    uint8_t control = 0, high = 0, low = 0;
    for (const sim::BusAccess& a : trace) {
      if (a.write && a.port == 0x306) control = a.value;
      if (a.write && a.port == 0x301) high = a.value;
      if (a.write && a.port == 0x300) low = a.value;
      const uint32_t address = uint32_t(high << 8 | low);
      if (!a.write && a.port == 0x302 && control == 0xFF && address >= 0x6000 && address < 0x8000)
        ++perCell[address - 0x6000];
    }
    size_t reads = 0;
    for (int n : perCell) {
      EXPECT_GE(n, 2) << c.mapper;
      reads += size_t(n);
    }
    // The presence samples, and (MMC3, MMC5) what tells the board's RAM apart.
    EXPECT_LE(reads, 2 * kNesSramBytes + 1536) << c.mapper;
  }
}

TEST_F(NesSramRules, RestoreWritesWithTheEnablesAndOnlyBelowTheRom) {
  Board b{"", 5, 128, 64, true};
  NesBench bench(WithBattery(b));
  TheSettings().Backups = 0;
  ASSERT_TRUE(testing::WriteFileBytes("r.sav", Pattern(3)));
  ASSERT_TRUE(Run(kNesSramRestore, 5, "r")) << Status();
  TheSettings().Backups = 1;
  const auto low = testing::LowWrites(bench.Trace().Accesses());
  // The restore's own writes close the trace: the enable, page 0, every cell, the
  // protect again (what comes before found the RAM's pages).
  ASSERT_GE(low.size(), 3 + kNesSramBytes + 2);
  const auto restore = low.end() - std::ptrdiff_t(3 + kNesSramBytes + 2);
  EXPECT_EQ(std::vector<testing::BusWrite>(restore, restore + 3),
            (std::vector<testing::BusWrite>{{0x5102, 2}, {0x5103, 1}, {0x5113, 0}}));
  for (uint32_t i = 0; i < kNesSramBytes; ++i)
    ASSERT_EQ(restore[3 + i], (testing::BusWrite{0x6000 + i, Pattern(3)[i]})) << i;
  EXPECT_EQ(std::vector<testing::BusWrite>(low.end() - 2, low.end()),
            (std::vector<testing::BusWrite>{{0x5102, 0}, {0x5103, 0}}));
  for (auto w = low.begin(); w != restore; ++w) {
    EXPECT_TRUE(w->address < 0x6000 || w->address >= 0x8000 || w->address == 0x6000) << "a stray cell write";
  }
  EXPECT_TRUE(testing::ProgramWrites(bench.Trace().Accesses()).empty());
}

}  // namespace
}  // namespace ostrel
