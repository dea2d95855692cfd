// Bank selection per mapper, the mapper 1 set-up and the probes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "NesTestSupport.h"
#include "card/Registers.h"
#include "nes/NesCartridge.h"
#include "nes/NesContacts.h"
#include "text/Format.h"
#include "checks/Verdict.h"

namespace ostrel {
namespace {

using sim::W;
using testing::BusWrite;
using testing::FakeHost;
using testing::NesBench;
using testing::ProgramWrites;

NesCartridgeInfo Mapper(int number) {
  NesCartridgeInfo info;
  info.mapper = number;
  return info;
}

// A UxROM board whose fixed bank holds the byte 4 first at 0xC123.
sim::NesImage UxromWithFourAt0xC123() {
  sim::NesImage image = sim::MakeNesDemo(2, 128, 0);
  uint32_t fixed = uint32_t(image.prg.size()) - 0x4000;
  for (uint32_t i = 0; i < 0x4000; ++i)
    if (image.prg[fixed + i] == 4) image.prg[fixed + i] = 5;
  image.prg[fixed + 0x123] = 4;
  return image;
}

TEST(NesMappers, BusConflictSearchWritesWhereTheRomHoldsTheBankNumber) {
  sim::NesImage image = UxromWithFourAt0xC123();
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  bench.Trace().Clear();
  NesSelectBank(reader, Mapper(2), 4, NesMemory::Program);
  EXPECT_EQ(host.Pane(IDC_NES_STATUS), "00C123 <- 4\r\n");
  auto trace = bench.Trace().Accesses();
  EXPECT_EQ(ProgramWrites(trace), (std::vector<BusWrite>{{0xC123, 4}}));
  EXPECT_EQ(trace.front(), W(0x306, 0xFB));
  // 0x124 reads from 0xC000 up to the match, each after the low half of its address
  // (but the first: the set-up left 0x00 there) and the high half at 0xC0 and 0xC1;
  // three re-reads of the hit where it stands, then the write and the select.
  EXPECT_EQ(trace.size(), 1 + 0x124 + 0x123 + 2 + 3 + 13 + 1u);
  EXPECT_EQ(NesReadByte(reader, 0x10, NesMemory::Program), image.prg[4 * 0x4000 + 0x10]);
}

// The cartridge as it is, but one read of the program byte at `address` shows
// `shown` instead (a flipped data bit on a worn contact).
class MisreadOnce final : public sim::Extension {
 public:
  MisreadOnce(std::shared_ptr<sim::NesExtension> inner, uint32_t address, uint8_t shown)
      : inner_(std::move(inner)), address_(address), shown_(shown) {}
  std::string Describe() const override { return inner_->Describe(); }
  void LinesChanged(const sim::CardLines& before, const sim::CardLines& after) override {
    inner_->LinesChanged(before, after);
  }
  sim::Drive DriveLines(int reg, const sim::CardLines& lines) override {
    sim::Drive d = inner_->DriveLines(reg, lines);
    uint32_t address = 0x8000u | uint32_t(lines.Byte(PPI_A_PORT_B)) << 8 | lines.Byte(PPI_A_PORT_A);
    if (reg == PPI_A_PORT_C && d.mask && !done_ && address == address_) {
      done_ = true;
      d.value = shown_;
    }
    return d;
  }

 private:
  std::shared_ptr<sim::NesExtension> inner_;
  uint32_t address_;
  uint8_t shown_;
  bool done_ = false;
};

TEST(NesMappers, BusConflictSearchReadsAHitAgainBeforeWritingThere) {
  // 0xC010 holds 0 and reads 4 once: a write of 4 there would latch 4 AND 0, bank 0.
  sim::NesImage image = UxromWithFourAt0xC123();
  uint32_t fixed = uint32_t(image.prg.size()) - 0x4000;
  image.prg[fixed + 0x010] = 0;
  auto cartridge = std::make_shared<sim::NesExtension>(image);
  NesBench bench(std::make_shared<MisreadOnce>(cartridge, 0xC010, 4));
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  bench.Trace().Clear();
  NesSelectBank(reader, Mapper(2), 4, NesMemory::Program);
  EXPECT_EQ(host.Pane(IDC_NES_STATUS), "00C123 <- 4\r\n");
  EXPECT_EQ(ProgramWrites(bench.Trace().Accesses()), (std::vector<BusWrite>{{0xC123, 4}}));
  EXPECT_EQ(NesReadByte(reader, 0x10, NesMemory::Program), image.prg[4 * 0x4000 + 0x10]);
}

TEST(NesMappers, BusConflictSearchWithoutAMatchLeavesTheBank) {
  sim::NesImage image = UxromWithFourAt0xC123();
  const uint32_t fixed = uint32_t(image.prg.size()) - 0x4000;
  for (uint32_t i = 0; i < 0x4000; ++i)
    if (image.prg[fixed + i] == 200) image.prg[fixed + i] = 201;
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  NesSelectBank(reader, Mapper(2), 3, NesMemory::Program);
  bench.Trace().Clear();
  EXPECT_FALSE(NesSelectBank(reader, Mapper(2), 200, NesMemory::Program));  // no byte of the fixed bank is 200
  EXPECT_TRUE(ProgramWrites(bench.Trace().Accesses()).empty());
  EXPECT_EQ(NesReadByte(reader, 0x10, NesMemory::Program), image.prg[3 * 0x4000 + 0x10]);
  EXPECT_EQ(host.Pane(IDC_NES_STATUS), "00C003 <- 3\r\n");
}

// AxROM switches the whole window, and AMROM's latch sees the ROM's byte as well: the
// bank is written where the bank shown now holds its number.
TEST(NesMappers, AxromBanksGoThroughTheBusConflictSearch) {
  sim::NesImage image = sim::MakeNesDemo(7, 128, 0);
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  for (int bank : {2, 3, 0, 1}) {
    bench.Trace().Clear();
    ASSERT_TRUE(NesSelectBank(reader, Mapper(7), bank, NesMemory::Program));
    const std::vector<BusWrite> writes = ProgramWrites(bench.Trace().Accesses());
    ASSERT_EQ(writes.size(), 1u) << bank;
    EXPECT_EQ(writes[0].value, bank);
    EXPECT_GE(writes[0].address, 0x8000u);
    for (uint32_t a = 0; a < 0x100; a += 0x11)
      EXPECT_EQ(NesReadByte(reader, a, NesMemory::Program), image.prg[uint32_t(bank) * 0x8000 + a]) << bank;
  }
}

TEST(NesMappers, CnromCharacterBanksGoThroughTheBusConflictSearch) {
  sim::NesImage image = sim::MakeNesDemo(3, 32, 32);
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  NesSelectBank(reader, Mapper(3), 2, NesMemory::Character);
  EXPECT_EQ(host.Pane(IDC_NES_STATUS), "00C002 <- 2\r\n");
  EXPECT_EQ(NesReadByte(reader, 0x0100, NesMemory::Character), image.chr[2 * 0x2000 + 0x100]);

  // No byte equals the bank: a write anywhere would fight the ROM's own byte, so
  // none is made and the selection says so.
  std::fill(image.prg.begin(), image.prg.end(), 0xFF);
  NesBench plain(image);
  FakeHost host2;
  NesReader reader2{host2, kVerifyNone, 2};
  NesSetupPorts();
  plain.Trace().Clear();
  EXPECT_FALSE(NesSelectBank(reader2, Mapper(3), 1, NesMemory::Character));
  EXPECT_TRUE(ProgramWrites(plain.Trace().Accesses()).empty());
  EXPECT_EQ(NesReadByte(reader2, 0x0100, NesMemory::Character), image.chr[0x100]);
  EXPECT_EQ(host2.Pane(IDC_NES_STATUS), "");
}

TEST(NesMappers, Mmc1SetupOnlyForMapper1) {
  NesBench bench(sim::MakeNesDemo(1));
  NesInitMmc1(Mapper(1));
  EXPECT_EQ(ProgramWrites(bench.Trace().Accesses()), (std::vector<BusWrite>{{0x9FFF, 0x87},
                                                                            {0xBFFF, 0x00},
                                                                            {0xDFFF, 0x21},
                                                                            {0xFFFF, 0xC8},
                                                                            {0x9FFF, 0x1E},
                                                                            {0x9FFF, 0x0F},
                                                                            {0x9FFF, 0x07},
                                                                            {0x9FFF, 0x03},
                                                                            {0x9FFF, 0x01}}));
  EXPECT_EQ(bench.Trace().Size(), 9 * 13u);
  bench.Trace().Clear();
  for (int m : {0, 2, 3, 4, 7}) NesInitMmc1(Mapper(m));
  EXPECT_EQ(bench.Trace().Size(), 0u);
}

TEST(NesMappers, Mmc1SetupGivesSixteenKilobyteBanksAtTheBottomAndFourKilobyteCharacterBanks) {
  sim::NesImage image = sim::MakeNesDemo(1, 128, 32);
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  NesInitMmc1(Mapper(1));
  NesSelectBank(reader, Mapper(1), 5, NesMemory::Program);
  EXPECT_EQ(NesReadByte(reader, 0x0000, NesMemory::Program), image.prg[5 * 0x4000]);
  EXPECT_EQ(NesReadByte(reader, 0x4000, NesMemory::Program), image.prg[7 * 0x4000]);  // last, fixed
  NesSelectBank(reader, Mapper(1), 6, NesMemory::Character);
  EXPECT_EQ(NesReadByte(reader, 0x0FFF, NesMemory::Character), image.chr[6 * 0x1000 + 0xFFF]);
  EXPECT_EQ(NesReadByte(reader, 0x1000, NesMemory::Character), image.chr[6 * 0x1000]);
}

// MMC3 character memory of 8 kB banks, where bank `repeat` is a copy of bank `of`.
sim::NesImage Mmc3WithRepeat(int banks, int repeat, int of) {
  sim::NesImage image = sim::MakeNesDemo(4, 32, banks * 8);
  std::copy_n(image.chr.begin() + of * 0x2000, 0x2000, image.chr.begin() + repeat * 0x2000);
  return image;
}

// MMC3 character memory of 8 kB banks, where bank `repeat` holds the bytes of bank
// `of` shuffled: the same sum, other bytes.
sim::NesImage Mmc3WithSameSum(int banks, int repeat, int of) {
  sim::NesImage image = Mmc3WithRepeat(banks, repeat, of);
  std::reverse(image.chr.begin() + repeat * 0x2000, image.chr.begin() + (repeat + 1) * 0x2000);
  return image;
}

// Past the last bank the board wraps round to bank 0, and the last bank of each half
// agrees too. A bank that repeats another (bank 0 itself, the one before, a run of
// padding), or sums as bank 0 does, is a bank of its own.
TEST(NesMappers, CountingStopsWhereTheBanksWrapRound) {
  struct Case {
    const char* what;
    sim::NesImage image;
    int count;
  } cases[] = {
      {"plain", Mmc3WithRepeat(8, 0, 0), 8},
      {"bank 5 repeats bank 0", Mmc3WithRepeat(8, 5, 0), 8},
      {"bank 5 repeats bank 4", Mmc3WithRepeat(8, 5, 4), 8},
      {"bank 5 repeats bank 2", Mmc3WithRepeat(8, 5, 2), 8},
      {"bank 3 sums as bank 0", Mmc3WithSameSum(8, 3, 0), 8},
      {"sixteen banks", Mmc3WithRepeat(16, 0, 0), 16},
  };
  for (const Case& c : cases) {
    NesBench bench(c.image);
    bench.Untraced();
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesSetupPorts();
    EXPECT_EQ(NesCountBanks(reader, Mapper(4), NesMemory::Character), c.count) << c.what;
    const std::string pane = host.Pane(IDC_NES_STATUS);
    EXPECT_EQ(pane.rfind("Testing character bank 000...\r\n", 0), 0u) << pane;
    EXPECT_TRUE(pane.ends_with(Format("Testing character bank %03d...\r\nBank %03d reads as bank 000, and bank %03d as "
                                      "bank %03d: %d banks.\r\n\r\n",
                                      c.count, c.count, 2 * c.count - 1, c.count - 1, c.count)))
        << c.what << "\n"
        << pane;
  }
}

// A cartridge pulled during the count: no bank reads as bank 0 any more and nothing
// answers, so no bank is counted (the save then refuses to start).
TEST(NesMappers, CountingEndsWhereThePulledCartridgeStopsAnswering) {
  for (const char* pull : {"pull", "pullhold"}) {
    testing::BenchFixture bench(Format("nes:demo:4,prg=128,chr=128,%s=700", pull));
    bench.Card().SetTrace(nullptr);
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesSetupPorts();
    EXPECT_EQ(NesCountBanks(reader, Mapper(4), NesMemory::Character), 0) << pull;
    EXPECT_NE(host.Pane(IDC_NES_STATUS).find("nothing answers on the program bus: no bank is counted"),
              std::string::npos)
        << host.Pane(IDC_NES_STATUS);
  }
}

// A board that reaches no further than its record says and never wraps: the count
// is its reach, and the run is doubtful.
TEST(NesMappers, ABoardThatNeverWrapsCountsItsReachAndIsDoubtful) {
  struct Case {
    int chrKb;
    int banks;
    const char* finding;  // nullptr: the count is no finding
  };
  const Case cases[] = {
      // 256 kB is as far as the MMC3 reaches: bank 32 wraps round.
      {256, 32, nullptr},
      // Three banks of 8 kB (a board of two chips) are no power of two.
      {24, 3, "Bank count: 3 character banks is not a power of two"},
  };
  for (const Case& c : cases) {
    NesBench bench(sim::MakeNesDemo(4, 32, c.chrKb));
    bench.Untraced();
    FakeHost host;
    RunVerdict verdict(NesEdge());
    NesReader reader{host, kVerifyNone, 2};
    reader.verdict = &verdict;
    NesSetupPorts();
    EXPECT_EQ(NesCountBanks(reader, Mapper(4), NesMemory::Character), c.banks) << c.chrKb;
    EXPECT_EQ(verdict.Doubtful(), c.finding != nullptr) << c.chrKb;
    if (c.finding) {
      EXPECT_NE(host.Pane(IDC_NES_STATUS).find(c.finding), std::string::npos) << host.Pane(IDC_NES_STATUS);
    }
  }
}

TEST(NesMappers, CountingLinesSayWhatWasSeen) {
  // Bank 2 a copy of bank 0: a bank of its own, since bank 3 is not bank 1.
  NesBench bench(Mmc3WithRepeat(4, 2, 0));
  bench.Untraced();
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  EXPECT_EQ(NesCountBanks(reader, Mapper(4), NesMemory::Character), 4);
  EXPECT_EQ(host.Pane(IDC_NES_STATUS),
            "Testing character bank 000...\r\nTesting character bank 001...\r\nTesting character bank 002...\r\n"
            "Bank 002 reads as bank 000 where sampled, but bank 003 is not bank 001: a bank of its own.\r\n"
            "Testing character bank 003...\r\nTesting character bank 004...\r\n"
            "Bank 004 reads as bank 000, and bank 007 as bank 003: 4 banks.\r\n\r\n");
}

// A character bus on which every read shows a new byte value, and nothing on the
// program bus: no bank ever reads as bank 0.
class EverBankNew final : public sim::Extension {
 public:
  std::string Describe() const override { return "every read new"; }
  sim::Drive DriveLines(int reg, const sim::CardLines&) override {
    if (reg != PPI_B_PORT_B) return {};
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return {uint8_t(state_ >> 56), 0xFF};
  }

 private:
  uint64_t state_ = 1;
};

TEST(NesMappers, ABusThatNeverRepeatsCountsZero) {
  NesBench bench(std::make_shared<EverBankNew>());
  bench.Untraced();
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  EXPECT_EQ(NesCountBanks(reader, Mapper(4), NesMemory::Character), 0);
  const std::string pane = host.Pane(IDC_NES_STATUS);
  EXPECT_TRUE(pane.ends_with("Testing character bank 032...\r\n"
                             "No bank up to 032 reads as bank 000, and nothing answers on the program bus: no bank is "
                             "counted.\r\n\r\n"))
      << pane;
}

TEST(NesMappers, MapperZeroCountsOneBankWithoutTouchingTheCard) {
  NesBench bench;
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  EXPECT_EQ(NesCountBanks(reader, Mapper(0), NesMemory::Program), 1);
  EXPECT_EQ(NesCountBanks(reader, Mapper(0), NesMemory::Character), 1);
  EXPECT_EQ(bench.Trace().Size(), 0u);
  EXPECT_EQ(host.Pane(IDC_NES_STATUS), "");
}

TEST(NesMappers, UnswitchedMemoriesCountOneBank) {
  struct Case {
    int mapper;
    NesMemory memory;
  } cases[] = {{3, NesMemory::Program}, {2, NesMemory::Character}, {7, NesMemory::Character}};
  for (const Case& c : cases) {
    NesBench bench(sim::MakeNesDemo(c.mapper, 32, 8));
    bench.Untraced();
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesSetupPorts();
    EXPECT_EQ(NesCountBanks(reader, Mapper(c.mapper), c.memory), 1) << c.mapper;
  }
}

TEST(NesMappers, ProgramBankSizeByHalvesOrByMapper) {
  sim::NesImage same = sim::MakeNesDemo(0, 16, 8);  // 16 kB seen twice
  sim::NesImage differ = sim::MakeNesDemo(0, 32, 8);
  struct Case {
    const char* name;
    const sim::NesImage* image;
    int mapper, prgBanks, size;
    bool reads;
  } cases[] = {
      {"nrom 16", &same, 0, 1, 16, true},         {"nrom 32", &differ, 0, 1, 32, true},
      {"cnrom 16", &same, 3, 1, 16, true},        {"cnrom 32", &differ, 3, 1, 32, true},
      {"mmc1 one bank", &differ, 1, 1, 32, true}, {"mmc1 banks", &differ, 1, 8, 16, false},
      {"axrom", &differ, 7, 4, 32, false},        {"uxrom", &differ, 2, 4, 16, false},
      {"mmc3", &differ, 4, 4, 16, false},
  };
  for (const Case& c : cases) {
    sim::NesImage image = *c.image;
    image.mapper = c.mapper;
    NesBench bench(image);
    bench.Untraced();
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesSetupPorts();
    NesCartridgeInfo info = Mapper(c.mapper);
    info.prgBanks = c.prgBanks;
    EXPECT_EQ(NesDetectPrgBankSize(reader, info), c.size) << c.name;
  }
}

TEST(NesMappers, VideoMemoryTestFindsRamAndPutsTheByteBack) {
  sim::NesImage image = sim::MakeNesDemo(0, 16, 0);
  NesBench bench(image);
  NesSetupPorts();
  NesWriteChr(0, 0x5C);
  FakeHost host;
  NesReader reader{host, kVerifyTwice, 2};
  bench.Trace().Clear();
  EXPECT_EQ(NesDetectVideoRam(reader, Mapper(0)), 1);
  EXPECT_EQ(bench.Extension().Chr()[0], 0x5C);
  auto trace = bench.Trace().Accesses();
  EXPECT_EQ(testing::CharacterWrites(trace), (std::vector<BusWrite>{{0, 0x00}, {0, 0xFF}, {0, 0x5C}}));
  // Select, address 0 (its low half already 0x00), one read of the saved byte: never
  // doubled.
  EXPECT_EQ(std::vector<sim::BusAccess>(trace.begin(), trace.begin() + 3),
            (std::vector<sim::BusAccess>{W(0x306, 0xFE), W(0x301, 0), sim::R(0x305, 0x5C)}));
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const sim::BusAccess& a) { return !a.write; }), 3);
}

TEST(NesMappers, VideoMemoryTestFindsRom) {
  NesBench bench(sim::MakeNesDemo(0, 16, 8));
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  EXPECT_EQ(NesDetectVideoRam(reader, Mapper(0)), 0);
}

TEST(NesMappers, VideoMemoryThatReadsZeroButNotOnesIsRomAndIsNotRestored) {
  sim::NesImage image = sim::MakeNesDemo(0, 16, 8);
  image.chr[0] = 0x00;
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  bench.Trace().Clear();
  EXPECT_EQ(NesDetectVideoRam(reader, Mapper(0)), 0);
  EXPECT_EQ(testing::CharacterWrites(bench.Trace().Accesses()),
            (std::vector<BusWrite>{{0, 0x00}, {0, 0xFF}}));
}

TEST(NesMappers, CharacterBankSizeIsARule) {
  for (int mapper : {0, 1, 2, 3, 4, 7}) {
    NesBench bench(sim::MakeNesDemo(mapper));
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesCartridgeInfo info{mapper, 2, 16, 4, -1, 0};
    NesProbeCartridge(reader, info);
    EXPECT_EQ(info.chrBankKb, mapper == 1 ? 4 : 8);
    // Nothing read: only the mapper 1 set-up touches the card.
    EXPECT_EQ(bench.Trace().Size(), mapper == 1 ? 9 * 13u : 0u);
  }
}

TEST(NesMappers, CatalogueAndNumbers) {
  // The list holds each mapper once, in number order, every mapper the program serves among them.
  const auto list = NesMapperCatalogue();
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].number, list[i].number) << list[i].number;
  for (int m = 0; m < 256; ++m) {
    const bool listed = std::any_of(list.begin(), list.end(), [m](const NesMapperItem& item) { return item.number == m; });
    if (NesMapperSupported(m)) {
      EXPECT_TRUE(listed) << m;
    }
  }
  EXPECT_EQ(NesMapperCatalogue()[1].itemText, std::string(" 1 "));
  EXPECT_EQ(NesTextNumber(NesMapperCatalogue()[1].itemText), 1);
  // The boards' own names, with a game each.
  EXPECT_EQ(NesMapperDescription(4), "MMC3 (TxROM)\n(Super Mario Bros. 3)");
  EXPECT_EQ(NesMapperDescription(7), "AxROM\n(Battletoads)");
  EXPECT_EQ(NesMapperDescription(9), "MMC2 (PxROM)\n(Mike Tyson's Punch-Out!!)");
  EXPECT_EQ(NesMapperDescription(10), "MMC4 (FxROM)\n(Fire Emblem)");
  EXPECT_EQ(NesMapperDescription(18), "Jaleco SS88006\n(Pizza Pop!)");
  EXPECT_EQ(NesMapperDescription(19), "Namco 163\n(Megami Tensei II)");
  EXPECT_EQ(NesMapperDescription(14), "Unknown");
  std::set<int> supported = {0,  1,  2,  3,  4,  5,  7,  9,  10, 11, 13, 15, 16, 18, 19, 21,
                             22, 23, 24, 25, 26, 32, 33, 34, 66, 69, 71, 153, 159, 206};
  // The discrete-logic and simple latch boards.
  supported.insert({28, 30, 70, 72, 77, 78, 79, 86, 87, 89, 92, 93, 94, 97, 111, 113, 140, 152, 180, 184, 185, 232});
  // The MMC3 and Namco 108 relatives and the other chips beside them.
  supported.insert({37, 47, 48, 64, 76, 88, 95, 118, 119, 154, 155, 210});
  // The Irem, Sunsoft, Konami and Taito chips.
  supported.insert({65, 67, 68, 73, 75, 80, 82, 85, 207});
  for (int m = -1; m < 256; ++m) EXPECT_EQ(NesMapperSupported(m), supported.count(m) > 0) << m;
  // The copier formats stay listed and refused.
  for (int m : {6, 8, 12, 17}) {
    EXPECT_NE(NesMapperDescription(m), "Unknown") << m;
    EXPECT_FALSE(NesMapperSupported(m)) << m;
  }
  EXPECT_EQ(NesMapperDescription(34), "BNROM / NINA-001\n(Deadly Towers)");
  EXPECT_EQ(NesMapperDescription(69), "Sunsoft FME-7\n(Gimmick!)");
  EXPECT_EQ(NesTextNumber("x3"), 0);
  EXPECT_EQ(NesTextNumber("  -5"), -5);
  EXPECT_EQ(NesTextNumber("12ab"), 12);
  EXPECT_EQ(NesTextNumber(""), 0);
}

}  // namespace
}  // namespace ostrel
