// The board records against the bench's boards: every record pairs with a bench
// board and every bench board with a record; the variants the records know (the
// Bandai chips' register ranges, AxROM's bus conflicts, SUROM's and SXROM's fifth
// program bank bit, the NES 2.0 wirings) dump byte for byte with the sizes given and
// probed at every verify level; a record without what makes its board work, and a
// neighbouring board's record, give a wrong or doubtful dump; the battery RAMs the
// records reach round-trip through the bench's save file, and the chip without a
// battery is never written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CartridgeRuns.h"
#include "FakeHost.h"
#include "NesTestSupport.h"
#include "core/Settings.h"
#include "nes/NesBoards.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "nes/NesSram.h"
#include "ops/Format.h"
#include "sim/NesExtension.h"
#include "sim/NesImage.h"
#include "sim/NesMapper.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;

TEST(NesBoardRecords, EveryRecordHasABenchBoardAndTheOtherWayRound) {
  std::set<std::pair<int, unsigned>> bench, records;
  for (const sim::NesBenchBoard& b : sim::NesBenchBoards()) bench.insert({b.mapper, b.submapper});
  for (const NesBoardRecord& r : NesBoardRecords()) {
    records.insert({r.mapper, r.submapper});
    if (r.anyBoard) {
      bool any = false;
      for (const auto& [mapper, sub] : bench) any = any || mapper == r.mapper;
      EXPECT_TRUE(any) << r.FullName();
      continue;
    }
    const unsigned sub = r.benchSubmapper >= 0 ? unsigned(r.benchSubmapper) : r.submapper;
    EXPECT_TRUE(bench.count({r.mapper, sub})) << r.FullName() << " has no bench board " << r.mapper << "/" << sub;
  }
  for (const auto& [mapper, sub] : bench)
    EXPECT_TRUE(records.count({mapper, sub})) << "bench board " << mapper << "/" << sub << " has no record";
  // Every record's mapper is in the list, and every dumpable listed mapper has one.
  for (const NesMapperItem& m : NesMapperCatalogue()) EXPECT_EQ(m.supported, NesFindBoard(m.number) != nullptr);
}

class NesBoardVariants : public ::testing::Test {
 protected:
  NesBoardVariants() : previous_(std::filesystem::current_path()) {
    testing::PinTime();
    std::filesystem::current_path(dir_.Dir());
  }
  ~NesBoardVariants() override { std::filesystem::current_path(previous_); }

  struct Result {
    bool finished = false, doubtful = false;
    std::vector<uint8_t> banks;  // the file after its 16-byte header
    std::string status, statistics;
  };
  // A save of `image` from the NES dialog's boxes: the sizes given or left at "??",
  // the board given by its submapper or left to the probe.
  // `as` names another board for the boxes than the cartridge is (mapper, submapper).
  Result Save(const sim::NesImage& image, int verify, bool sizesGiven, bool boardGiven,
              std::pair<int, unsigned> as = {-1, 0}) {
    testing::NesBench bench(image);
    bench.Untraced();
    FakeHost host;
    const auto [mapper, submapper] = as.first >= 0 ? as : std::pair<int, unsigned>(image.mapper, image.submapper);
    testing::SetNesBoxes(host, mapper, kNesVideoUnknown);
    host.SetText(IDC_NES_SUBMAPPER, boardGiven ? Format("%u", submapper) : kNesUnknown);
    const NesBoardRecord* r = NesFindBoard(mapper, submapper);
    if (sizesGiven && r) {
      const int prgKb = std::min<int>(r->prgBankKb, int(image.prg.size() / 1024));
      testing::SetNesSizes(host, image, prgKb, r->chrBankKb);
    }
    host.SetText(IDC_NES_FILENAME, "variant.nes");
    std::filesystem::remove("variant.nes");
    std::filesystem::remove("variant.nes.partial");
    OperationHarness run(host, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
    Result out;
    out.finished = run.Run(kNesSaving, NesSaveJob(verify));
    out.doubtful = testing::Doubtful(host);
    std::vector<uint8_t> file = testing::ReadFileBytes(out.doubtful ? "variant.nes.partial" : "variant.nes");
    if (file.size() >= 16) out.banks.assign(file.begin() + 16, file.end());
    out.status = host.Pane(IDC_NES_STATUS);
    out.statistics = host.Pane(IDC_NES_STATISTICS);
    return out;
  }
  static std::vector<uint8_t> BanksOf(const sim::NesImage& image) {
    std::vector<uint8_t> out = image.prg;
    out.insert(out.end(), image.chr.begin(), image.chr.end());
    return out;
  }
  static sim::NesImage Nes2(int mapper, unsigned sub, int prgKb, int chrKb) {
    sim::NesImage image = sim::MakeNesDemo(mapper, prgKb, chrKb, sub);
    image.nes2 = true;
    image.submapper = sub;
    return image;
  }

 private:
  testing::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(NesBoardVariants, EveryVariantDumpsByteForByteGivenAndProbed) {
  struct Case {
    const char* what;
    int mapper;
    unsigned sub;
    int prgKb[2], chrKb[2];  // smallest, largest
  } cases[] = {
      {"Bandai FCG-1/FCG-2", 16, 4, {128, 256}, {128, 256}},
      {"Bandai LZ93D50", 16, 5, {128, 256}, {128, 256}},
      {"LZ93D50 with SRAM", 153, 0, {512, 512}, {0, 0}},
      {"AOROM", 7, 0, {64, 256}, {0, 0}},
      {"ANROM", 7, 1, {64, 128}, {0, 0}},
      {"AMROM", 7, 2, {64, 256}, {0, 0}},
      {"SUROM", 1, 1, {512, 512}, {0, 0}},
      {"SOROM", 1, 2, {128, 256}, {0, 0}},
      {"SXROM", 1, 4, {128, 512}, {0, 0}},
      {"MMC6", 4, 1, {64, 256}, {64, 128}},
      {"NINA-001", 34, 1, {32, 64}, {16, 64}},
      {"BNROM", 34, 2, {64, 512}, {0, 0}},
      {"Irem H3001", 65, 0, {128, 512}, {128, 256}},
      {"Sunsoft-3", 67, 0, {128, 256}, {128, 128}},
      {"Sunsoft-4", 68, 0, {128, 256}, {128, 256}},
      {"VRC3", 73, 0, {64, 128}, {0, 0}},
      {"VRC1", 75, 0, {64, 128}, {64, 128}},
      {"Taito X1-005", 80, 0, {128, 256}, {128, 256}},
      {"Taito X1-017", 82, 0, {128, 512}, {128, 256}},
      {"VRC7b", 85, 1, {128, 512}, {128, 256}},
      {"VRC7a", 85, 2, {128, 512}, {0, 0}},
      {"Taito X1-005, mapper 207", 207, 0, {128, 256}, {128, 128}},
  };
  for (const Case& c : cases) {
    for (int size = 0; size < 2; ++size) {
      const sim::NesImage image = Nes2(c.mapper, c.sub, c.prgKb[size], c.chrKb[size]);
      struct Run {
        int verify;
        bool sizes, board;
      } runs[] = {{kVerifyNone, true, true},  {kVerifyOnce, true, true},  {kVerifyTwice, true, true},
                  {kVerifyNone, false, false}, {kVerifyOnce, false, false}, {kVerifyTwice, false, false}};
      for (const Run& run : runs) {
        SCOPED_TRACE(Format("%s %d+%d kB, verify %d, sizes %s, board %s", c.what, c.prgKb[size], c.chrKb[size],
                            run.verify, run.sizes ? "given" : "probed", run.board ? "given" : "probed"));
        const Result r = Save(image, run.verify, run.sizes, run.board);
        EXPECT_TRUE(r.finished) << r.status;
        EXPECT_FALSE(r.doubtful) << r.status;
        EXPECT_TRUE(r.banks == BanksOf(image)) << r.banks.size() << " bytes of " << BanksOf(image).size() << "\n"
                                               << r.statistics << r.status;
      }
    }
  }
}

// A record without what makes its board work: the dump is not the cartridge.
TEST_F(NesBoardVariants, ARecordWithoutWhatItsBoardNeedsFails) {
  struct Case {
    const char* what;
    sim::NesImage image;
    NesBoardRecord broken;
  };
  std::vector<Case> cases;
  {
    NesBoardRecord r = *NesFindBoard(16, 4);
    r.prg = {{{NesStepKind::Plain, 0x8008, 0, 1, 0}}};  // the LZ93D50's range, not the FCG's
    cases.push_back({"FCG-1/FCG-2 without its writes at 0x6000", Nes2(16, 4, 256, 256), r});
  }
  {
    NesBoardRecord r = *NesFindBoard(7, 2);
    r.prg = {{{NesStepKind::Plain, 0x8000, 1, 1, 0}}};  // the bank written anywhere
    // A game's bytes, not a bank table where each write lands.
    sim::NesImage amrom = Nes2(7, 2, 256, 0);
    amrom.prg = testing::RandomBytes(amrom.prg.size(), 7);
    testing::PutNesVectors(amrom.prg);
    cases.push_back({"AMROM without the bus-conflict search", amrom, r});
  }
  {
    NesBoardRecord r = *NesFindBoard(1, 1);
    r.prg = {{{NesStepKind::Serial, 0xFFFF, 0, 1, 0, 0, -1, 0, 0x0F}}};  // no fifth bank bit
    cases.push_back({"SUROM without character-register bit 4", Nes2(1, 1, 512, 0), r});
  }
  {
    NesBoardRecord r = *NesFindBoard(65);
    r.prg.steps.erase(r.prg.steps.begin());  // 0x9000 left as it came up
    cases.push_back({"H3001 without its program layout write", Nes2(65, 0, 256, 128), r});
  }
  {
    NesBoardRecord r = *NesFindBoard(75);
    r.chr.steps.erase(r.chr.steps.begin());  // no fifth bit in 0x9000
    cases.push_back({"VRC1 without the fifth character bit", Nes2(75, 0, 128, 128), r});
  }
  {
    NesBoardRecord r = *NesFindBoard(82);
    r.chr.steps.erase(r.chr.steps.begin());  // CHR A12 left inverted
    cases.push_back({"X1-017 without its character layout write", Nes2(82, 0, 128, 128), r});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record as it is: a clean copy.
    const Result right = Save(c.image, kVerifyOnce, true, true);
    ASSERT_TRUE(right.finished && !right.doubtful && right.banks == BanksOf(c.image)) << right.status;
    NesBoardStandIn standIn(c.broken);
    const Result wrong = Save(c.image, kVerifyOnce, true, true);
    EXPECT_TRUE(!wrong.finished || wrong.banks != BanksOf(c.image)) << wrong.status;
  }
}

// A neighbouring board's bank writes on a cartridge: the dump is not the cartridge
// (or the sizes are refused).
TEST_F(NesBoardVariants, ANeighboursBankWritesFailOnTheBoard) {
  struct Case {
    const char* what;
    sim::NesImage image;
    std::pair<int, unsigned> as;
  } cases[] = {
      {"Sunsoft-4's registers on a Sunsoft-3 (A11 low: the acknowledge)", Nes2(67, 0, 128, 128), {68, 0}},
      {"VRC1's program registers on a Sunsoft-4 (its character banks)", Nes2(68, 0, 128, 128), {75, 0}},
      {"UxROM's latch on a VRC3 (its interrupt control)", Nes2(73, 0, 128, 0), {2, 0}},
      {"G-101's character registers on a VRC1", Nes2(75, 0, 128, 128), {32, 0}},
      {"X1-017's program values on an X1-005", Nes2(80, 0, 128, 128), {82, 0}},
      {"X1-005's program values on an X1-017", Nes2(82, 0, 128, 128), {80, 0}},
      {"mapper 207's reach on a 256 kB X1-005", Nes2(80, 0, 128, 256), {207, 0}},
      {"VRC7a's line A4 on a VRC7b", Nes2(85, 1, 128, 128), {85, 2}},
      {"VRC7b's line A3 on a VRC7a", Nes2(85, 2, 128, 128), {85, 1}},
      {"VRC4's registers on a VRC7", Nes2(85, 1, 128, 128), {21, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result right = Save(c.image, kVerifyOnce, true, true);
    ASSERT_TRUE(right.finished && !right.doubtful && right.banks == BanksOf(c.image)) << right.status;
    const Result wrong = Save(c.image, kVerifyOnce, true, true, c.as);
    EXPECT_TRUE(!wrong.finished || wrong.banks != BanksOf(c.image)) << wrong.status;
  }
}

// A Bandai board sold as mapper 16 that is really the LZ93D50 with SRAM (mapper
// 153): the probe finds the chip at 0x8000 and never writes 0x6000, where the save
// lives.
TEST_F(NesBoardVariants, AnSramBandaiBoardDumpedAsMapper16KeepsItsSave) {
  sim::NesImage image = sim::MakeNesDemo(153, 512, 0);
  testing::NesBench bench(image);
  const std::vector<uint8_t> save = bench.Extension().PrgRam();
  FakeHost host;
  testing::SetNesBoxes(host, 16, kNesVideoUnknown);
  host.SetText(IDC_NES_SUBMAPPER, kNesUnknown);
  host.SetText(IDC_NES_FILENAME, "famicom-jump.nes");
  OperationHarness run(host, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
  run.Run(kNesSaving, NesSaveJob(kVerifyOnce));
  EXPECT_NE(host.Pane(IDC_NES_STATUS).find("Testing board wiring... submapper 5"), std::string::npos);
  for (const testing::BusWrite& w : testing::LowWrites(bench.Trace().Accesses()))
    EXPECT_FALSE(w.address >= 0x6000 && w.address < 0x8000) << std::hex << w.address;
  EXPECT_TRUE(bench.Extension().PrgRam() == save);
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

// The battery RAMs the records reach, saved and restored through the bench's save
// file with backups: what the program saves is what the file held; what it restores
// reaches the file at the re-plug.
TEST_F(NesBoardVariants, BatteryRamsRoundTripThroughTheSaveFile) {
  struct Case {
    const char* what;
    std::string preset;  // without save=
    int mapper;
    int submapper;       // -1: recognised on the cartridge
    size_t ramBytes;     // what the program saves
    size_t fileOffset;   // where that sits in the bench's save file
    size_t fileBytes;
  } cases[] = {
      {"SOROM, board given", "nes:demo:1,sub=2", 1, 2, 0x2000, 0, 0x2000},
      {"SOROM, recognised", "nes:demo:1,sub=2", 1, -1, 0x2000, 0, 0x2000},
      {"SXROM, board given", "nes:demo:1,sub=4", 1, 4, 0x8000, 0, 0x8000},
      {"SXROM, recognised", "nes:demo:1,sub=4", 1, -1, 0x8000, 0, 0x8000},
      {"MMC6, board given", "nes:demo:4,sub=1", 4, 1, 0x400, 0, 0x400},
      {"MMC6, recognised", "nes:demo:4,sub=1", 4, -1, 0x400, 0, 0x400},
      {"MMC5, two pages", "nes:demo:5,wram=16", 5, -1, 0x4000, 0, 0x4000},
      {"MMC5, 64 kB", "nes:demo:5,wram=64", 5, -1, 0x10000, 0, 0x10000},
      {"mapper 153", "nes:demo:153", 153, -1, 0x2000, 0, 0x2000},
      {"Namco 163 chip RAM", "nes:demo:19", 19, 1, 128, 0, 128},
      {"Namco 163 work RAM beside its chip RAM", "nes:demo:19,wram=8", 19, 0, 0x2000, 0, 0x2000 + 128},
      {"Namco 163 chip RAM beside its work RAM", "nes:demo:19,wram=8", 19, 1, 128, 0x2000, 0x2000 + 128},
      {"Sunsoft-4", "nes:demo:68,wram=8", 68, -1, 0x2000, 0, 0x2000},
      {"Taito X1-005's own 128 bytes", "nes:demo:80", 80, -1, 0x80, 0, 0x80},
      {"Taito X1-005, mapper 207", "nes:demo:207", 207, -1, 0x80, 0, 0x80},
      {"Taito X1-017's three regions", "nes:demo:82", 82, -1, 0x1400, 0, 0x1400},
      {"VRC7b, board given", "nes:demo:85,sub=1,wram=8", 85, 1, 0x2000, 0, 0x2000},
      {"VRC7a, board not known", "nes:demo:85,sub=2,chr=ram,wram=8", 85, -1, 0x2000, 0, 0x2000},
  };
  testing::ScratchDataHome data;
  TheSettings().Backups = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = std::filesystem::absolute("bench.sav").string();
    std::vector<uint8_t> held = testing::RandomBytes(c.fileBytes, uint32_t(c.fileBytes + c.ramBytes));
    ASSERT_TRUE(testing::WriteFileBytes(path, held));
    testing::BenchFixture fixture(c.preset + ",save=" + path);
    fixture.Card().SetTrace(nullptr);
    auto cart = std::dynamic_pointer_cast<sim::NesExtension>(fixture.Bench().Plugged());
    ASSERT_TRUE(cart);
    const std::vector<uint8_t> volatileBefore = cart->WorkRam();
    const std::vector<uint8_t> part(held.begin() + std::ptrdiff_t(c.fileOffset),
                                    held.begin() + std::ptrdiff_t(c.fileOffset + c.ramBytes));
    // The save holds what the file held.
    FakeHost save;
    save.SetText(IDC_ADV_FILENAME, "game.sav");
    {
      OperationHarness run(save, NesSramFamily());
      ASSERT_TRUE(run.Run(kNesSramSave, NesSramJob(kNesSramSave, c.mapper, c.submapper, IDC_ADV_FILENAME)))
          << save.Pane(IDC_NES_STATUS);
    }
    EXPECT_FALSE(testing::Doubtful(save)) << save.Pane(IDC_NES_STATUS);
    EXPECT_TRUE(testing::ReadFileBytes("game.sav") == part) << testing::ReadFileBytes("game.sav").size() << " bytes\n"
                                                            << save.Pane(IDC_NES_STATUS);
    // A restore of other bytes, with its backup, reaches the file at the re-plug.
    std::vector<uint8_t> other = testing::RandomBytes(c.ramBytes, 99);
    ASSERT_TRUE(testing::WriteFileBytes("other.sav", other));
    FakeHost restore;
    restore.SetText(IDC_ADV_FILENAME, "other.sav");
    {
      OperationHarness run(restore, NesSramFamily());
      ASSERT_TRUE(run.Run(kNesSramRestore, NesSramJob(kNesSramRestore, c.mapper, c.submapper, IDC_ADV_FILENAME)))
          << restore.Pane(IDC_NES_STATUS);
    }
    EXPECT_NE(restore.Pane(IDC_NES_STATUS).find(" backed up to \""), std::string::npos) << restore.Pane(IDC_NES_STATUS);
    // The chip without a battery (SOROM's first) was never written.
    EXPECT_EQ(cart->WorkRamWrites(), 0u);
    EXPECT_TRUE(cart->WorkRam() == volatileBefore);
    EXPECT_EQ(cart->StrayWrites(), 0u);
    std::string error;
    ASSERT_TRUE(fixture.Bench().Apply("nes:none", error)) << error;
    std::vector<uint8_t> expected = held;
    std::copy(other.begin(), other.end(), expected.begin() + std::ptrdiff_t(c.fileOffset));
    EXPECT_TRUE(testing::ReadFileBytes(path) == expected);
  }
}

}  // namespace
}  // namespace ostrel
