// The cartridge header before it steers an operation: read twice, checked, and
// read afresh by every operation that writes the cartridge's static RAM.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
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
#include "sim/SnesExtension.h"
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

// One system's cartridge whose header fails its check, and its battery-RAM operations.
struct BadHeader {
  const char* system;
  int statusPane;
  int statisticsPane;  // left empty by a refusal; -1 where not checked
  int fileField;
  std::vector<int> writes, others;  // the operations that write the RAM, and the others
  int restore;                      // the one that reads its file
  const char* extension;
  size_t ramBytes;
  const char* refusal;  // a writing operation's line
  const char* warning;  // the others'
  std::function<void(sim::Bench&, const std::vector<uint8_t>& ram)> plug;
  std::function<std::vector<uint8_t>(sim::Bench&)> ram;
  std::function<bool(FakeHost&, int code)> run;  // the held header forgotten first, as a dialog that opens
};

const BadHeader kBadHeaders[] = {
    // The checksum/complement pair fails: one complement byte changed.
    {"SNES", IDC_SNES_STATUS, IDC_SNES_STATISTICS, IDC_SNES_SRAM_FILE, {kSnesTestSram, kSnesClearSram, kSnesRestoreSram},
     {kSnesAnalyze, kSnesSaveSram}, kSnesRestoreSram, "srm", 8192,
     "fails its checksum/complement check (dirty contacts or no cartridge?): the static RAM was not touched.",
     "Warning: the cartridge header fails its checksum/complement check",
     [](sim::Bench& bench, const std::vector<uint8_t>& ram) {
       auto cart = testing::SnesCartridgeWithHeader(false, 64, 8, kSnesComplementOffset, 0x12);
       cart->Ram().Bytes() = ram;
       bench.Plug(std::make_shared<sim::SnesExtension>(std::move(cart)));
     },
     [](sim::Bench& bench) {
       return std::dynamic_pointer_cast<sim::SnesExtension>(bench.Plugged())->Cartridge()->Ram().Bytes();
     },
     [](FakeHost& h, int code) {
       SnesForgetCartridge();
       OperationHarness run(h, SnesFamily());
       return run.Run(code, SnesOperationJob(code, VerifyRequestOf(h)));
     }},
    // The header checksum fails: one byte of it changed.
    {"Game Boy", IDC_GB_STATUS, -1, IDC_GB_SRAM_FILE, {kGbTestSram, kGbClearSram, kGbRestoreSram}, {kGbAnalyze, kGbSaveSram},
     kGbRestoreSram, "grm", 0x8000,
     "fails its header checksum (dirty contacts or no cartridge?): the static RAM was not touched.",
     "Warning: the cartridge header fails its header checksum",
     [](sim::Bench& bench, const std::vector<uint8_t>& ram) {
       std::vector<uint8_t> rom = sim::GbDemoRom({0x03, 0x01, 0x03});
       rom[0x14D] ^= 0x01;
       auto cart = std::make_unique<sim::GbMbc1>(std::move(rom), 0x8000, true);
       cart->LoadRamImage(ram);
       bench.Plug(std::make_shared<sim::GbExtension>(std::move(cart)));
     },
     [](sim::Bench& bench) {
       return std::dynamic_pointer_cast<sim::GbExtension>(bench.Plugged())->Cartridge()->RamImage();
     },
     [](FakeHost& h, int code) {
       GbHeader.fill(0);
       GbForgetHeader();
       OperationHarness run(h, GbOperationFamily());
       return run.Run(code, GbOperationJob(code, VerifyRequestOf(h)));
     }},
};

// The operations that write the RAM refuse and leave it alone; the others warn and
// end doubtful.
TEST(HeaderCheck, ABadHeaderRefusesRamWritesAndWarnsOtherwise) {
  for (const BadHeader& c : kBadHeaders) {
    std::vector<int> codes = c.writes;
    codes.insert(codes.end(), c.others.begin(), c.others.end());
    for (int code : codes) {
      SCOPED_TRACE(std::string(c.system) + " operation " + std::to_string(code));
      testing::BenchFixture bench;
      bench.Card().SetTrace(nullptr);
      std::vector<uint8_t> before(c.ramBytes);
      for (size_t i = 0; i < before.size(); ++i) before[i] = uint8_t(i * 3 + 1);
      c.plug(bench.Bench(), before);
      testing::LowerTempDir dir;
      const std::string in = std::string("in.") + c.extension, out = std::string("out.") + c.extension;
      testing::WriteFileBytes(dir.Path(in), std::vector<uint8_t>(c.ramBytes, 0x55));
      FakeHost h;
      h.SetText(c.fileField, dir.Path(code == c.restore ? in : out));
      const bool writes = std::find(c.writes.begin(), c.writes.end(), code) != c.writes.end();
      const bool finished = c.run(h, code);
      const std::string status = h.Pane(c.statusPane);
      EXPECT_EQ(c.ram(bench.Bench()), before);
      if (writes) {
        EXPECT_FALSE(finished);
        EXPECT_NE(status.find(c.refusal), std::string::npos) << status;
        if (c.statisticsPane >= 0) {
          EXPECT_EQ(h.Pane(c.statisticsPane), "");
        }
      } else {
        EXPECT_TRUE(finished);
        EXPECT_NE(status.find(c.warning), std::string::npos) << status;
        EXPECT_TRUE(HasEvent(h, "doubtful"));
      }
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
