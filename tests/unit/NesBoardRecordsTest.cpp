// The board records against the bench's boards: every record pairs with a bench
// board and every bench board with a record; the variants the records know (the
// Bandai chips' register ranges, AxROM's bus conflicts, SUROM's and SXROM's fifth
// program bank bit, the NES 2.0 wirings) dump byte for byte with the sizes given and
// probed at every verify level; a record without what makes its board work, and a
// neighbouring board's bank writes, give a wrong or doubtful dump; the battery RAMs the
// records reach round-trip through the bench's save file, and the chip without a
// battery is never written.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "text/Format.h"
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

  struct Result {
    bool finished = false, doubtful = false;
    std::vector<uint8_t> banks;  // the file after its 16-byte header
    std::string status, statistics;
  };
  // A save of `image` from the NES dialog's boxes: the sizes given or left at "??",
  // the board given by its submapper or left to the probe.
  Result Save(const sim::NesImage& image, int verify, bool sizesGiven, bool boardGiven) {
    testing::NesBench bench(image);
    bench.Untraced();
    FakeHost host;
    testing::SetNesBoxes(host, image.mapper, kNesVideoUnknown);
    host.SetText(IDC_NES_SUBMAPPER, boardGiven ? Format("%u", image.submapper) : kNesUnknown);
    const NesBoardRecord* r = NesFindBoard(image.mapper, image.submapper);
    if (sizesGiven && r) {
      const int prgKb = std::min<int>(r->prgBankKb, int(image.prg.size() / 1024));
      testing::SetNesSizes(host, image, prgKb, r->chrBankKb);
    }
    host.SetText(IDC_NES_FILENAME, "variant.nes");
    std::filesystem::remove("variant.nes");
    std::filesystem::remove("variant.nes.partial");
    OperationHarness run(host, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
    Result out;
    out.finished = run.Run(kNesSaving, NesSaveJob(VerifyLevel(verify)));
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
  testing::WorkingTempDir dir_;
};

TEST_F(NesBoardVariants, EveryVariantDumpsByteForByteGivenAndProbed) {
  struct Case {
    const char* what;
    int mapper;
    unsigned sub;
    int prgKb[2], chrKb[2];  // smallest, largest
    bool largestUnverified = false;  // the largest size at Verify "None" only
    bool boardGivenOnly = false;     // no probe tells the wiring (the same banks in another order)
  } cases[] = {
      {"Bandai FCG-1/FCG-2", 16, 4, {128, 256}, {128, 256}},
      {"Bandai LZ93D50", 16, 5, {128, 256}, {128, 256}},
      {"LZ93D50 with SRAM", 153, 0, {512, 512}, {0, 0}},
      {"LZ93D50 with 24C01", 159, 0, {128, 256}, {128, 256}},
      {"AOROM", 7, 0, {64, 256}, {0, 0}},
      {"ANROM", 7, 1, {64, 128}, {0, 0}},
      {"AMROM", 7, 2, {64, 256}, {0, 0}},
      {"SUROM", 1, 1, {512, 512}, {0, 0}},
      {"SOROM", 1, 2, {128, 256}, {0, 0}},
      {"SXROM", 1, 4, {128, 512}, {0, 0}},
      {"MMC6", 4, 1, {64, 256}, {64, 128}},
      {"NINA-001", 34, 1, {32, 64}, {16, 64}},
      {"BNROM", 34, 2, {64, 512}, {0, 0}},
      {"Action 53", 28, 0, {64, 1024}, {0, 0}, true},
      {"UNROM 512", 30, 0, {64, 512}, {0, 0}, true},
      {"UNROM 512 flashable", 30, 1, {64, 512}, {0, 0}, true},
      {"UNROM 512 with bus conflicts", 30, 2, {64, 512}, {0, 0}, true},
      {"UNROM 512 H/V", 30, 3, {64, 512}, {0, 0}, true},
      {"MMC3 multicart ZZ", 37, 0, {128, 256}, {128, 256}, true},
      {"MMC3 multicart QJ", 47, 0, {128, 256}, {128, 256}, true},
      {"Taito TC0690", 48, 0, {64, 512}, {32, 256}, true},
      {"Tengen RAMBO-1", 64, 0, {64, 256}, {32, 256}, true},
      {"Irem H3001", 65, 0, {128, 512}, {128, 256}},
      {"Sunsoft-3", 67, 0, {128, 256}, {128, 128}},
      {"Sunsoft-4", 68, 0, {128, 256}, {128, 256}},
      {"Bandai 74161/7432", 70, 0, {64, 256}, {32, 128}, true},
      {"Jaleco JF-17", 72, 0, {64, 128}, {32, 128}, true},
      {"VRC3", 73, 0, {64, 128}, {0, 0}},
      {"VRC1", 75, 0, {64, 128}, {64, 128}},
      {"Namco 3446", 76, 0, {64, 128}, {32, 128}, true},
      {"Irem 74161/32", 77, 0, {64, 512}, {8, 32}, true},
      {"Cosmo Carrier", 78, 1, {64, 128}, {32, 128}, true},
      {"Holy Diver", 78, 3, {64, 128}, {32, 128}, true},
      {"NINA-03/NINA-06", 79, 0, {32, 64}, {16, 64}, true},
      {"Taito X1-005", 80, 0, {128, 256}, {128, 256}},
      {"Taito X1-017", 82, 0, {128, 512}, {128, 256}},
      {"VRC7b", 85, 1, {128, 512}, {128, 256}},
      {"VRC7a", 85, 2, {128, 512}, {0, 0}},
      {"Jaleco JF-13", 86, 0, {64, 128}, {32, 64}, true},
      {"Jaleco/Konami 87", 87, 0, {16, 32}, {16, 32}, true},
      {"Namco 3433", 88, 0, {64, 128}, {32, 128}, true},
      {"Sunsoft-2 on Sunsoft-3", 89, 0, {64, 128}, {32, 128}, true},
      {"Jaleco JF-19", 92, 0, {64, 256}, {32, 128}, true},
      {"Sunsoft-2 on Sunsoft-3R", 93, 0, {64, 128}, {0, 0}, true},
      {"UN1ROM", 94, 0, {64, 128}, {0, 0}, true},
      {"Namco 3425", 95, 0, {64, 128}, {16, 32}, true},
      {"Irem TAM-S1", 97, 0, {64, 256}, {8, 8}, true},
      {"GTROM", 111, 0, {64, 512}, {0, 0}, true},
      {"NINA-03/NINA-06 multicart", 113, 0, {64, 256}, {32, 128}, true},
      {"TxSROM", 118, 0, {64, 512}, {32, 128}, true},
      {"TQROM", 119, 0, {64, 128}, {32, 64}, true},
      {"Jaleco JF-11/JF-14", 140, 0, {64, 128}, {32, 128}, true},
      {"Bandai one-screen", 152, 0, {64, 128}, {32, 128}, true},
      {"Namco 3453", 154, 0, {64, 128}, {32, 128}, true},
      {"MMC1A", 155, 0, {64, 256}, {16, 128}, true},
      {"UNROM, first bank fixed", 180, 0, {64, 128}, {0, 0}, true},
      {"Sunsoft-1", 184, 0, {32, 32}, {16, 32}, true},
      {"CNROM key 0", 185, 4, {16, 32}, {8, 8}, true},
      {"CNROM key 1", 185, 5, {16, 32}, {8, 8}, true},
      {"CNROM key 2", 185, 6, {16, 32}, {8, 8}, true},
      {"CNROM key 3", 185, 7, {16, 32}, {8, 8}, true},
      {"Taito X1-005, mapper 207", 207, 0, {128, 256}, {128, 128}},
      {"Namco 175", 210, 1, {64, 512}, {32, 256}, true},
      {"Namco 340", 210, 2, {64, 512}, {32, 256}, true},
      {"Quattro", 232, 0, {64, 256}, {0, 0}, true},
      {"Aladdin Deck Enhancer", 232, 1, {64, 256}, {0, 0}, true, true},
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
        if (size == 1 && c.largestUnverified && run.verify != kVerifyNone) continue;
        SCOPED_TRACE(Format("%s %d+%d kB, verify %d, sizes %s, board %s", c.what, c.prgKb[size], c.chrKb[size],
                            run.verify, run.sizes ? "given" : "probed",
                            run.board || c.boardGivenOnly ? "given" : "probed"));
        const Result r = Save(image, run.verify, run.sizes, run.board || c.boardGivenOnly);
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
    bool probed = false;  // the sizes left to the probe: a doubtful count fails it too
  };
  std::vector<Case> cases;
  {
    NesBoardRecord r = *NesFindBoard(16, 4);
    r.prg = {{{NesStepKind::Plain, 0x8008, 0, 1, 0}}};  // the LZ93D50's range, not the FCG's
    cases.push_back({"FCG-1/FCG-2 without its writes at 0x6000", Nes2(16, 4, 256, 256), r});
  }
  {
    NesBoardRecord r = *NesFindBoard(159, 0);
    r.prg = NesFindBoard(16, 4)->prg;  // the FCG-1/FCG-2's writes at 0x6008
    cases.push_back({"LZ93D50 with 24C01 taken for an FCG-1/FCG-2", Nes2(159, 0, 256, 256), r});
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
  {
    NesBoardRecord r = *NesFindBoard(80);
    r.chrMaxKb = NesFindBoard(207)->chrMaxKb;  // mapper 207's reach: bit 7 the mirroring
    cases.push_back({"X1-005 with mapper 207's reach", Nes2(80, 0, 128, 256), r});
  }
  {
    // TQROM's bank bit 6 picks the character RAM: the MMC3's values, unmasked, reach
    // it where the count looks past the ROM's 64 kB.
    NesBoardRecord r = *NesFindBoard(119);
    r.chr = NesFindBoard(4)->chr;
    cases.push_back({"TQROM without bank bit 6 kept clear", Nes2(119, 0, 128, 64), r, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record as it is: a clean copy.
    const Result right = Save(c.image, kVerifyOnce, !c.probed, !c.probed);
    ASSERT_TRUE(right.finished && !right.doubtful && right.banks == BanksOf(c.image)) << right.status;
    NesBoardStandIn standIn(c.broken);
    const Result wrong = Save(c.image, kVerifyOnce, !c.probed, !c.probed);
    EXPECT_TRUE(!wrong.finished || (c.probed && wrong.doubtful) || wrong.banks != BanksOf(c.image)) << wrong.status;
  }
}

// A neighbouring board's bank writes in a board's place (its plans and the address
// lines its registers take): the dump is not the cartridge (the register sits
// elsewhere, its bits mean other things, the window moved, the key is another, the
// character lines are wired another way, an outer bank register is missed or given
// another board's values, or the register lines differ).
TEST_F(NesBoardVariants, ANeighboursBankWritesFailOnABoard) {
  struct Case {
    const char* what;
    int mapper;
    unsigned sub;
    int prgKb, chrKb;
    int neighbour;
    unsigned neighbourSub;
  } cases[] = {
      {"CNROM with mapper 87's register", 3, 0, 32, 32, 87, 0},
      {"mapper 28 with GTROM's register", 28, 0, 128, 0, 111, 0},
      {"UNROM 512 with UN1ROM's bits", 30, 0, 128, 0, 94, 0},
      {"mapper 37 with the plain MMC3's registers", 37, 0, 256, 256, 4, 0},
      {"mapper 47 with the plain MMC3's registers", 47, 0, 256, 256, 4, 0},
      {"mapper 47 with mapper 37's outer values", 47, 0, 256, 256, 37, 0},
      {"Sunsoft-4's registers on a Sunsoft-3 (A11 low: the acknowledge)", 67, 0, 128, 128, 68, 0},
      {"VRC1's program registers on a Sunsoft-4 (its character banks)", 68, 0, 128, 128, 75, 0},
      {"Bandai 74161 with UxROM's latch", 70, 0, 128, 64, 2, 0},
      {"JF-17 with the Bandai latch", 72, 0, 128, 64, 70, 0},
      {"UxROM's latch on a VRC3 (its interrupt control)", 73, 0, 128, 0, 2, 0},
      {"G-101's character registers on a VRC1", 75, 0, 128, 128, 32, 0},
      {"Namco 3446 with Namco 118's registers", 76, 0, 128, 128, 206, 0},
      {"Irem 74161/32 with GxROM's bits", 77, 0, 128, 32, 66, 0},
      {"mapper 78 with the Bandai latch", 78, 1, 128, 64, 70, 0},
      {"NINA-03 with JF-11's register", 79, 0, 64, 64, 140, 0},
      {"X1-017's program values on an X1-005", 80, 0, 128, 128, 82, 0},
      {"X1-005's program values on an X1-017", 82, 0, 128, 128, 80, 0},
      {"VRC7a's line A4 on a VRC7b", 85, 1, 128, 128, 85, 2},
      {"VRC4's registers on a VRC7", 85, 1, 128, 128, 21, 1},
      {"VRC7b's line A3 on a VRC7a", 85, 2, 128, 128, 85, 1},
      {"JF-13 with JF-11's bits", 86, 0, 128, 64, 140, 0},
      {"mapper 87 with CNROM's latch", 87, 0, 32, 32, 3, 0},
      {"Namco 3433 with Namco 118's registers", 88, 0, 128, 128, 206, 0},
      {"Sunsoft-3 with the Bandai one-screen bits", 89, 0, 128, 128, 152, 0},
      {"JF-19 with JF-17's window", 92, 0, 128, 64, 72, 0},
      {"UN1ROM with UxROM's bits", 94, 0, 128, 0, 2, 0},
      {"TAM-S1 with UxROM's latch", 97, 0, 128, 8, 2, 0},
      {"GTROM with Action 53's registers", 111, 0, 128, 0, 28, 0},
      {"NINA-03 multicart with NINA-03's bits", 113, 0, 256, 128, 79, 0},
      {"JF-11 with JF-13's bits", 140, 0, 128, 128, 86, 0},
      {"Bandai one-screen with Sunsoft-3's bits", 152, 0, 128, 128, 89, 0},
      {"Namco 3453 with Namco 118's registers", 154, 0, 128, 128, 206, 0},
      {"mapper 180 with UxROM's window", 180, 0, 128, 0, 2, 0},
      {"Sunsoft-1 with mapper 87's bits", 184, 0, 32, 32, 87, 0},
      {"mapper 185 with another key", 185, 5, 32, 8, 185, 4},
      {"Aladdin Deck Enhancer with the Quattro's bits", 232, 1, 256, 0, 232, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const sim::NesImage image = Nes2(c.mapper, c.sub, c.prgKb, c.chrKb);
    const Result right = Save(image, kVerifyOnce, true, true);
    ASSERT_TRUE(right.finished && !right.doubtful && right.banks == BanksOf(image)) << right.status;
    NesBoardRecord neighbours = *NesFindBoard(c.mapper, c.sub);
    const NesBoardRecord* other = NesFindBoard(c.neighbour, c.neighbourSub);
    neighbours.prg = other->prg;
    neighbours.chr = other->chr;
    neighbours.wiring = other->wiring;
    NesBoardStandIn standIn(neighbours);
    const Result wrong = Save(image, kVerifyOnce, true, true);
    EXPECT_TRUE(!wrong.finished || wrong.banks != BanksOf(image)) << wrong.status;
  }
}

// The key of a mapper 185 board is found on the cartridge and named: the probe's
// line, the Statistics pane's, and nothing but the key's board after.
TEST_F(NesBoardVariants, ACnromKeyIsFoundAndNamed) {
  for (unsigned sub = 4; sub <= 7; ++sub) {
    SCOPED_TRACE(sub);
    const Result r = Save(Nes2(185, sub, 32, 8), kVerifyOnce, false, false);
    EXPECT_TRUE(r.finished && !r.doubtful) << r.status;
    EXPECT_NE(r.status.find(Format("Testing character ROM enable... latch value %u: submapper %u", sub - 4, sub)),
              std::string::npos)
        << r.status;
    EXPECT_NE(r.statistics.find(Format("Submapper (Wiring): %u", sub)), std::string::npos) << r.statistics;
    EXPECT_NE(r.statistics.find(Format("Character ROM Enabled By: %u", sub - 4)), std::string::npos) << r.statistics;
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
  testing::RunNesJob(host, kNesSaving, NesSaveJob(kVerifyOnce));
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
      {"mapper 159's X24C01", "nes:demo:159", 159, -1, 128, 0, 128},
      {"Namco 163 chip RAM", "nes:demo:19", 19, 1, 128, 0, 128},
      {"Namco 163 work RAM beside its chip RAM", "nes:demo:19,wram=8", 19, 0, 0x2000, 0, 0x2000 + 128},
      {"Namco 163 chip RAM beside its work RAM", "nes:demo:19,wram=8", 19, 1, 128, 0x2000, 0x2000 + 128},
      {"Sunsoft-4", "nes:demo:68,wram=8", 68, -1, 0x2000, 0, 0x2000},
      {"Taito X1-005's own 128 bytes", "nes:demo:80", 80, -1, 0x80, 0, 0x80},
      {"Taito X1-017's three regions", "nes:demo:82", 82, -1, 0x1400, 0, 0x1400},
      {"VRC7b, board given", "nes:demo:85,sub=1,wram=8", 85, 1, 0x2000, 0, 0x2000},
      {"VRC7a, board not known", "nes:demo:85,sub=2,chr=ram,wram=8", 85, -1, 0x2000, 0, 0x2000},
      {"TKSROM", "nes:demo:118,wram=8", 118, -1, 0x2000, 0, 0x2000},
      {"MMC1A, always on", "nes:demo:155", 155, -1, 0x2000, 0, 0x2000},
      {"Taito X1-005, mapper 207", "nes:demo:207", 207, -1, 0x80, 0, 0x80},
      {"Namco 175", "nes:demo:210,sub=1", 210, 1, 0x800, 0, 0x800},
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
