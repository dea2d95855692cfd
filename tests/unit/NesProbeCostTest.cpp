// What the size probe costs: a dump with every size at "??" reads at most a tenth
// more port accesses than the same dump with the sizes given, on every kind of
// board (serial registers, bank-switched windows, latches with bus conflicts,
// character banks of 1, 4 and 8 kB), at each verify level.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FakeHost.h"
#include "NesTestSupport.h"
#include "nes/NesBoards.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "text/Format.h"
#include "sim/NesImage.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::NesBench;

class NesProbeCost : public ::testing::Test {
 protected:

  // The accesses of one save of `image`, the sizes given or left to the probe.
  size_t Accesses(const sim::NesImage& image, bool given, int verify, int prgBankKb, int chrBankKb) {
    NesBench bench(image);
    FakeHost host;
    testing::SetNesBoxes(host, image.mapper, kNesVideoUnknown);
    host.SetText(IDC_NES_SUBMAPPER, Format("%u", image.submapper));
    if (given) testing::SetNesSizes(host, image, prgBankKb, chrBankKb);
    host.SetText(IDC_NES_FILENAME, given ? "given.nes" : "probed.nes");
    EXPECT_TRUE(testing::RunNesJob(host, kNesSaving, NesSaveJob(VerifyLevel(verify)))) << host.Pane(IDC_NES_STATUS);
    EXPECT_TRUE(testing::ReadFileBytes(given ? "given.nes" : "probed.nes") == sim::INesBytes(image))
        << (given ? "given" : "probed") << "\n"
        << host.Pane(IDC_NES_STATUS);
    return bench.Trace().Size();
  }

 private:
  testing::WorkingTempDir dir_;
};

TEST_F(NesProbeCost, ProbingCostsAtMostATenthMore) {
  struct Case {
    const char* what;
    int mapper, prgKb, chrKb;
  } cases[] = {
      {"NROM", 0, 32, 8},         {"MMC1", 1, 256, 128},      {"UxROM", 2, 128, 0},
      {"CNROM", 3, 32, 32},       {"MMC3", 4, 256, 256},      {"AxROM", 7, 128, 0},
      {"MMC2", 9, 128, 128},      {"Color Dreams", 11, 64, 64}, {"Bandai FCG", 16, 256, 256},
      {"Namco 163", 19, 128, 128}, {"GxROM", 66, 128, 32},     {"FME-7", 69, 256, 256},
  };
  for (const Case& c : cases) {
    const NesBoardRecord* r = NesFindBoard(c.mapper);
    ASSERT_TRUE(r) << c.what;
    for (int verify : {kVerifyNone, kVerifyOnce}) {
      SCOPED_TRACE(Format("%s %d+%d kB, verify %d", c.what, c.prgKb, c.chrKb, verify));
      const sim::NesImage image = sim::MakeNesDemo(c.mapper, c.prgKb, c.chrKb);
      const int prgBankKb = c.prgKb < r->prgBankKb ? c.prgKb : r->prgBankKb;
      const size_t given = Accesses(image, true, verify, prgBankKb, r->chrBankKb);
      const size_t probed = Accesses(image, false, verify, prgBankKb, r->chrBankKb);
      EXPECT_LE(double(probed), 1.10 * double(given)) << given << " given, " << probed << " probed";
    }
  }
}

}  // namespace
}  // namespace ostrel
