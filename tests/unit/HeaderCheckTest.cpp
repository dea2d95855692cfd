// The cartridge header before it steers an operation: read twice, checked, and
// read afresh by every operation that writes the cartridge's static RAM.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FakeHost.h"
#include "SnesTestSupport.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/GbMbc1.h"
#include "sim/GbRomOnly.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"
#include "snes/SnesSram.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;
using testing::SnesBench;

bool HasEvent(const FakeHost& h, const std::string& event) {
  for (const std::string& e : h.Events())
    if (e == event) return true;
  return false;
}

// A header whose checksum/complement pair fails (one complement byte changed):
// the RAM-writing operations refuse and leave the RAM alone, the others warn.
TEST(SnesHeaderCheck, BadPairRefusesRamWritesAndWarnsOtherwise) {
  for (int code : {kSnesTestSram, kSnesClearSram, kSnesRestoreSram, kSnesAnalyze, kSnesSaveSram}) {
    SnesBench bench(testing::SnesCartridgeWithHeader(false, 64, 8, kSnesComplementOffset, 0x12));
    bench.Fixture().Card().SetTrace(nullptr);
    std::vector<uint8_t> before(bench.Ram().size());
    for (size_t i = 0; i < before.size(); ++i) before[i] = uint8_t(i * 3 + 1);
    bench.Ram() = before;
    testing::LowerTempDir dir;
    testing::WriteFileBytes(dir.Path("in.srm"), std::vector<uint8_t>(8192, 0x55));
    FakeHost h;
    h.SetText(IDC_SNES_SRAM_FILE, dir.Path(code == kSnesRestoreSram ? "in.srm" : "out.srm"));
    OperationHarness run(h, SnesFamily());
    const bool writes = code == kSnesTestSram || code == kSnesClearSram || code == kSnesRestoreSram;
    const bool finished = run.Run(code, SnesOperationJob(code, VerifyRequestOf(h)));
    const std::string status = h.Pane(IDC_SNES_STATUS);
    EXPECT_EQ(bench.Ram(), before) << code;
    if (writes) {
      EXPECT_FALSE(finished) << code;
      EXPECT_NE(status.find("fails its checksum/complement check (dirty contacts or no cartridge?): the "
                            "static RAM was not touched."),
                std::string::npos)
          << status;
      EXPECT_EQ(h.Pane(IDC_SNES_STATISTICS), "");
    } else {
      EXPECT_TRUE(finished) << code;
      EXPECT_NE(status.find("Warning: the cartridge header fails its checksum/complement check"),
                std::string::npos);
      EXPECT_TRUE(HasEvent(h, "doubtful"));
    }
  }
}

// The held header belongs to the cartridge analysed before; a LoROM board is then
// swapped for a HiROM one. Clearing reads the header afresh and reaches the new
// board's RAM window.
TEST(SnesHeaderCheck, RamWritesReadTheHeaderOfTheCartridgeInTheSlotNow) {
  SnesBench bench(false, 64, 8);
  bench.Fixture().Card().SetTrace(nullptr);
  FakeHost h;
  OperationHarness run(h, SnesFamily());
  ASSERT_TRUE(run.Run(kSnesAnalyze, SnesAnalyzeJob));
  auto hiRom = std::make_shared<sim::SnesExtension>(sim::MakeSnesDemoCartridge({true, 64, 8}));
  sim::SnesCartridge* swapped = hiRom->Cartridge();
  swapped->Ram().Bytes().assign(8192, 0xA5);
  bench.Fixture().Bench().Plug(hiRom);
  ASSERT_TRUE(run.Run(kSnesClearSram, SnesClearSramJob)) << h.Pane(IDC_SNES_STATUS);
  EXPECT_EQ(swapped->Ram().Bytes(), std::vector<uint8_t>(8192, 0));
  EXPECT_NE(h.Pane(IDC_SNES_STATISTICS).find("SRAM addr: 206000"), std::string::npos);
}

// A flaky contact during the header read: the two reads are compared and the
// bytes that differ settled, so the sizes come from the real header.
TEST(SnesHeaderCheck, FlakyHeaderReadsSettleOnTheTrueHeader) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    SnesBench bench(false, 64, 8);
    bench.Fixture().Card().SetTrace(nullptr);
    bench.Fixture().Card().SetFlaky(0.01, seed);
    FakeHost h;
    SnesAnalyze(h);
    EXPECT_EQ(h.Pane(IDC_SNES_STATUS), "") << seed;
    bench.Fixture().Card().SetFlaky(0, 0);
    std::vector<uint8_t> rom = bench.Cartridge().Rom();
    EXPECT_TRUE(std::equal(rom.begin() + 0x7FC0, rom.begin() + 0x8000, SnesHeader.begin())) << seed;
  }
}

class GbHeaderCheck : public ::testing::Test {
 protected:
  GbHeaderCheck() { testing::PinTime(); }
  testing::BenchFixture bench{"none"};
  sim::GbMbc1* Plug(std::vector<uint8_t> rom, std::vector<uint8_t> ram) {
    auto cart = std::make_unique<sim::GbMbc1>(std::move(rom), 0x8000, true);
    cart->LoadRamImage(ram);
    sim::GbMbc1* raw = cart.get();
    bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::move(cart)));
    return raw;
  }
};

TEST_F(GbHeaderCheck, BadHeaderChecksumRefusesRamWritesAndWarnsOtherwise) {
  bench.Card().SetTrace(nullptr);
  const std::vector<uint8_t> ram(0x8000, 0x3C);
  for (int code : {kGbTestSram, kGbClearSram, kGbRestoreSram, kGbAnalyze, kGbSaveSram}) {
    std::vector<uint8_t> rom = sim::GbDemoRom({0x03, 0x01, 0x03});
    rom[0x14D] ^= 0x01;
    sim::GbMbc1* cart = Plug(rom, ram);
    GbHeader.fill(0);
    GbForgetHeader();
    testing::TempDir dir;
    testing::WriteFileBytes(dir.Path("in.grm"), std::vector<uint8_t>(0x8000, 0x77));
    FakeHost h;
    h.SetText(IDC_GB_SRAM_FILE, dir.Path(code == kGbRestoreSram ? "in.grm" : "out.grm"));
    OperationHarness run(h, GbOperationFamily());
    const bool writes = code == kGbTestSram || code == kGbClearSram || code == kGbRestoreSram;
    const bool finished = run.Run(code, GbOperationJob(code, VerifyRequestOf(h)));
    EXPECT_EQ(cart->RamImage(), ram) << code;
    if (writes) {
      EXPECT_FALSE(finished) << code;
      EXPECT_NE(h.Pane(IDC_GB_STATUS).find("fails its header checksum (dirty contacts or no cartridge?): the "
                                          "static RAM was not touched."),
                std::string::npos);
    } else {
      EXPECT_TRUE(finished) << code;
      EXPECT_NE(h.Pane(IDC_GB_STATUS).find("Warning: the cartridge header fails its header checksum"),
                std::string::npos);
      EXPECT_TRUE(HasEvent(h, "doubtful"));
    }
  }
}

// A ROM-only cartridge analysed first, then an MBC1 board with 32 kB of battery RAM
// in its place: a restore reads the header afresh and writes the whole file.
TEST_F(GbHeaderCheck, RamWritesReadTheHeaderOfTheCartridgeInTheSlotNow) {
  bench.Card().SetTrace(nullptr);
  bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::make_unique<sim::GbRomOnly>(sim::GbDemoRom({0, 0, 0}))));
  GbHeader.fill(0);
  GbForgetHeader();
  FakeHost h;
  OperationHarness run(h, GbOperationFamily());
  ASSERT_TRUE(run.Run(kGbAnalyze, GbOperationJob(kGbAnalyze, VerifyRequestOf(h))));
  sim::GbMbc1* cart = Plug(sim::GbDemoRom({0x03, 0x01, 0x03}), std::vector<uint8_t>(0x8000, 0));
  testing::TempDir dir;
  std::vector<uint8_t> save(0x8000);
  for (size_t i = 0; i < save.size(); ++i) save[i] = uint8_t(i * 5 + 3);
  testing::WriteFileBytes(dir.Path("save.grm"), save);
  h.SetText(IDC_GB_SRAM_FILE, dir.Path("save.grm"));
  ASSERT_TRUE(run.Run(kGbRestoreSram, GbOperationJob(kGbRestoreSram, VerifyRequestOf(h)))) << h.Pane(IDC_GB_STATUS);
  EXPECT_EQ(cart->RamImage(), save);
}

// A flaky contact during the header read: a misread RAM size code once made a
// restore write 2 kB of a 32 kB save. Both reads are compared and the bytes that
// differ settled, so the header is the cartridge's own.
TEST_F(GbHeaderCheck, FlakyHeaderReadsSettleOnTheTrueHeader) {
  bench.Card().SetTrace(nullptr);
  const std::vector<uint8_t> rom = sim::GbDemoRom({0x03, 0x01, 0x03});
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    Plug(rom, std::vector<uint8_t>(0x8000, 0));
    GbHeader.fill(0);
    GbForgetHeader();
    bench.Card().SetFlaky(0.01, seed);
    FakeHost h;
    GbAnalyze(h);
    bench.Card().SetFlaky(0, 0);
    EXPECT_EQ(h.Pane(IDC_GB_STATUS), "") << seed;
    EXPECT_TRUE(std::equal(rom.begin() + 0x100, rom.begin() + 0x150, GbHeader.begin())) << seed;
  }
}

}  // namespace
}  // namespace ostrel
