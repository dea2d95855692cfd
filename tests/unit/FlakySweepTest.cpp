// Sweeps over fixed seeds of a flaky contact (the bench flips a random data bit
// of a read with the given probability): no dump that ends "finished" with a
// verification may leave a file that differs from the cartridge. A dump read once
// (Verify: None) says so in its report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "CartridgeRuns.h"
#include "DumpReportSupport.h"
#include "FakeHost.h"
#include "NesTestSupport.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "nes/NesSram.h"
#include "text/Format.h"
#include "checks/Reread.h"
#include "worker/VerifyRequest.h"
#include "sim/GbExtension.h"
#include "sim/NesExtension.h"
#include "sim/SnesExtension.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesDump.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::NesBench;
using testing::OperationHarness;

struct Rate {
  // The probability that a single read comes back with a flipped bit.
  double flaky;
  // Fixed seeds, so a failing combination can be repeated exactly.
  std::vector<uint64_t> seeds;
};

// A low rate (a worn contact that rarely misreads) and a high one (every bank
// has several misreads).
const Rate kRates[] = {
    {6e-5, {1, 2, 3, 4, 5}},
    {2e-3, {11, 12, 13, 14}},
};

// Collects the outcomes of one rate over its seeds; reread stays set once any of the runs reported
// re-reads.
struct Tally {
  int finished = 0;
  int runs = 0;
  bool reread = false;
};

class FlakySweep : public ::testing::Test {
 private:
  testing::WorkingTempDir dir_;
};

// Mapper 1 with every box at "??": the probing runs through the flaky contact too.
TEST_F(FlakySweep, NesVerifyAndVerifyTwice) {
  for (int level : {kVerifyOnce, kVerifyTwice}) {
    for (const Rate& rate : kRates) {
      Tally t;
      for (uint64_t seed : rate.seeds) {
        sim::NesImage image = sim::MakeNesDemo(1, 32, 16);
        NesBench bench(image);
        bench.Untraced();
        bench.Fixture().Card().SetFlaky(rate.flaky, seed);
        FakeHost h;
        testing::SetNesBoxes(h, 1, kNesVideoRom);
        h.SetText(IDC_NES_FILENAME, "sweep.nes");
        const bool finished = testing::RunNesJob(h, kNesSaving, NesSaveJob(VerifyLevel(level)));
        const std::string status = h.Pane(IDC_NES_STATUS);
        ++t.runs;
        if (finished) {
          ++t.finished;
          EXPECT_TRUE(testing::ReadFileBytes("sweep.nes") == sim::INesBytes(image))
              << "level " << level << " rate " << rate.flaky << " seed " << seed;
          // The report describes the cartridge: every settled byte went into the digests once.
          EXPECT_NE(status.find(testing::DumpReportOf(sim::INesBytes(image), DumpKind::Rom, 16)),
                    std::string::npos)
              << "level " << level << " rate " << rate.flaky << " seed " << seed;
        }
        t.reread |= status.find("needed re-reads") != std::string::npos;
      }
      // Re-reads let (almost) every run finish, and the high rate needed them.
      EXPECT_GE(t.finished, t.runs - 1) << "level " << level << " rate " << rate.flaky;
      if (rate.flaky > 1e-3) {
        EXPECT_TRUE(t.reread);
      }
    }
  }
}

TEST_F(FlakySweep, NesVerifyNoneReadsOnceAndSaysItWasNotVerified) {
  for (uint64_t seed : kRates[1].seeds) {
    sim::NesImage image = sim::MakeNesDemo(0, 16, 8);
    NesBench bench(image);
    bench.Untraced();
    bench.Fixture().Card().SetFlaky(kRates[1].flaky, seed);
    FakeHost h;
    testing::SetOneBankNrom(h, "once.nes");
    ASSERT_TRUE(testing::RunNesJob(h, kNesSaving, NesSaveJob(kVerifyNone)));
    EXPECT_NE(h.Pane(IDC_NES_STATUS).find(kNotVerifiedLine), std::string::npos);
    EXPECT_EQ(h.Pane(IDC_NES_STATUS).find("Verifying"), std::string::npos);
    EXPECT_EQ(testing::ReadFileBytes("once.nes").size(), sim::INesBytes(image).size());
  }
}

// Builds a bench preset, for example "gb:demo:mbc1,rom=64,flaky=0.002,seed=11". The cast makes the
// seed fit %llu on platforms where uint64_t is an unsigned long.
std::string Preset(const char* board, double flaky, uint64_t seed) {
  return Format("%s,flaky=%g,seed=%llu", board, flaky, static_cast<unsigned long long>(seed));
}

TEST_F(FlakySweep, SnesRomDumpsWithVerify) {
  // The rate and seed that once gave "Checksum OK!" with three wrong bytes.
  std::vector<Rate> rates = {{1e-5, {9, 1, 2}}, {1e-3, {21, 22}}};
  for (const Rate& rate : rates) {
    Tally t;
    for (uint64_t seed : rate.seeds) {
      testing::BenchFixture bench(Preset("snes:demo:lorom,rom=256", rate.flaky, seed));
      bench.Card().SetTrace(nullptr);
      SnesForgetCartridge();
      auto ext = std::dynamic_pointer_cast<sim::SnesExtension>(bench.Bench().Plugged());
      FakeHost h;
      h.SetChecked(IDC_VERIFY, true);
      h.SetText(IDC_SNES_IMAGE_FILE, "sweep.smc");
      OperationHarness run(h, SnesFamily());
      ++t.runs;
      if (run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(h)))) {
        ++t.finished;
        EXPECT_TRUE(testing::ReadFileBytes("sweep.smc") == ext->Cartridge()->Rom())
            << "rate " << rate.flaky << " seed " << seed;
        EXPECT_NE(h.Pane(IDC_SNES_STATUS).find("Checksum OK!"), std::string::npos);
        EXPECT_NE(h.Pane(IDC_SNES_STATUS).find(testing::DumpReportOf(ext->Cartridge()->Rom(), DumpKind::Rom)),
                  std::string::npos)
            << "rate " << rate.flaky << " seed " << seed;
      }
      t.reread |= h.Pane(IDC_SNES_STATUS).find("needed re-reads") != std::string::npos;
    }
    EXPECT_GE(t.finished, t.runs - 1) << rate.flaky;
    if (rate.flaky > 1e-4) {
      EXPECT_TRUE(t.reread);
    }
  }
}

TEST_F(FlakySweep, GameBoyRomDumpsWithVerify) {
  for (const Rate& rate : kRates) {
    Tally t;
    for (uint64_t seed : rate.seeds) {
      testing::BenchFixture bench(Preset("gb:demo:mbc1,rom=64", rate.flaky, seed));
      bench.Card().SetTrace(nullptr);
      GbHeader.fill(0);
      GbForgetHeader();
      auto ext = std::dynamic_pointer_cast<sim::GbExtension>(bench.Bench().Plugged());
      FakeHost h;
      h.SetChecked(IDC_VERIFY, true);
      h.SetText(IDC_GB_IMAGE_FILE, "sweep");
      OperationHarness run(h, GbOperationFamily());
      ++t.runs;
      if (run.Run(kGbSave, GbOperationJob(kGbSave, VerifyRequestOf(h)))) {
        ++t.finished;
        EXPECT_TRUE(testing::ReadFileBytes("sweep.gb") == ext->Cartridge()->Rom())
            << "rate " << rate.flaky << " seed " << seed;
        EXPECT_NE(h.Pane(IDC_GB_STATUS).find(testing::DumpReportOf(ext->Cartridge()->Rom(), DumpKind::Rom)),
                  std::string::npos)
            << "rate " << rate.flaky << " seed " << seed;
      }
      t.reread |= h.Pane(IDC_GB_STATUS).find("needed re-reads") != std::string::npos;
    }
    EXPECT_GE(t.finished, t.runs - 1) << rate.flaky;
    if (rate.flaky > 1e-3) {
      EXPECT_TRUE(t.reread);
    }
  }
}

// Battery RAM through a worn contact: a disagreeing byte is read again until three
// reads agree, so (almost) every save finishes with the RAM's bytes, no doubt, and
// a Contacts section naming the data bits that were re-read.
TEST_F(FlakySweep, BatteryRamSavesOfEverySystem) {
  using testing::Cart;
  struct Board {
    Cart system;
    const char* preset;
    const char* file;
  } boards[] = {
      {Cart::Nes, "nes:demo:1,prg=64,chr=32,wram=8", "sweep.sav"},
      {Cart::Snes, "snes:demo:lorom,rom=128,ram=32", "sweep.srm"},
      {Cart::Gb, "gb:demo:mbc5,rom=64,ram=32", "sweep.grm"},
  };
  for (const Board& board : boards) {
    int right = 0, reread = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE(Preset(board.preset, 1e-4, seed));
      std::filesystem::remove(board.file);
      testing::BenchFixture bench(Preset(board.preset, 1e-4, seed));
      bench.Card().SetTrace(nullptr);
      sim::Extension& plugged = *bench.Bench().Plugged();
      const std::vector<uint8_t> ram =
          board.system == Cart::Nes    ? dynamic_cast<sim::NesExtension&>(plugged).PrgRam()
          : board.system == Cart::Snes ? dynamic_cast<sim::SnesExtension&>(plugged).Cartridge()->Ram().Bytes()
                                       : dynamic_cast<sim::GbExtension&>(plugged).Cartridge()->RamImage();
      FakeHost h;
      const bool ok = testing::RunCartridgeOp(board.system, testing::CartOp::RamSave, h, board.file, 1);
      const std::string status = h.Pane(testing::StatusPaneOf(board.system));
      if (ok && !testing::Doubtful(h)) {
        EXPECT_TRUE(testing::ReadFileBytes(board.file) == ram) << status;
        right += testing::ReadFileBytes(board.file) == ram;
      }
      if (status.find("needed re-reads") != std::string::npos) {
        ++reread;
        // The report's Contacts section, ahead of the summary.
        const size_t contacts = status.rfind("Contacts:", status.rfind("\r\nSummary: "));
        ASSERT_NE(contacts, std::string::npos) << status;
        EXPECT_NE(status.find(": differed in ", contacts), std::string::npos) << status;
      }
    }
    EXPECT_GE(right, 19) << board.preset;
    EXPECT_GT(reread, 0) << board.preset;  // the rate was felt
  }
}

}  // namespace
}  // namespace ostrel
