// Image saves on the bench: every board saved with every box at "??" must give
// back its own iNES file, and every failure must end in the terminated line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "DumpReportSupport.h"
#include "NesTestSupport.h"
#include "card/Registers.h"
#include "nes/NesCartridge.h"
#include "text/Format.h"
#include "checks/Reread.h"
#include "worker/VerifyRequest.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::NesBench;
using testing::OperationHarness;
using testing::TempDir;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct RoundTrip {
  const char* name;
  int mapper;
  int prgKb, chrKb;  // chrKb 0: character RAM
  bool vertical, battery, fourScreen, trainer;
  bool raw;
  int verify;
};

// The saves go by relative names into a scratch directory.
class NesSave : public ::testing::Test {
 protected:
  FakeHost host;
  testing::WorkingTempDir dir;
};

const RoundTrip kRoundTrips[] = {
    {"nrom 32 rom", 0, 32, 8, true, false, false, false, false, kVerifyOnce},
    {"nrom 16 rom raw", 0, 16, 8, false, false, false, false, true, kVerifyTwice},
    {"nrom ram", 0, 16, 0, false, true, false, false, false, kVerifyTwice},
    {"mmc1 rom", 1, 64, 16, true, true, false, false, false, kVerifyOnce},
    {"mmc1 rom raw", 1, 64, 16, false, false, false, false, true, kVerifyTwice},
    {"mmc1 ram", 1, 64, 0, false, true, false, true, false, kVerifyOnce},
    {"mmc1 one bank", 1, 16, 8, false, false, false, false, false, kVerifyNone},
    {"uxrom ram", 2, 64, 0, true, false, false, false, false, kVerifyTwice},
    {"uxrom ram raw", 2, 64, 0, true, false, false, false, true, kVerifyOnce},
    {"uxrom rom", 2, 32, 8, false, false, false, false, false, kVerifyOnce},
    {"cnrom 32", 3, 32, 32, true, false, false, false, false, kVerifyOnce},
    // The trainer box stays checked in Raw format: no header, no trainer.
    {"cnrom 16 raw", 3, 16, 16, false, false, false, true, true, kVerifyTwice},
    {"mmc3 rom", 4, 64, 32, false, true, true, false, false, kVerifyTwice},
    {"mmc3 rom raw", 4, 64, 32, false, false, false, false, true, kVerifyOnce},
    {"mmc3 ram", 4, 64, 0, false, true, false, false, false, kVerifyOnce},
    {"axrom ram", 7, 64, 0, false, false, false, false, false, kVerifyOnce},
    {"axrom ram raw", 7, 64, 0, false, false, false, false, true, kVerifyTwice},
    {"axrom rom", 7, 64, 8, false, false, true, false, false, kVerifyNone},
};

class NesRoundTrip : public NesSave, public ::testing::WithParamInterface<int> {};

TEST_P(NesRoundTrip, SavedWithUnknownBoxesTheFileEqualsTheImage) {
  const RoundTrip& c = kRoundTrips[GetParam()];
  SCOPED_TRACE(c.name);
  sim::NesImage image = sim::MakeNesDemo(c.mapper, c.prgKb, c.chrKb);
  image.vertical = c.vertical;
  image.battery = c.battery;
  image.fourScreen = c.fourScreen;
  if (c.trainer) image.trainer.assign(512, 0);  // the save writes a zero trainer
  NesBench bench(image);
  bench.Untraced();
  FakeHost h;
  testing::SetNesBoxes(h, c.mapper);
  h.SetText(IDC_NES_MIRRORING, c.vertical ? kNesVertical : kNesHorizontal);
  h.SetChecked(IDC_NES_BATTERY, c.battery);
  h.SetChecked(IDC_NES_FOUR_SCREEN, c.fourScreen);
  h.SetChecked(IDC_NES_TRAINER, c.trainer);
  h.SetChecked(IDC_NES_RAW, c.raw);
  h.SetChecked(IDC_NES_INES, !c.raw);
  std::string path = std::string("Cart") + std::to_string(GetParam());
  h.SetText(IDC_NES_FILENAME, path);
  ASSERT_TRUE(testing::RunNesJob(h, kNesSaving, NesSaveJob(VerifyLevel(c.verify)))) << h.Pane(IDC_NES_STATUS);

  std::vector<uint8_t> expect = sim::INesBytes(image);
  if (c.raw) expect.erase(expect.begin(), expect.begin() + 16 + std::ptrdiff_t(image.trainer.size()));
  std::string saved = "cart" + std::to_string(GetParam()) + ".nes";
  EXPECT_EQ(h.Pane(IDC_NES_FILENAME), saved);
  std::vector<uint8_t> got = testing::ReadFileBytes(saved);
  EXPECT_EQ(got.size(), expect.size());
  EXPECT_TRUE(got == expect);
  // Mappers 0 and 3 compare the halves of their unbanked window; mapper 7 has 32 kB banks.
  int prgBankKb = c.mapper == 7 || ((c.mapper == 0 || c.mapper == 3) && c.prgKb == 32) ? 32 : 16;
  int chrBankKb = c.mapper == 1 ? 4 : 8;
  int prgBanks = c.prgKb / prgBankKb;
  std::string stats = h.Pane(IDC_NES_STATISTICS);
  EXPECT_EQ(stats.substr(0, stats.find("Number Of Character")),
            Format("iNES Memory Mapper: %d\r\nNumber Of Program Banks: %d\r\nSize Of Program Banks: "
                   "%d\r\n",
                   c.mapper, prgBanks, prgBankKb));
  EXPECT_NE(stats.find(Format("Size Of Character Banks: %d\r\nType Of Character Banks: %s\r\n", chrBankKb,
                              c.chrKb ? "VROM" : "VRAM")),
            std::string::npos);
  if (c.chrKb && c.mapper != 2 && c.mapper != 7) {
    EXPECT_NE(stats.find(Format("Number Of Character Banks: %d\r\n", c.chrKb / chrBankKb)),
              std::string::npos);
  }
  std::string status = h.Pane(IDC_NES_STATUS);
  EXPECT_EQ(status.rfind("-------- Saving started at 12:00:00 --------\r\n\r\n", 0), 0u);
  EXPECT_TRUE(EndsWith(status, "\r\n-------- Saving finished at 12:00:00 --------\r\n"));
  EXPECT_EQ(status.find("Reading CHR bank") != std::string::npos, c.chrKb != 0);
  EXPECT_EQ(status.find("Verifying bank") != std::string::npos, c.verify != kVerifyNone);
}

INSTANTIATE_TEST_SUITE_P(EveryBoard, NesRoundTrip,
                         ::testing::Range(0, int(sizeof kRoundTrips / sizeof kRoundTrips[0])));

TEST_F(NesSave, StatusPaneShowsBankLinesDotsAndSums) {
  sim::NesImage image = sim::MakeNesDemo(0, 16, 8);
  NesBench bench(image);
  bench.Untraced();
  testing::SetOneBankNrom(host, "x.nes");
  host.SetText(IDC_NES_CHR_BANK_SIZE, " 8");
  ASSERT_TRUE(testing::RunNesJob(host, kNesSaving, NesSaveJob(kVerifyOnce)));
  uint32_t prg = 0, chr = 0;
  for (uint8_t b : image.prg) prg += b;
  for (uint8_t b : image.chr) chr += b;
  std::string dots64(64, '.'), dots32(32, '.');
  EXPECT_EQ(host.Pane(IDC_NES_STATUS),
            Format("-------- Saving started at 12:00:00 --------\r\n\r\n"
                   "Reading PRG bank 000 %s (%06X)\r\nVerifying bank 000\r\n%s (%06X)\r\n"
                   "Reading CHR bank 000 %s (%06X)\r\nVerifying bank 000\r\n%s (%06X)\r\n",
                   dots64.c_str(), prg, dots64.c_str(), prg, dots32.c_str(), chr, dots32.c_str(), chr) +
                testing::kNoFaultSeen + "\r\n" +
                testing::CleanSummary("Summary: NES, mapper 0, NROM; no title in the header",
                                      testing::ReadFileBytes("x.nes"), DumpKind::Rom, "x.nes", 16) +
                "\r\n-------- Saving finished at 12:00:00 --------\r\n");
  std::vector<uint8_t> file = testing::ReadFileBytes("x.nes");
  ASSERT_EQ(file.size(), 24592u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 16),
            (std::vector<uint8_t>{0x4E, 0x45, 0x53, 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A cartridge saved with another mapper's bank selection: the selection does nothing, the
// count stops at one bank, and a character ROM under the 8 kB every board has makes the
// save doubtful, named in the summary's verdict; the right mapper finishes clean.
TEST_F(NesSave, AMapperWhoseBankSelectionDoesNothingIsDoubtful) {
  struct Case {
    const char* what;
    int board, prgKb, chrKb;  // the cartridge
    int asked;                // the mapper box
    bool doubtful;
  } cases[] = {
      {"MMC3 read as mapper 1", 4, 128, 64, 1, true},
      {"NROM read as mapper 1", 0, 32, 8, 1, true},
      {"MMC3 as itself", 4, 128, 64, 4, false},
      {"MMC1 as itself", 1, 64, 16, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host = FakeHost();
    NesBench bench(sim::MakeNesDemo(c.board, c.prgKb, c.chrKb));
    bench.Untraced();
    testing::SetNesBoxes(host, c.asked);
    host.SetText(IDC_NES_FILENAME, "board.nes");
    std::filesystem::remove("board.nes");
    std::filesystem::remove("board.nes.partial");
    ASSERT_TRUE(testing::RunNesJob(host, kNesSaving, NesSaveJob(kVerifyOnce)));
    const std::string pane = host.Pane(IDC_NES_STATUS);
    const std::string finding = Format("Board check: the cartridge did not answer mapper %d's bank selection", c.asked);
    EXPECT_EQ(pane.find("\r\n" + finding) != std::string::npos, c.doubtful) << pane;
    EXPECT_EQ(pane.find("\r\nVerdict: doubtful: " + finding) != std::string::npos, c.doubtful) << pane;
    EXPECT_EQ(std::filesystem::exists("board.nes.partial"), c.doubtful);
    if (!c.doubtful) {
      EXPECT_TRUE(testing::ReadFileBytes("board.nes") == sim::INesBytes(sim::MakeNesDemo(c.board, c.prgKb, c.chrKb)));
    }
  }
}

TEST_F(NesSave, HeaderFlags) {
  struct Case {
    int mapper;
    const char* mirroring;
    bool battery, fourScreen, trainer;
    uint8_t flags;
  } cases[] = {
      {1, kNesVertical, true, false, false, 0x13},
      {4, kNesHorizontal, false, true, false, 0x48},
      {7, kNesHorizontal, false, false, false, 0x70},
      {2, kNesHorizontal, false, false, true, 0x24},
  };
  for (const Case& c : cases) {
    FakeHost h;
    h.SetText(IDC_NES_MIRRORING, c.mirroring);
    h.SetChecked(IDC_NES_BATTERY, c.battery);
    h.SetChecked(IDC_NES_FOUR_SCREEN, c.fourScreen);
    h.SetChecked(IDC_NES_TRAINER, c.trainer);
    uint8_t header[16];
    NesBuildHeader(h, NesCartridgeInfo{c.mapper, 8, 16, 16, 4, 0}, header);
    EXPECT_EQ(header[6], c.flags) << c.mapper;
    EXPECT_EQ(header[4], 8);
    EXPECT_EQ(header[5], 8);
  }
  FakeHost h;
  uint8_t header[16];
  NesBuildHeader(h, NesCartridgeInfo{0, 2, 16, 4, 8, 1}, header);
  EXPECT_EQ(header[5], 0);  // VRAM: no character ROM
}

// No program banks is no image: refused before a byte is written, trainer or not.
TEST_F(NesSave, ZeroProgramBanksAreRefused) {
  sim::NesImage image = sim::MakeNesDemo(0, 16, 8);
  NesBench bench(image);
  bench.Untraced();
  testing::SetNesBoxes(host, 0, kNesVideoRom);
  host.SetText(IDC_NES_PRG_BANKS, "0");
  host.SetText(IDC_NES_CHR_BANKS, "1");
  host.SetChecked(IDC_NES_TRAINER, true);
  host.SetText(IDC_NES_FILENAME, "T");
  EXPECT_FALSE(testing::RunNesJob(host, kNesSaving, NesSaveJob(kVerifyNone)));
  EXPECT_NE(host.Pane(IDC_NES_STATUS).find("0 program banks were given: an image holds at least one, so nothing was "
                                           "saved.\r\n"),
            std::string::npos)
      << host.Pane(IDC_NES_STATUS);
  EXPECT_FALSE(std::filesystem::exists("t.nes"));
  EXPECT_EQ(host.Pane(IDC_NES_STATUS).find("Reading PRG"), std::string::npos);
}

// A flaky contact that the old sum comparison let through (opposite flips cancel):
// byte by byte, every disagreeing byte is re-read and settled, so the file equals
// the cartridge, and the pane names each such byte and their count.
TEST_F(NesSave, FlakyBenchVerifySettlesEveryByteAndTheFileEqualsTheImage) {
  for (int level : {kVerifyOnce, kVerifyTwice}) {
    sim::NesImage image = sim::MakeNesDemo(0, 16, 8);
    NesBench bench(image);
    bench.Untraced();
    bench.Fixture().Card().SetFlaky(0.002, 7);
    FakeHost h;
    testing::SetOneBankNrom(h, "f.nes");
    ASSERT_TRUE(testing::RunNesJob(h, kNesSaving, NesSaveJob(VerifyLevel(level)))) << h.Pane(IDC_NES_STATUS);
    EXPECT_TRUE(testing::ReadFileBytes("f.nes") == sim::INesBytes(image)) << level;
    std::string status = h.Pane(IDC_NES_STATUS);
    size_t lines = 0;
    for (size_t at = status.find(", kept "); at != std::string::npos; at = status.find(", kept ", at + 1)) ++lines;
    EXPECT_GT(lines, 0u);
    EXPECT_NE(status.find(Format("%zu byte%s needed re-reads", lines, lines == 1 ? "" : "s")), std::string::npos)
        << status;
    EXPECT_EQ(status.find("Error"), std::string::npos);
  }
}

// Data lines that float: every read is a fresh pseudo-random byte. The first bank
// never settles, the operation ends with the address, and nothing unverified
// reaches the file.
class Noise final : public sim::Extension {
 public:
  std::string Describe() const override { return "noise"; }
  sim::Drive DriveLines(int reg, const sim::CardLines&) override {
    if (reg != PPI_A_PORT_C && reg != PPI_B_PORT_B) return {};
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return {uint8_t(state_ >> 56), 0xFF};
  }

 private:
  uint64_t state_ = 1;
};

TEST_F(NesSave, ByteThatNeverSettlesEndsTheSaveBeforeItsBankIsWritten) {
  for (int level : {kVerifyOnce, kVerifyTwice}) {
    NesBench bench(std::make_shared<Noise>());
    FakeHost h;
    testing::SetOneBankNrom(h, "n.nes");
    EXPECT_FALSE(testing::RunNesJob(h, kNesSaving, NesSaveJob(VerifyLevel(level))));
    std::string status = h.Pane(IDC_NES_STATUS);
    auto error = status.find("\r\n\r\nError reading address 0x00");
    ASSERT_NE(error, std::string::npos) << status;
    // The contacts it saw (every bit of the byte that never settled), then the end.
    const std::string tail = status.substr(error + 34);
    EXPECT_EQ(tail.rfind("\r\n\r\nContacts:\r\n", 0), 0u) << tail;
    EXPECT_NE(tail.find("  CPU D7 (pin 42 of the 72-pin edge): differed in 1 of 1 re-read byte\r\n"), std::string::npos);
    EXPECT_TRUE(tail.ends_with("\r\n\r\nWhat was read so far is kept in \"n.nes.partial\".\r\n"
                               "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"))
        << tail;
    EXPECT_EQ(status.find("Reading CHR"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("n.nes"));
    EXPECT_EQ(testing::ReadFileBytes("n.nes.partial").size(), 16u);  // the header only
  }
}

// A contact that misreads now and then: the probe settles what it samples, so a
// misread neither ends the count early nor lets it run past the wrap.
TEST_F(NesSave, FlakyProbingStillFindsTheTrueLayout) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    NesBench bench(sim::MakeNesDemo(1, 64, 16));
    bench.Untraced();
    bench.Fixture().Card().SetFlaky(0.01, seed);
    FakeHost h;
    testing::SetNesBoxes(h, 1);
    ASSERT_TRUE(testing::RunNesJob(h, kNesAnalyzing, NesAnalyzeJob(kVerifyOnce))) << h.Pane(IDC_NES_STATUS);
    EXPECT_EQ(h.Pane(IDC_NES_STATISTICS),
              "iNES Memory Mapper: 1\r\nNumber Of Program Banks: 4\r\nSize Of Program Banks: 16\r\n"
              "Number Of Character Banks: 4\r\nSize Of Character Banks: 4\r\nType Of Character Banks: VROM\r\n")
        << seed << h.Pane(IDC_NES_STATUS);
  }
}

TEST_F(NesSave, VerifyNoneReadsOnceAndSaysSo) {
  sim::NesImage image = sim::MakeNesDemo(0, 16, 8);
  NesBench bench(image);
  testing::SetOneBankNrom(host, "once.nes");
  bench.Trace().Clear();
  ASSERT_TRUE(testing::RunNesJob(host, kNesSaving, NesSaveJob(kVerifyNone)));
  EXPECT_TRUE(testing::ReadFileBytes("once.nes") == sim::INesBytes(image));
  EXPECT_TRUE(EndsWith(host.Pane(IDC_NES_STATUS),
                       std::string(kNotVerifiedLine) + testing::kNoFaultSeen + "\r\n" +
                           testing::CleanSummary("Summary: NES, mapper 0, NROM; no title in the header",
                                                 testing::ReadFileBytes("once.nes"), DumpKind::Rom, "once.nes", 16) +
                           "\r\n-------- Saving finished at 12:00:00 --------\r\n"))
      << host.Pane(IDC_NES_STATUS);
  size_t reads = 0;
  for (const sim::BusAccess& a : bench.Trace().Accesses()) reads += a.write ? 0 : 1;
  // Every byte once, and the checks around them: a cartridge that answers, its
  // character memory's enable, bank 0 still there at the end.
  EXPECT_EQ(reads, kNesPresenceReads + kNesPictureEnableReads + 16384u + 8192u + kNesEndCheckReads);
}

// Boards whose banks the selection table cannot present are refused, not saved
// as an image that differs from the cartridge; and a probe that finds no program
// banks saves nothing.
TEST_F(NesSave, LayoutsTheBankSelectionCannotServeAreRefused) {
  struct Case {
    int mapper;
    const char *prgBanks, *prgKb, *chrBanks, *chrKb;
    const char* line;
  } cases[] = {
      {1, "4", "32", "4", " 4", "Mapper 1 cannot select PRG banks of 32 kB"},
      {7, "2", "16", "0", " 8", "Mapper 7 cannot select PRG banks of 16 kB"},
      {1, "4", "16", "2", " 8", "Mapper 1 cannot select CHR banks of 8 kB"},
      {4, "4", "16", "4", " 4", "Mapper 4 cannot select CHR banks of 4 kB"},
      {0, "2", "16", "1", " 8", "Mapper 0 does not switch PRG banks, so 2 of them cannot be read"},
      {2, "4", "16", "3", " 8", "Mapper 2 does not switch CHR banks, so 3 of them cannot be read"},
  };
  for (const Case& c : cases) {
    NesBench bench(sim::MakeNesDemo(c.mapper, 64, 32));
    bench.Untraced();
    FakeHost h;
    testing::SetNesBoxes(h, c.mapper, kNesVideoRom);
    h.SetText(IDC_NES_PRG_BANKS, c.prgBanks);
    h.SetText(IDC_NES_PRG_BANK_SIZE, c.prgKb);
    h.SetText(IDC_NES_CHR_BANKS, c.chrBanks);
    h.SetText(IDC_NES_CHR_BANK_SIZE, c.chrKb);
    h.SetText(IDC_NES_FILENAME, "bad.nes");
    EXPECT_FALSE(testing::RunNesJob(h, kNesSaving, NesSaveJob(kVerifyOnce))) << c.line;
    EXPECT_NE(h.Pane(IDC_NES_STATUS).find(c.line), std::string::npos) << h.Pane(IDC_NES_STATUS);
    EXPECT_TRUE(testing::ReadFileBytes("bad.nes").empty()) << c.line;
  }
}

// An empty slot reads the pull-ups whether the program chip is selected or not: no
// cartridge answers, and nothing is saved.
TEST_F(NesSave, EmptySlotSavesNothing) {
  for (int mapper : {0, 1, 2, 4}) {
    NesBench bench(std::make_shared<sim::NesExtension>());
    FakeHost h;
    testing::SetNesBoxes(h, mapper, kNesVideoRom);
    h.SetText(IDC_NES_FILENAME, "none.nes");
    bench.Untraced();
    EXPECT_FALSE(testing::RunNesJob(h, kNesSaving, NesSaveJob(kVerifyOnce))) << mapper;
    EXPECT_NE(h.Pane(IDC_NES_STATUS).find(
                  "No cartridge answers on the NES extension (empty slot, or dirty contacts?)\r\n"),
              std::string::npos)
        << h.Pane(IDC_NES_STATUS);
    EXPECT_EQ(h.Pane(IDC_NES_STATUS).find("Reading PRG"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("none.nes"));
    EXPECT_NE(h.Pane(IDC_NES_STATUS).find("terminated"), std::string::npos);
  }
}

TEST_F(NesSave, UnwritablePathShowsTheCompletedNameAndTouchesNothing) {
  NesBench bench;
  testing::SetNesBoxes(host, 0);
  host.SetText(IDC_NES_FILENAME, "missing/Dir/CART");
  EXPECT_FALSE(testing::RunNesJob(host, kNesSaving, NesSaveJob(kVerifyNone)));
  std::string completed = "missing/Dir/cart.nes";  // folders stay as typed
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text, std::string("\"") + completed +
                                      "\" could not be created: No such file or directory.\n\nPlease correct the "
                                      "problem and try again.");
  EXPECT_EQ(host.Boxes()[0].caption, "Ostrel NES File Error!");
  EXPECT_EQ(host.Boxes()[0].kind, BoxKind::Error);
  EXPECT_EQ(bench.Trace().Size(), 0u);
  EXPECT_EQ(host.Pane(IDC_NES_STATUS),
            "-------- Saving started at 12:00:00 --------\r\n\r\n"
            "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n");
}

TEST_F(NesSave, FullDiskStopsWithTheWriteFailureBox) {
  NesBench bench(sim::MakeNesDemo(0, 32, 8));
  bench.Untraced();
  testing::SetNesBoxes(host, 0);
  std::string link = "full.nes";
  host.SetText(IDC_NES_FILENAME, link);
  const std::vector<uint8_t> old(64, 0x99);  // an earlier dump: it must survive the failure
  ASSERT_TRUE(testing::WriteFileBytes(link, old));
  OperationHarness harness(host, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
  {
    testing::FullDisk full;
    EXPECT_FALSE(harness.Run(kNesSaving, NesSaveJob(kVerifyNone)));
  }
  EXPECT_EQ(testing::ReadFileBytes(link), old);
  ASSERT_EQ(host.Boxes().size(), 2u);
  EXPECT_EQ(host.Boxes()[0].kind, BoxKind::Replace);  // answered Yes
  EXPECT_EQ(host.Boxes()[1].text,
            std::string("\"") + link + "\" could not be written: File too large.\n\nPlease correct the problem and try again.");
  std::string status = host.Pane(IDC_NES_STATUS);
  EXPECT_TRUE(EndsWith(status, "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
  EXPECT_EQ(status.find("finished"), std::string::npos);
  EXPECT_FALSE(harness.File().IsOpen());
}

TEST_F(NesSave, AFullDiskIsAWriteFailure) {
  NesBench bench;
  testing::SetNesBoxes(host, 0, kNesVideoRam);
  host.SetText(IDC_NES_PRG_BANKS, "1");
  host.SetText(IDC_NES_PRG_BANK_SIZE, "16");
  host.SetText(IDC_NES_CHR_BANKS, "0");
  host.SetText(IDC_NES_CHR_BANK_SIZE, " 8");
  host.SetText(IDC_NES_FILENAME, "tiny.nes");
  {
    testing::FullDisk full;
    EXPECT_FALSE(testing::RunNesJob(host, kNesSaving, NesSaveJob(kVerifyNone)));
  }
  EXPECT_EQ(host.Boxes().size(), 1u);
  EXPECT_NE(host.Pane(IDC_NES_STATUS).find("Saving terminated"), std::string::npos);
}

TEST_F(NesSave, StopMidSaveLeavesAClosedPartialFile) {
  NesBench bench(sim::MakeNesDemo(1, 64, 16));
  bench.Untraced();
  testing::SetNesBoxes(host, 1);
  host.SetText(IDC_NES_FILENAME, "stop.nes");
  const std::vector<uint8_t> old(100, 0xEE);  // an earlier dump under the same name
  ASSERT_TRUE(testing::WriteFileBytes("stop.nes", old));
  OperationHarness harness(host, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
  bool pressed = false;
  host.onAppend = [&](int pane, std::string_view text) {
    if (!pressed && pane == IDC_NES_STATUS && text == "Reading PRG bank 002 ") {
      pressed = true;
      harness.PressStop(kNesSaving);
    }
  };
  ASSERT_TRUE(harness.Press(kNesSaving, NesSaveJob(kVerifyNone)));
  harness.WaitForEnd();
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(harness.File().IsOpen());
  EXPECT_EQ(testing::ReadFileBytes("stop.nes"), old);
  EXPECT_EQ(testing::ReadFileBytes("stop.nes.partial").size(), 16u + 2 * 16384);
  std::string status = host.Pane(IDC_NES_STATUS);
  EXPECT_TRUE(EndsWith(status, "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
}

TEST_F(NesSave, AnalysisWithEveryBoxKnownTestsNoBank) {
  for (int mapper : {0, 1}) {
    NesBench bench(sim::MakeNesDemo(mapper));
    FakeHost h;
    testing::SetNesBoxes(h, mapper, kNesVideoRom);
    h.SetText(IDC_NES_PRG_BANKS, "8");
    h.SetText(IDC_NES_PRG_BANK_SIZE, "16");
    h.SetText(IDC_NES_CHR_BANK_SIZE, " 4");
    h.SetText(IDC_NES_VIDEO_MEMORY, kNesVideoRam);
    h.SetText(IDC_NES_CHR_BANKS, "16");
    ASSERT_TRUE(testing::RunNesJob(h, kNesAnalyzing, NesAnalyzeJob(kVerifyTwice)));
    // The set-up, the MMC1's set-up, the presence checks at the start and the end and
    // the character memory's enable; no bank selected, no window summed.
    const auto trace = bench.Trace().Accesses();
    EXPECT_EQ(testing::ProgramWrites(trace).size(), mapper == 1 ? 9u : 0u);
    size_t reads = 0;
    for (const sim::BusAccess& a : trace) reads += a.write ? 0 : 1;
    EXPECT_EQ(reads, 2 * kNesPresenceReads + kNesPictureEnableReads);
    EXPECT_EQ(h.Pane(IDC_NES_STATISTICS),
              Format("iNES Memory Mapper: %d\r\nNumber Of Program Banks: 8\r\nSize Of Program Banks: 16\r\n"
                     "Number Of Character Banks: 16\r\nSize Of Character Banks: 4\r\n"
                     "Type Of Character Banks: VRAM\r\n",
                     mapper));
  }
}

TEST_F(NesSave, NegativeBankCountIsProbed) {
  NesBench bench(sim::MakeNesDemo(4, 64, 32));
  bench.Untraced();
  testing::SetNesBoxes(host, 4, kNesVideoRom);
  host.SetText(IDC_NES_PRG_BANKS, "-5");
  ASSERT_TRUE(testing::RunNesJob(host, kNesAnalyzing, NesAnalyzeJob(kVerifyNone)));
  EXPECT_NE(host.Pane(IDC_NES_STATISTICS).find("Number Of Program Banks: 4\r\n"), std::string::npos);
  EXPECT_NE(host.Pane(IDC_NES_STATISTICS).find("Number Of Character Banks: 4\r\n"), std::string::npos);
}

}  // namespace
}  // namespace ostrel
