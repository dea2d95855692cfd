// The boards with registers below the program ROM, tile latches and work RAM:
// their bus cycles port by port, each board's bank selection as a register
// sequence, and saves of random images at each board's smallest and largest
// sizes compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "DumpReportSupport.h"
#include "NesTestSupport.h"
#include "card/Registers.h"
#include "nes/NesBus.h"
#include "nes/NesCartridge.h"
#include "ops/Format.h"

namespace ostrel {
namespace {

using sim::R;
using sim::W;
using testing::FakeHost;
using testing::NesBench;
using testing::OperationHarness;

sim::NesImage WithWorkRam(sim::NesImage image, uint32_t bytes = 0x2000) {
  image.prgRamBytes = bytes;
  image.battery = true;
  return image;
}

TEST(NesBoardCycles, WriteBelowTheRomKeepsTheSelectHigh) {
  NesBench bench(sim::MakeNesDemo(5));
  NesSetupPorts();
  bench.Trace().Clear();
  NesWriteLow(0x5115, 0x82);
  // Clock low with every select released, the address and data out, then CPU_RW
  // low, clock up, clock down (the chip samples), CPU_RW up, data port to input,
  // clock up: the control port runs 0xEF E7 F7 E7 EF FF, bit 2 (PRG_SEL) never low.
  EXPECT_EQ(bench.Trace().Accesses(),
            (std::vector<sim::BusAccess>{W(0x306, 0xEF), W(0x303, 0x80), W(0x301, 0x51), W(0x300, 0x15),
                                         W(0x302, 0x82), W(0x307, 0x06), W(0x307, 0x09), W(0x307, 0x08),
                                         W(0x307, 0x07), W(0x303, 0x89), W(0x307, 0x09)}));
  EXPECT_EQ(bench.Fixture().Card().Lines().level[PPI_B_PORT_C], 0xFF);
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

TEST(NesBoardCycles, WorkRamReadAndWrite) {
  sim::NesImage image = WithWorkRam(sim::MakeNesDemo(10));  // MMC4: the RAM is always on
  NesBench bench(image);
  NesSetupPorts();
  bench.Trace().Clear();
  NesSelectWorkRead();
  const uint8_t old = bench.Extension().PrgRam()[0x1234];
  EXPECT_EQ(NesReadWork(0x7234), old);
  EXPECT_EQ(bench.Trace().Accesses(),
            (std::vector<sim::BusAccess>{W(0x306, 0xFF), W(0x301, 0x72), W(0x300, 0x34), R(0x302, old)}));
  NesWriteLow(0x7234, uint8_t(~old));
  EXPECT_EQ(bench.Extension().PrgRam()[0x1234], uint8_t(~old));
  // Only the addressed byte changed: no other cycle reached the RAM.
  int changed = 0;
  NesBench fresh(image);
  for (size_t i = 0; i < image.prgRamBytes; ++i)
    changed += bench.Extension().PrgRam()[i] != fresh.Extension().PrgRam()[i];
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

TEST(NesBoardCycles, ProgramWritesAtTheTopLeaveTheWorkRamAlone) {
  // 0xE000-0xFFFF share A13 and A14 with the RAM at 0x6000-0x7FFF: a clock that
  // rose before the select fell would be a RAM write cycle.
  sim::NesImage image = WithWorkRam(sim::MakeNesDemo(10));
  NesBench bench(image);
  NesSetupPorts();
  const std::vector<uint8_t> before = bench.Extension().PrgRam();
  for (uint32_t a : {0xE000u, 0xF234u, 0xFFFFu, 0x7FFFu}) NesWritePrg(a, 0x5A);
  EXPECT_TRUE(bench.Extension().PrgRam() == before);
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

TEST(NesBoardCycles, LatchTripIsOneCleanCharacterRead) {
  sim::NesImage image = sim::MakeNesDemo(9);
  NesBench bench(image);
  FakeHost host;
  NesReader reader{host, kVerifyNone, 2};
  NesSetupPorts();
  // Bank 1 behind the first register of the low window, bank 2 behind the second.
  NesWritePrg(0xB000, 1);
  NesWritePrg(0xC000, 2);
  bench.Trace().Clear();
  NesTripChrLatch(0x0FD8);
  auto t = bench.Trace().Accesses();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(std::vector<sim::BusAccess>(t.begin(), t.begin() + 4),
            (std::vector<sim::BusAccess>{W(0x306, 0xFF), W(0x301, 0x0F), W(0x300, 0xD8), W(0x307, 0x00)}));
  EXPECT_FALSE(t[4].write);
  EXPECT_EQ(t[4].port, 0x305);
  EXPECT_EQ(t[5], W(0x307, 0x01));
  NesSelectRead(NesMemory::Character);
  EXPECT_EQ(NesReadByte(reader, 0x0010, NesMemory::Character), image.chr[0x1000 + 0x10]);
  NesTripChrLatch(0x0FE8);
  NesSelectRead(NesMemory::Character);
  EXPECT_EQ(NesReadByte(reader, 0x0010, NesMemory::Character), image.chr[0x2000 + 0x10]);
  // The switch comes after the read: the tile itself still reads from the old bank.
  NesTripChrLatch(0x0FD8);
  NesSelectRead(NesMemory::Character);
  EXPECT_EQ(NesReadByte(reader, 0x0FE8, NesMemory::Character), image.chr[0x1000 + 0xFE8]);
  EXPECT_EQ(NesReadByte(reader, 0x0010, NesMemory::Character), image.chr[0x2000 + 0x10]);
}

// The cycles of a trace: program writes (P), writes below the ROM (L) and latch
// trips (T), in order.
struct Cycle {
  char kind;
  uint32_t address;
  uint8_t value;
  bool operator==(const Cycle&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Cycle& c) {
  return os << c.kind << Format("(%04X,%02X)", c.address, c.value);
}

std::vector<Cycle> Cycles(const std::vector<sim::BusAccess>& t, size_t& accesses) {
  std::vector<Cycle> out;
  accesses = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const auto address = [&](size_t at) { return uint32_t(t[at].value << 8 | t[at + 1].value); };
    if (i + 12 < t.size() && t[i] == W(0x306, 0xEF) && t[i + 1] == W(0x303, 0x80) && t[i + 6] == W(0x307, 0x04)) {
      out.push_back({'P', address(i + 2), t[i + 4].value});
      accesses += 13;
      i += 12;
    } else if (i + 10 < t.size() && t[i] == W(0x306, 0xEF) && t[i + 1] == W(0x303, 0x80) &&
               t[i + 6] == W(0x307, 0x09)) {
      out.push_back({'L', address(i + 2), t[i + 4].value});
      accesses += 11;
      i += 10;
    } else if (i + 5 < t.size() && t[i] == W(0x306, 0xFF) && t[i + 3] == W(0x307, 0x00) &&
               t[i + 5] == W(0x307, 0x01)) {
      out.push_back({'T', address(i + 1), 0});
      accesses += 6;
      i += 5;
    }
  }
  return out;
}

TEST(NesBoardSelection, EachBoardsRegisterSequence) {
  struct Case {
    const char* name;
    int mapper;
    int bank;
    NesMemory memory;
    std::vector<Cycle> cycles;
  };
  const auto P = [](uint32_t a, uint8_t v) { return Cycle{'P', a, v}; };
  const auto L = [](uint32_t a, uint8_t v) { return Cycle{'L', a, v}; };
  const auto T = [](uint32_t a) { return Cycle{'T', a, 0}; };
  const std::vector<Cycle> latchChr3 = {P(0xB000, 6), P(0xC000, 6), P(0xD000, 7), P(0xE000, 7), T(0x0FD8),
                                        T(0x1FD8)};
  const Case cases[] = {
      {"mmc5 prg 3", 5, 3, NesMemory::Program, {L(0x5100, 1), L(0x5115, 0x86)}},
      {"mmc5 chr 5", 5, 5, NesMemory::Character, {L(0x5101, 0), L(0x5127, 5)}},
      // The ROM bit stays set past bank 63, where the count probe wraps.
      {"mmc5 prg 64", 5, 64, NesMemory::Program, {L(0x5100, 1), L(0x5115, 0x80)}},
      {"namco 163 prg 40", 19, 40, NesMemory::Program, {P(0xE000, 80), P(0xE800, 0xD1)}},
      {"mmc2 prg 5", 9, 5, NesMemory::Program, {P(0xA000, 5)}},
      {"mmc2 chr 3", 9, 3, NesMemory::Character, latchChr3},
      {"mmc4 prg 2", 10, 2, NesMemory::Program, {P(0xA000, 2)}},
      {"mmc4 chr 3", 10, 3, NesMemory::Character, latchChr3},
      {"namco 163 prg 3", 19, 3, NesMemory::Program, {P(0xE000, 6), P(0xE800, 0xC7)}},
      {"namco 163 chr 2",
       19,
       2,
       NesMemory::Character,
       {P(0xE800, 0xC0), P(0x8000, 16), P(0x8800, 17), P(0x9000, 18), P(0x9800, 19), P(0xA000, 20),
        P(0xA800, 21), P(0xB000, 22), P(0xB800, 23)}},
      {"nina-001 chr 3", 34, 3, NesMemory::Character, {L(0x7FFE, 6), L(0x7FFF, 7)}},
      {"fme-7 prg 3", 69, 3, NesMemory::Program, {P(0x8000, 9), P(0xA000, 6), P(0x8000, 10), P(0xA000, 7)}},
      {"fme-7 chr 1",
       69,
       1,
       NesMemory::Character,
       {P(0x8000, 0), P(0xA000, 8), P(0x8000, 1), P(0xA000, 9), P(0x8000, 2), P(0xA000, 10), P(0x8000, 3),
        P(0xA000, 11), P(0x8000, 4), P(0xA000, 12), P(0x8000, 5), P(0xA000, 13), P(0x8000, 6), P(0xA000, 14),
        P(0x8000, 7), P(0xA000, 15)}},
  };
  for (const Case& c : cases) {
    NesBench bench(sim::MakeNesDemo(c.mapper, 0, 64));
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesCartridgeInfo info;
    info.mapper = c.mapper;
    NesSelectBank(reader, info, c.bank, c.memory);
    auto trace = bench.Trace().Accesses();
    size_t accesses = 0;
    EXPECT_EQ(Cycles(trace, accesses), c.cycles) << c.name;
    EXPECT_EQ(trace.size(), accesses + 1) << c.name;  // nothing else but the read select
    EXPECT_EQ(trace.back(), W(0x306, c.memory == NesMemory::Program ? 0xFB : 0xFE)) << c.name;
    EXPECT_EQ(bench.Extension().StrayWrites(), 0u) << c.name;
  }
}

TEST(NesBoardSelection, MapperThirtyFourProgramBanksReachBothWirings) {
  for (int chrKb : {0, 16}) {  // BNROM (character RAM), NINA-001
    sim::NesImage image = sim::MakeNesDemo(34, chrKb ? 64 : 128, chrKb);
    NesBench bench(image);
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesSetupPorts();
    NesCartridgeInfo info;
    info.mapper = 34;
    bench.Trace().Clear();
    NesSelectBank(reader, info, 1, NesMemory::Program);
    auto trace = bench.Trace().Accesses();
    size_t accesses = 0;
    std::vector<Cycle> cycles = Cycles(trace, accesses);
    ASSERT_EQ(cycles.size(), 2u) << chrKb;
    EXPECT_EQ(cycles[0], (Cycle{'L', 0x7FFD, 1}));
    // The latch write goes where the bank in place holds the byte 1 (BNROM: still
    // bank 0; NINA-001 already switched by its register): no conflict.
    EXPECT_EQ(cycles[1].kind, 'P');
    EXPECT_EQ(cycles[1].value, 1);
    EXPECT_EQ(image.prg[(chrKb ? 0x8000u : 0u) + (cycles[1].address & 0x7FFF)], 1);
    EXPECT_GE(cycles[1].address, 0xC000u);
    EXPECT_EQ(NesReadByte(reader, 0x0123, NesMemory::Program), image.prg[0x8000 + 0x123]) << chrKb;
    EXPECT_EQ(host.Pane(IDC_NES_STATUS), Format("%06X <- 1\r\n", cycles[1].address));
  }
}

TEST(NesBoardSelection, RegistersBelowTheRomNeedTheirOwnCycle) {
  // MMC5 and NINA-001 ignore the program write cycle: their registers are only
  // reached with the select high.
  for (int mapper : {5, 34}) {
    sim::NesImage image = sim::MakeNesDemo(mapper, 128, 64);
    NesBench bench(image);
    FakeHost host;
    NesReader reader{host, kVerifyNone, 2};
    NesSetupPorts();
    const uint32_t reg = mapper == 5 ? 0x5127 : 0x7FFE;
    NesWriteLow(mapper == 5 ? 0x5101 : 0x7FFF, 0);
    NesWritePrg(reg, 3);
    NesSelectRead(NesMemory::Character);
    EXPECT_EQ(NesReadByte(reader, 0x0005, NesMemory::Character), image.chr[0x0005]) << mapper;
    NesWriteLow(reg, mapper == 5 ? 3 : 6);
    NesSelectRead(NesMemory::Character);
    EXPECT_EQ(NesReadByte(reader, 0x0005, NesMemory::Character), image.chr[3 * 0x2000 + 5]) << mapper;
  }
}

// A random image, saved with the boxes at "??" or with every size given, at each
// verify level: the file equals the image byte for byte.
struct Trip {
  const char* name;
  int mapper;
  int prgKb, chrKb;  // chrKb 0: character RAM
};
const Trip kTrips[] = {
    {"mmc5 smallest", 5, 128, 128},     {"mmc5 largest", 5, 1024, 1024},
    {"mmc5 chr ram", 5, 128, 0},        {"mmc2 smallest", 9, 64, 32},
    {"mmc2 largest", 9, 128, 128},      {"mmc4 smallest", 10, 128, 64},
    {"mmc4 largest", 10, 256, 128},     {"namco 163 smallest", 19, 128, 128},
    {"namco 163 largest", 19, 512, 256}, {"bnrom smallest", 34, 32, 0},
    {"bnrom largest", 34, 512, 0},      {"nina-001 smallest", 34, 32, 16},
    {"nina-001 largest", 34, 64, 64},   {"fme-7 smallest", 69, 128, 128},
    {"fme-7 largest", 69, 512, 256},    {"fme-7 chr ram", 69, 128, 0},
};
struct BankKb {
  int mapper, prg, chr;
};
constexpr BankKb kBankKb[] = {{5, 16, 8}, {9, 8, 8}, {10, 16, 8}, {19, 16, 8}, {34, 32, 8}, {69, 16, 8}};

class NesBoardTrip : public ::testing::TestWithParam<std::tuple<int, int, bool>> {
 protected:
  NesBoardTrip() : previous_(std::filesystem::current_path()) {
    testing::PinTime();
    std::filesystem::current_path(dir_.Dir());
  }
  ~NesBoardTrip() override { std::filesystem::current_path(previous_); }

 private:
  testing::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_P(NesBoardTrip, TheFileEqualsTheImage) {
  const auto [index, verify, given] = GetParam();
  const Trip& c = kTrips[index];
  SCOPED_TRACE(Format("%s, verify %d, %s", c.name, verify, given ? "sizes given" : "probed"));
  sim::NesImage image = sim::MakeNesDemo(c.mapper, c.prgKb, c.chrKb);
  image.vertical = index % 2 == 0;
  NesBench bench(image);
  bench.Untraced();
  FakeHost h;
  testing::SetNesBoxes(h, c.mapper);
  h.SetText(IDC_NES_MIRRORING, image.vertical ? kNesVertical : kNesHorizontal);
  int prgBankKb = 0, chrBankKb = 0;
  for (const BankKb& b : kBankKb)
    if (b.mapper == c.mapper) prgBankKb = b.prg, chrBankKb = b.chr;
  if (given) {
    h.SetText(IDC_NES_PRG_BANKS, Format("%d", c.prgKb / prgBankKb));
    h.SetText(IDC_NES_PRG_BANK_SIZE, Format("%2d", prgBankKb));
    h.SetText(IDC_NES_CHR_BANKS, Format("%d", c.chrKb ? c.chrKb / chrBankKb : 0));
    h.SetText(IDC_NES_CHR_BANK_SIZE, Format("%2d", chrBankKb));
    h.SetText(IDC_NES_VIDEO_MEMORY, c.chrKb ? kNesVideoRom : kNesVideoRam);
  }
  h.SetText(IDC_NES_FILENAME, "board");
  OperationHarness harness(h, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
  ASSERT_TRUE(harness.Run(kNesSaving, NesSaveJob(verify))) << h.Pane(IDC_NES_STATUS);
  EXPECT_TRUE(testing::ReadFileBytes("board.nes") == sim::INesBytes(image));
  const std::string stats = h.Pane(IDC_NES_STATISTICS);
  EXPECT_NE(stats.find(Format("Number Of Program Banks: %d\r\nSize Of Program Banks: %d\r\n", c.prgKb / prgBankKb,
                              prgBankKb)),
            std::string::npos)
      << stats;
  if (c.chrKb) {
    EXPECT_NE(stats.find(Format("Number Of Character Banks: %d\r\n", c.chrKb / chrBankKb)), std::string::npos);
  }
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

// Every verify level with probing and with sizes given; the largest images (up to
// 2 MB read twice over) once per level, probing and given sizes taking turns.
std::vector<std::tuple<int, int, bool>> TripRuns() {
  std::vector<std::tuple<int, int, bool>> runs;
  for (int i = 0; i < int(sizeof kTrips / sizeof kTrips[0]); ++i) {
    const bool largest = std::string(kTrips[i].name).find("largest") != std::string::npos;
    for (int level : {kVerifyNone, kVerifyOnce, kVerifyTwice})
      for (bool given : {false, true})
        if (!largest || given == (level == kVerifyOnce)) runs.emplace_back(i, level, given);
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(EveryBoard, NesBoardTrip, ::testing::ValuesIn(TripRuns()));

// Headers against byte strings written out from the iNES 1.0 and NES 2.0 layouts:
// "NES" 0x1A; PRG ROM in 16 kB and CHR ROM in 8 kB units (low bytes); flags 6
// (mapper bits 0-3 high, four-screen 0x08, trainer 0x04, battery 0x02, vertical
// 0x01); flags 7 (mapper bits 4-7 high; NES 2.0: bits 2-3 = 10); NES 2.0 byte 8
// (submapper high, mapper bits 8-11 low), byte 9 (CHR then PRG size high nibbles),
// bytes 10 and 11 (battery / volatile PRG RAM, CHR RAM as 64 << n).
TEST(NesBoardHeaders, INesAndNes2Bytes) {
  struct Case {
    const char* name;
    NesCartridgeInfo info;
    bool nes2, vertical, battery;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"fme-7 ines", {69, 8, 16, 16, 8, 0, 0}, false, true, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x53, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"fme-7 nes2", {69, 8, 16, 16, 8, 0, 0}, true, true, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x53, 0x48, 0x00, 0x00, 0x70, 0x00, 0, 0, 0, 0}},
      {"namco 163 ines", {19, 32, 16, 32, 8, 0, 0}, false, false, false,
       {0x4E, 0x45, 0x53, 0x1A, 0x20, 0x20, 0x30, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"bnrom nes2 submapper 2", {34, 16, 32, 0, 8, 1, 2}, true, false, false,
       {0x4E, 0x45, 0x53, 0x1A, 0x20, 0x00, 0x20, 0x28, 0x20, 0x00, 0x00, 0x07, 0, 0, 0, 0}},
      {"nina-001 nes2 submapper 1", {34, 2, 32, 8, 8, 0, 1}, true, true, false,
       {0x4E, 0x45, 0x53, 0x1A, 0x04, 0x08, 0x21, 0x28, 0x10, 0x00, 0x00, 0x00, 0, 0, 0, 0}},
      {"mmc5 nes2 battery", {5, 64, 16, 128, 8, 0, 0}, true, false, true,
       {0x4E, 0x45, 0x53, 0x1A, 0x40, 0x80, 0x52, 0x08, 0x00, 0x00, 0x70, 0x00, 0, 0, 0, 0}},
      {"mmc2 eight kB banks", {9, 16, 8, 32, 4, 0, 0}, false, true, false,
       {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x91, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
      // 255 banks of 32 kB: 510 units of 16 kB, beyond one byte.
      {"nes2 high nibbles", {34, 255, 32, 255, 8, 0, 0}, true, false, false,
       {0x4E, 0x45, 0x53, 0x1A, 0xFE, 0xFF, 0x20, 0x28, 0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    FakeHost h;
    h.SetChecked(IDC_NES_NES2, c.nes2);
    h.SetChecked(IDC_NES_BATTERY, c.battery);
    h.SetText(IDC_NES_MIRRORING, c.vertical ? kNesVertical : kNesHorizontal);
    uint8_t header[16];
    NesBuildHeader(h, c.info, header);
    EXPECT_EQ(std::vector<uint8_t>(header, header + 16), c.bytes) << c.name;
  }
}

TEST(NesBoardHeaders, SavedWithANes2Header) {
  testing::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Dir());
  testing::PinTime();
  sim::NesImage image = sim::MakeNesDemo(19, 128, 128);
  NesBench bench(image);
  bench.Untraced();
  FakeHost h;
  testing::SetNesBoxes(h, 19);
  h.SetChecked(IDC_NES_NES2, true);
  h.SetChecked(IDC_NES_BATTERY, true);
  h.SetText(IDC_NES_FILENAME, "n163");
  OperationHarness harness(h, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true));
  ASSERT_TRUE(harness.Run(kNesSaving, NesSaveJob(kVerifyNone))) << h.Pane(IDC_NES_STATUS);
  std::vector<uint8_t> want = {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x32, 0x18, 0x00, 0x00, 0x70, 0x00, 0, 0, 0, 0};
  want.insert(want.end(), image.prg.begin(), image.prg.end());
  want.insert(want.end(), image.chr.begin(), image.chr.end());
  EXPECT_TRUE(testing::ReadFileBytes("n163.nes") == want);
  std::filesystem::current_path(previous);
}

TEST(NesBoardHeaders, AnOddCountOfEightKilobyteBanksIsRefusedForAHeader) {
  NesCartridgeInfo info{9, 3, 8, 4, 8, 0, 0};
  std::string why;
  EXPECT_FALSE(NesImageSizeFits(info, true, why));
  EXPECT_EQ(why, "3 program banks of 8 kB (24 kB) are not a whole number of the header's 16 kB units.\r\n");
  EXPECT_FALSE(NesWholeHeaderUnits(info, why));
  EXPECT_TRUE(NesImageSizeFits(info, false, why));  // a raw image holds them
  info.prgBanks = 4;
  EXPECT_TRUE(NesImageSizeFits(info, true, why));
}

}  // namespace
}  // namespace ostrel
