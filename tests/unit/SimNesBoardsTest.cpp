// The bench's NES boards in their wirings, driven through the card's ports: which
// wiring a cartridge is, NES 2.0 headers, the address ranges of the Bandai chips,
// the AxROM write paths, the MMC1 boards that reuse the character lines, the MMC6,
// MMC5 and Namco 163 RAMs, mapper 153's SRAM, the battery RAM kept in a save file
// and the preset options a board cannot take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "NesTestSupport.h"
#include "nes/NesBoards.h"
#include "nes/NesBus.h"
#include "sim/Bench.h"
#include "sim/NesMapper.h"

namespace ostrel {
namespace {

using testing::NesBench;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// The card at its base 0x300: the first 8255's ports A and B put out the address,
// port C carries program data; the second 8255's port C the control lines (bit 4
// the CPU clock), its mode port sets and clears single lines.
constexpr uint16_t kAddressLow = 0x300, kAddressHigh = 0x301, kData = 0x302, kModeA = 0x303;
constexpr uint16_t kControl = 0x306, kModeB = 0x307;

// A read cycle below the program ROM as a console makes one: the address out with
// the clock low, the clock up (select and R/W high), the data read, the clock down.
uint8_t LowReadCycle(sim::SimulatedCard& card, uint16_t address) {
  card.Out(kModeA, 0x89);
  card.Out(kControl, 0xEF);
  card.Out(kAddressHigh, uint8_t(address >> 8));
  card.Out(kAddressLow, uint8_t(address));
  card.Out(kControl, 0xFF);
  const uint8_t value = card.In(kData);
  card.Out(kControl, 0xEF);
  return value;
}

// A write cycle below the program ROM that leaves the clock low: R/W down, the
// clock up and down (the chips take the byte), R/W up.
void LowWriteCycle(sim::SimulatedCard& card, uint16_t address, uint8_t value) {
  card.Out(kControl, 0xEF);
  card.Out(kModeA, 0x80);
  card.Out(kAddressHigh, uint8_t(address >> 8));
  card.Out(kAddressLow, uint8_t(address));
  card.Out(kData, value);
  card.Out(kModeB, 0x06);
  card.Out(kModeB, 0x09);
  card.Out(kModeB, 0x08);
  card.Out(kModeB, 0x07);
  card.Out(kModeA, 0x89);
}

uint8_t Prg(uint32_t cpu) {
  NesSelectRead(NesMemory::Program);
  return NesReadOnce(cpu & 0x7FFF, NesMemory::Program);
}

uint8_t Chr(uint32_t ppu) {
  NesSelectRead(NesMemory::Character);
  return NesReadOnce(ppu, NesMemory::Character);
}

uint8_t Work(uint32_t cpu) {
  NesSelectWorkRead();
  return NesReadWork(cpu);
}

// The MMC1's serial port: five writes, bit 0 first.
void Mmc1(uint32_t address, uint8_t value) {
  for (int bit = 0; bit < 5; ++bit) NesWritePrg(address, uint8_t(value >> bit));
}

sim::NesImage Nes2(sim::NesImage image) {
  image.nes2 = true;
  return image;
}

// ---- Which board a cartridge is ------------------------------------------------

// Every board in the catalogue is what a cartridge with its mapper and submapper
// (in a NES 2.0 header) gets, under the catalogue's name, and no pair is listed
// twice.
TEST(SimNesBoards, EveryCatalogueBoardIsTheBoardOfItsSubmapper) {
  const std::vector<sim::NesBenchBoard> boards = sim::NesBenchBoards();
  std::set<std::pair<int, unsigned>> seen;
  for (const sim::NesBenchBoard& b : boards) {
    SCOPED_TRACE(std::to_string(b.mapper) + "." + std::to_string(b.submapper) + " " + b.name);
    EXPECT_TRUE(seen.insert({b.mapper, b.submapper}).second);
    EXPECT_TRUE(sim::NesMapperKnown(b.mapper));
    EXPECT_EQ(sim::NesMapperBoardName(b.mapper, b.submapper), b.name);
    sim::NesExtension cartridge(Nes2(sim::MakeNesDemo(b.mapper, 0, -1, b.submapper)));
    EXPECT_EQ(cartridge.BoardName(), b.name);
  }
  // The wirings the bench holds beside each mapper's plain board.
  const std::vector<std::tuple<int, unsigned, std::string>> wirings = {
      {1, 0, "MMC1 (SxROM)"},   {1, 1, "MMC1 (SUROM)"},   {1, 2, "MMC1 (SOROM)"},
      {1, 4, "MMC1 (SXROM)"},   {4, 0, "MMC3 (TxROM)"},   {4, 1, "MMC6 (HKROM)"},
      {7, 0, "AxROM (AOROM)"},  {7, 1, "AxROM (ANROM)"},  {7, 2, "AxROM (AMROM)"},
      {16, 4, "Bandai FCG-1/FCG-2"}, {16, 5, "Bandai FCG (LZ93D50)"},
      {153, 0, "Bandai FCG (LZ93D50 with SRAM)"}, {159, 0, "Bandai FCG (LZ93D50 with 24C01)"},
      {13, 0, "CPROM"}, {19, 0, "Namco 163"},
  };
  for (const auto& [mapper, submapper, name] : wirings) {
    const bool listed = std::any_of(boards.begin(), boards.end(), [&](const sim::NesBenchBoard& b) {
      return b.mapper == mapper && b.submapper == submapper && b.name == name;
    });
    EXPECT_TRUE(listed) << mapper << "." << submapper << " " << name;
  }
}

// Without a submapper that names it, the memories tell the wiring; an iNES 1.0
// file gets the boards the bench has always held.
TEST(SimNesBoards, TheMemoriesTellTheWiringWhereNoSubmapperDoes) {
  struct Case {
    const char* what;
    sim::NesImage image;
    std::string board;
  };
  const auto with = [](sim::NesImage image, uint32_t battery, uint32_t work) {
    image.prgRamBytes = battery;
    image.prgVolatileBytes = work;
    image.battery = battery > 0;
    image.nes2 = true;
    return image;
  };
  sim::NesImage unknownVrc = Nes2(sim::MakeNesDemo(21));
  sim::NesImage n163Audio = Nes2(sim::MakeNesDemo(19));
  n163Audio.submapper = 3;
  const Case cases[] = {
      {"512 kB, character RAM", sim::MakeNesDemo(1, 512, 0), "MMC1 (SUROM)"},
      {"512 kB, character ROM", sim::MakeNesDemo(1, 512, 32), "MMC1 (SxROM)"},
      {"32 kB battery RAM", with(sim::MakeNesDemo(1, 256, 0), 0x8000, 0), "MMC1 (SXROM)"},
      {"32 kB battery RAM, 512 kB", with(sim::MakeNesDemo(1, 512, 0), 0x8000, 0), "MMC1 (SXROM)"},
      {"8 + 8 kB RAM", with(sim::MakeNesDemo(1, 256, 0), 0x2000, 0x2000), "MMC1 (SOROM)"},
      {"8 kB battery RAM, 256 kB", with(sim::MakeNesDemo(1, 256, 0), 0x2000, 0), "MMC1 (SxROM)"},
      {"AxROM, iNES 1.0", sim::MakeNesDemo(7), "AxROM (ANROM)"},
      {"AxROM, NES 2.0 submapper 0", Nes2(sim::MakeNesDemo(7)), "AxROM (AOROM)"},
      {"Bandai, iNES 1.0", sim::MakeNesDemo(16), "Bandai FCG (LZ93D50)"},
      {"Bandai, NES 2.0 submapper 0", Nes2(sim::MakeNesDemo(16)), "Bandai FCG (LZ93D50)"},
      {"mapper 34, character RAM", sim::MakeNesDemo(34, 128, 0), "BNROM"},
      {"mapper 34, character ROM", sim::MakeNesDemo(34, 128, 16), "NINA-001"},
      {"VRC4, submapper 0", unknownVrc, "VRC4a"},
      {"Namco 163, a sound submapper", n163Audio, "Namco 163"},
      {"VRC7, character ROM", sim::MakeNesDemo(85), "Konami VRC7b"},
      {"VRC7, character RAM", sim::MakeNesDemo(85, 128, 0), "Konami VRC7a"},
  };
  for (const Case& c : cases) EXPECT_EQ(sim::NesExtension(c.image).BoardName(), c.board) << c.what;
}

// ---- NES 2.0 headers -------------------------------------------------------------

// Header bytes 7 to 11 as NES 2.0 lays them out, and every field back as written.
TEST(SimNesBoards, Nes2HeadersRoundTrip) {
  struct Case {
    const char* what;
    sim::NesImage image;
    std::vector<uint8_t> bytes7to11;
  };
  sim::NesImage sorom = sim::MakeNesDemo(1, 0, -1, 2);  // 8 kB volatile, 8 kB battery RAM
  sim::NesImage mmc6 = sim::MakeNesDemo(4, 0, -1, 1);   // 1 kB battery RAM
  sim::NesImage sram = Nes2(sim::MakeNesDemo(153));     // mapper 153: 0x99
  sim::NesImage mmc5 = Nes2(sim::MakeNesDemo(5, 128, 128));
  mmc5.prgRamBytes = 0x8000;
  mmc5.prgVolatileBytes = 0x2000;
  mmc5.battery = true;
  sim::NesImage cprom = Nes2(sim::MakeNesDemo(13));  // 16 kB of character RAM
  sim::NesImage n163 = Nes2(sim::MakeNesDemo(19));   // a battery, no work RAM
  n163.battery = true;
  n163.submapper = 2;
  n163.vertical = true;
  const Case cases[] = {
      {"SOROM", sorom, {0x08, 0x20, 0x00, 0x77, 0x07}},
      {"MMC6", mmc6, {0x08, 0x10, 0x00, 0x40, 0x00}},
      {"mapper 153", sram, {0x98, 0x00, 0x00, 0x70, 0x07}},
      {"MMC5", mmc5, {0x08, 0x00, 0x00, 0x97, 0x00}},
      {"CPROM", cprom, {0x08, 0x00, 0x00, 0x00, 0x08}},
      {"Namco 163", n163, {0x18, 0x20, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = sim::INesBytes(c.image);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 7, bytes.begin() + 12), c.bytes7to11);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16), std::vector<uint8_t>(4, 0));
    sim::NesImage back;
    std::string error;
    ASSERT_TRUE(sim::ParseINes(bytes, back, error)) << error;
    EXPECT_TRUE(back.nes2);
    EXPECT_EQ(back.mapper, c.image.mapper);
    EXPECT_EQ(back.submapper, c.image.submapper);
    EXPECT_EQ(back.prgRamBytes, c.image.prgRamBytes);
    EXPECT_EQ(back.prgVolatileBytes, c.image.prgVolatileBytes);
    EXPECT_EQ(back.chrRamBytes, c.image.chrRamBytes);
    EXPECT_EQ(back.battery, c.image.battery);
    EXPECT_EQ(back.vertical, c.image.vertical);
    EXPECT_TRUE(back.prg == c.image.prg);
    EXPECT_TRUE(back.chr == c.image.chr);
    EXPECT_EQ(sim::INesBytes(back), bytes);
  }
}

// "NES" 0x1A, then header bytes 4 on.
std::vector<uint8_t> Header(std::initializer_list<uint8_t> bytes) {
  std::vector<uint8_t> out(16, 0);
  out[0] = 'N';
  out[1] = 'E';
  out[2] = 'S';
  out[3] = 0x1A;
  size_t at = 4;
  for (uint8_t b : bytes) out[at++] = b;
  return out;
}

// Hand-made headers: the size nibbles of byte 9 (and its exponent form), the
// mapper's high bits, bytes 12-15 that only iNES 1.0 distrusts, an iNES 1.0 file
// read as it always was.
TEST(SimNesBoards, Nes2HeaderFieldsAreRead) {
  struct Case {
    const char* what;
    std::vector<uint8_t> header;
    size_t prgBytes, chrBytes;
    int mapper;
    bool nes2;
    uint32_t battery, work, chrRam;
  };
  const Case cases[] = {
      {"program size high nibble", Header({0x00, 0x00, 0x10, 0x08, 0x00, 0x01, 0x00, 0x07}), 0x400000, 0, 1,
       true, 0, 0, 0x2000},
      {"character size high nibble", Header({0x08, 0x00, 0x00, 0x08, 0x00, 0x10}), 0x20000, 0x200000, 0, true,
       0, 0, 0},
      {"exponent form: 2^15 x 1", Header({0x3C, 0x01, 0x00, 0x08, 0x00, 0x0F}), 0x8000, 0x2000, 0, true, 0, 0,
       0},
      {"exponent form: 2^14 x 3", Header({0x39, 0x01, 0x00, 0x08, 0x00, 0x0F}), 0xC000, 0x2000, 0, true, 0, 0,
       0},
      {"mapper 153, PAL timing byte", Header({0x20, 0x00, 0x92, 0x98, 0x00, 0x00, 0x70, 0x07, 0x01}), 0x80000,
       0, 153, true, 0x2000, 0, 0x2000},
      {"no RAM sizes: the board's character RAM", Header({0x02, 0x00, 0xD0, 0x08}), 0x8000, 0, 13, true, 0, 0,
       0x4000},
      {"iNES 1.0 with the battery", Header({0x02, 0x01, 0x42, 0x00}), 0x8000, 0x2000, 4, false, 0x2000, 0, 0},
      {"iNES 1.0, text in bytes 12-15", Header({0x02, 0x01, 0x40, 0x90, 0, 0, 0, 0, 'D', 'u', 'd', 'e'}),
       0x8000, 0x2000, 4, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = c.header;
    bytes.resize(16 + c.prgBytes + c.chrBytes, 0x5A);
    sim::NesImage image;
    std::string error;
    ASSERT_TRUE(sim::ParseINes(bytes, image, error)) << error;
    EXPECT_EQ(image.prg.size(), c.prgBytes);
    EXPECT_EQ(image.chr.size(), c.chrBytes);
    EXPECT_EQ(image.mapper, c.mapper);
    EXPECT_EQ(image.nes2, c.nes2);
    EXPECT_EQ(image.prgRamBytes, c.battery);
    EXPECT_EQ(image.prgVolatileBytes, c.work);
    EXPECT_EQ(image.chrRamBytes, c.chrRam);
    // One byte short of what the header says is refused.
    bytes.pop_back();
    EXPECT_FALSE(sim::ParseINes(bytes, image, error));
  }
  // Sizes the boards cannot take: 8 kB of program ROM (2^13), a mapper past 255
  // the bench does not have.
  for (const std::vector<uint8_t>& header :
       {Header({0x34, 0x01, 0x00, 0x08, 0x00, 0x0F}), Header({0x02, 0x01, 0x10, 0x08, 0x01})}) {
    std::vector<uint8_t> bytes = header;
    bytes.resize(16 + 0x10000, 0);
    sim::NesImage image;
    std::string error;
    EXPECT_FALSE(sim::ParseINes(bytes, image, error));
    EXPECT_FALSE(error.empty());
  }
}

// ---- Bandai FCG ------------------------------------------------------------------

// The FCG-1/2 answers at 0x6000-0x7FFF alone, the LZ93D50 at 0x8000-0xFFFF alone:
// a program bank write and a character bank write to each range.
TEST(SimNesBoards, BandaiChipsAnswerInTheirOwnRangeOnly) {
  struct Case {
    const char* what;
    unsigned submapper;
    bool nes2, low;
  };
  const Case cases[] = {
      {"FCG-1/2", 4, true, true},
      {"LZ93D50", 5, true, false},
      {"NES 2.0 submapper 0", 0, true, false},
      {"iNES 1.0", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::NesImage image = sim::MakeNesDemo(16, 256, 128, c.submapper);
    image.nes2 = c.nes2;
    NesBench bench(image);
    NesSetupPorts();
    NesWritePrg(0x8008, 3);
    NesWritePrg(0x8003, 9);
    EXPECT_EQ(Prg(0x8123), image.prg[(c.low ? 0 : 3) * 0x4000 + 0x123]);
    EXPECT_EQ(Chr(0x0C10), image.chr[(c.low ? 0 : 9) * 0x400 + 0x10]);
    NesWriteLow(0x6008, 5);
    NesWriteLow(0x7FF3, 11);  // A0-A3 pick the register anywhere in the range
    EXPECT_EQ(Prg(0x8123), image.prg[(c.low ? 5 : 3) * 0x4000 + 0x123]);
    EXPECT_EQ(Chr(0x0C10), image.chr[(c.low ? 11 : 9) * 0x400 + 0x10]);
    EXPECT_EQ(Prg(0xC123), image.prg[15 * 0x4000 + 0x123]);  // the last bank stays at 0xC000
    EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
  }
}

// ---- Mapper 153 ------------------------------------------------------------------

TEST(SimNesBoards, Mapper153RamAnswersOnlyWhileEnabled) {
  sim::NesImage image = sim::MakeNesDemo(153);
  NesBench bench(image);
  NesSetupPorts();
  const std::vector<uint8_t> saved = bench.Extension().PrgRam();
  ASSERT_EQ(saved.size(), 0x2000u);
  const uint8_t cell = saved[0x0123] == 0xFF ? 0x00 : saved[0x0123];
  // Off after power-up: nothing answers, nothing is written.
  NesWriteLow(0x6123, uint8_t(~cell));
  EXPECT_EQ(Work(0x6123), 0xFF);
  EXPECT_TRUE(bench.Extension().PrgRam() == saved);
  // 0x800D bit 5 (any other bit alone does nothing).
  NesWritePrg(0x800D, 0xDF);
  EXPECT_EQ(Work(0x6123), 0xFF);
  NesWritePrg(0xFFFD, 0x20);  // A0-A3 decode the register
  EXPECT_EQ(Work(0x6123), saved[0x0123]);
  NesWriteLow(0x7123, 0xA5);
  EXPECT_EQ(bench.Extension().PrgRam()[0x1123], 0xA5);
  EXPECT_EQ(Work(0x7123), 0xA5);
  NesWritePrg(0x800D, 0x00);
  NesWriteLow(0x7123, 0x5A);
  EXPECT_EQ(bench.Extension().PrgRam()[0x1123], 0xA5);
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

// The work RAMs behind an enable value or bit: off at power-up (a read gets the
// floating bus, or 0 from the X1-017's pull-downs, and a write goes nowhere), on
// with the value, off again with another; the Taito chips' registers decode the
// lines they do.
TEST(SimNesBoards, WorkRamsAnswerOnlyWithTheirEnable) {
  struct Case {
    const char* what;
    int mapper;
    unsigned submapper;
    std::vector<NesRegWrite> on, off;
    uint16_t at;  // the cell's address, and where it sits in the RAM
    size_t cell;
    uint8_t offReads;
  };
  const NesCycle low = NesCycle::Low, prg = NesCycle::Program;
  const Case cases[] = {
      {"X1-005, 0x7EF8 = 0xA3; A7 not decoded", 80, 0, {{low, 0x7EF8, 0xA3}}, {{low, 0x7EF8, 0xA2}}, 0x7FC5, 0x45, 0xFF},
      {"X1-005 of mapper 207, 0x7EF9 the same register", 207, 0, {{low, 0x7EF9, 0xA3}}, {{low, 0x7EF8, 0x00}}, 0x7F05,
       0x05, 0xFF},
      {"X1-017, 2 kB at 0x6000 with 0x7EF7 = 0xCA", 82, 0, {{low, 0x7EF7, 0xCA}}, {{low, 0x7EF7, 0x69}}, 0x6123,
       0x123, 0x00},
      {"X1-017, 2 kB at 0x6800 with 0x7EF8 = 0x69", 82, 0, {{low, 0x7EF8, 0x69}}, {{low, 0x7EF8, 0xCA}}, 0x6FFF,
       0xFFF, 0x00},
      {"X1-017, 1 kB at 0x7000 with 0x7EF9 = 0x84", 82, 0, {{low, 0x7EF9, 0x84}}, {{low, 0x7EF9, 0x00}}, 0x73FF,
       0x13FF, 0x00},
      {"Sunsoft-4, 0xF000 bit 4", 68, 0, {{prg, 0xF000, 0x10}}, {{prg, 0xF000, 0x6F}}, 0x7123, 0x1123, 0xFF},
      {"VRC7b, 0xE000 bit 7", 85, 1, {{prg, 0xE000, 0x80}}, {{prg, 0xE000, 0x7F}}, 0x6123, 0x123, 0xFF},
  };
  const auto run = [](const std::vector<NesRegWrite>& writes) {
    for (const NesRegWrite& w : writes) {
      if (w.cycle == NesCycle::Low)
        NesWriteLow(w.address, w.value);
      else
        NesWritePrg(w.address, w.value);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::NesImage image = sim::MakeNesDemo(c.mapper, 0, -1, c.submapper);
    if (image.prgRamBytes == 0) image.prgRamBytes = 0x2000, image.battery = true;
    NesBench bench(image);
    NesSetupPorts();
    sim::NesExtension& cart = bench.Extension();
    const uint8_t was = cart.PrgRam().at(c.cell);
    NesWriteLow(c.at, uint8_t(~was));
    EXPECT_EQ(Work(c.at), c.offReads);
    EXPECT_EQ(cart.PrgRam()[c.cell], was);
    run(c.on);
    EXPECT_EQ(Work(c.at), was);
    NesWriteLow(c.at, uint8_t(~was));
    EXPECT_EQ(cart.PrgRam()[c.cell], uint8_t(~was));
    run(c.off);
    NesWriteLow(c.at, was);
    EXPECT_EQ(cart.PrgRam()[c.cell], uint8_t(~was));
    EXPECT_EQ(Work(c.at), c.offReads);
    EXPECT_EQ(cart.StrayWrites(), 0u);
  }
  // The X1-017's regions end at 0x73FF; past them, even with all three on, the
  // pull-downs answer.
  NesBench bench(sim::MakeNesDemo(82));
  NesSetupPorts();
  for (const NesRegWrite& w : {NesRegWrite{low, 0x7EF7, 0xCA}, {low, 0x7EF8, 0x69}, {low, 0x7EF9, 0x84}})
    NesWriteLow(w.address, w.value);
  EXPECT_EQ(Work(0x7400), 0x00);
  EXPECT_EQ(Work(0x7F00), 0x00);
  EXPECT_EQ(bench.Extension().PrgRam().size(), 0x1400u);
}

// A dump that takes a mapper 153 cartridge for an FCG-1/2 one writes its bank
// registers at 0x6000-0x600F: with the RAM enabled they land in the save, and the
// bank does not move.
TEST(SimNesBoards, Mapper153TakesRegisterWritesAt0x6000IntoItsSave) {
  sim::NesImage image = sim::MakeNesDemo(153);
  NesBench bench(image);
  NesSetupPorts();
  NesWritePrg(0x800D, 0x20);
  const std::vector<uint8_t> before = bench.Extension().PrgRam();
  for (uint16_t reg = 0; reg < 9; ++reg) NesWriteLow(0x6000 + reg, uint8_t(reg + 2));
  std::vector<uint8_t> expected = before;
  for (uint16_t reg = 0; reg < 9; ++reg) expected[reg] = uint8_t(reg + 2);
  EXPECT_TRUE(bench.Extension().PrgRam() == expected);
  EXPECT_EQ(Prg(0x8000), image.prg[0]);
}

// Program ROM A18 is bit 0 of the character register that PPU A10-A11 pick: all
// four set moves all of 0x8000-0xFFFF to the second 256 kB; one alone only the
// 1 kB stripes it is picked for.
TEST(SimNesBoards, Mapper153OuterHalfFollowsTheCharacterRegisterInUse) {
  sim::NesImage image = sim::MakeNesDemo(153);
  ASSERT_EQ(image.prg.size(), 0x80000u);
  NesBench bench(image);
  NesSetupPorts();
  NesWritePrg(0x8008, 2);
  for (uint16_t reg = 0; reg < 4; ++reg) NesWritePrg(0x8000 + reg, 1);
  struct Case {
    uint32_t cpu, offset;
  };
  for (const Case& c : {Case{0x8000, 0x40000 + 2 * 0x4000}, Case{0x8C05, 0x40000 + 2 * 0x4000 + 0xC05},
                        Case{0xC000, 0x40000 + 15 * 0x4000}, Case{0xFFFC, 0x40000 + 15 * 0x4000 + 0x3FFC}})
    EXPECT_EQ(Prg(c.cpu), image.prg[c.offset]) << std::hex << c.cpu;
  for (uint16_t reg = 1; reg < 4; ++reg) NesWritePrg(0x8000 + reg, 0);
  for (const Case& c : {Case{0x8005, 0x40000 + 2 * 0x4000 + 5}, Case{0x8405, 2 * 0x4000 + 0x405},
                        Case{0xF005, 0x40000 + 15 * 0x4000 + 0x3005}, Case{0xFC05, 15 * 0x4000 + 0x3C05}})
    EXPECT_EQ(Prg(c.cpu), image.prg[c.offset]) << std::hex << c.cpu;
}

// ---- AxROM -----------------------------------------------------------------------

// 3 written where bank 0 holds 5: the boards with the bus conflict latch 3 AND 5.
TEST(SimNesBoards, AxromWritePathsWithAndWithoutTheBusConflict) {
  struct Case {
    const char* what;
    unsigned submapper;
    bool nes2, conflict;
  };
  const Case cases[] = {
      {"ANROM", 1, true, false},
      {"AMROM", 2, true, true},
      {"AOROM (NES 2.0 submapper 0)", 0, true, true},
      {"iNES 1.0", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::NesImage image = sim::MakeNesDemo(7, 256, 0, c.submapper);
    image.nes2 = c.nes2;
    ASSERT_EQ(image.prg[0x105], 5);  // the demo's bank table in bank 0
    NesBench bench(image);
    NesSetupPorts();
    NesWritePrg(0x8105, 3);
    EXPECT_EQ(Prg(0x8000), image.prg[size_t(c.conflict ? 1 : 3) * 0x8000]);
    // Through the table every board takes the bank as written: bank 6's table too.
    const uint32_t here = c.conflict ? 1 : 3;
    ASSERT_EQ(image.prg[here * 0x8000 + 0x106], 6);
    NesWritePrg(0x8106, 6);
    EXPECT_EQ(Prg(0xFFF0), image.prg[6 * 0x8000 + 0x7FF0]);
    EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
  }
}

// ---- MMC1 boards with character RAM ----------------------------------------------

// SUROM: bank 16 and up only with CHR bank bit 4; in the 4 kB mode the register
// PPU A12 picks (CPU A12 on this extension), in the 8 kB mode CHR bank 0 alone.
TEST(SimNesBoards, SuromSecondHalfNeedsCharacterBit4) {
  sim::NesImage image = sim::MakeNesDemo(1, 0, -1, 1);
  ASSERT_EQ(image.prg.size(), 0x80000u);
  NesBench bench(image);
  NesSetupPorts();
  Mmc1(0xE000, 2);
  struct Step {
    const char* what;
    uint8_t control, chr0, chr1;
    uint32_t cpu;
    uint32_t bank;  // 16 kB
  };
  const Step steps[] = {
      {"first half", 0x0C, 0x00, 0x00, 0x8123, 2},
      {"first half, fixed bank", 0x0C, 0x00, 0x00, 0xC123, 15},
      {"bit 4 of CHR bank 0", 0x0C, 0x10, 0x00, 0x8123, 18},
      {"the fixed bank of the second half", 0x0C, 0x10, 0x00, 0xC123, 31},
      {"8 kB mode: CHR bank 1 is not used", 0x0C, 0x00, 0x10, 0x9123, 2},
      {"4 kB mode, A12 low: CHR bank 0", 0x1C, 0x00, 0x10, 0x8123, 2},
      {"4 kB mode, A12 high: CHR bank 1", 0x1C, 0x00, 0x10, 0x9123, 18},
      {"4 kB mode, A12 high, fixed bank", 0x1C, 0x00, 0x10, 0xD123, 31},
      {"4 kB mode, A12 low, fixed bank", 0x1C, 0x00, 0x10, 0xC123, 15},
  };
  for (const Step& s : steps) {
    Mmc1(0x8000, s.control);
    Mmc1(0xA000, s.chr0);
    Mmc1(0xC000, s.chr1);
    EXPECT_EQ(Prg(s.cpu), image.prg[s.bank * 0x4000 + (s.cpu & 0x3FFF)]) << s.what;
  }
  // Bit 4 is an address line here, not SNROM's RAM disable: the RAM answers with it set.
  Mmc1(0x8000, 0x0C);
  Mmc1(0xA000, 0x10);
  NesWriteLow(0x6010, 0x3C);
  EXPECT_EQ(bench.Extension().PrgRam()[0x10], 0x3C);
  EXPECT_EQ(Work(0x6010), 0x3C);
  EXPECT_EQ(bench.Extension().StrayWrites(), 0u);
}

TEST(SimNesBoards, SnromBit4StillTurnsItsRamOff) {
  sim::NesImage image = sim::MakeNesDemo(1, 256, 0);
  image.prgRamBytes = 0x2000;
  image.battery = true;
  NesBench bench(image);
  NesSetupPorts();
  ASSERT_EQ(bench.Extension().BoardName(), "MMC1 (SxROM)");
  NesWriteLow(0x6010, 0x3C);
  ASSERT_EQ(bench.Extension().PrgRam()[0x10], 0x3C);
  Mmc1(0xA000, 0x10);
  NesWriteLow(0x6010, 0xC3);
  EXPECT_EQ(bench.Extension().PrgRam()[0x10], 0x3C);
  EXPECT_EQ(Work(0x6010), 0xFF);
}

// SOROM: CHR bit 3 picks the chip, 0 the volatile one, 1 the battery-backed one;
// only the battery-backed chip is the save.
TEST(SimNesBoards, SoromBit3PicksTheChip) {
  sim::NesImage image = sim::MakeNesDemo(1, 0, -1, 2);
  NesBench bench(image);
  NesSetupPorts();
  sim::NesExtension& cart = bench.Extension();
  ASSERT_EQ(cart.PrgRam().size(), 0x2000u);
  ASSERT_EQ(cart.WorkRam().size(), 0x2000u);
  struct Step {
    const char* what;
    uint8_t control, chr0, chr1;
    uint16_t cpu;
    bool battery;
  };
  const Step steps[] = {
      {"8 kB mode, bit 3 clear", 0x0C, 0x00, 0x08, 0x6100, false},
      {"8 kB mode, bit 3 set", 0x0C, 0x08, 0x00, 0x7101, true},
      {"4 kB mode, A12 low: CHR bank 0", 0x1C, 0x08, 0x00, 0x6102, true},
      {"4 kB mode, A12 high: CHR bank 1", 0x1C, 0x08, 0x00, 0x7103, false},
      {"4 kB mode, A12 high, bank 1 set", 0x1C, 0x00, 0x08, 0x7104, true},
  };
  uint8_t value = 0x40;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Mmc1(0x8000, s.control);
    Mmc1(0xA000, s.chr0);
    Mmc1(0xC000, s.chr1);
    const std::vector<uint8_t> save = cart.PrgRam(), work = cart.WorkRam();
    const uint64_t workWrites = cart.WorkRamWrites();
    NesWriteLow(s.cpu, ++value);
    const size_t at = s.cpu & 0x1FFF;
    EXPECT_EQ((s.battery ? cart.PrgRam() : cart.WorkRam())[at], value);
    EXPECT_TRUE((s.battery ? cart.WorkRam() : cart.PrgRam()) == (s.battery ? work : save));
    EXPECT_EQ(cart.WorkRamWrites(), workWrites + (s.battery ? 0 : 1));
    EXPECT_EQ(Work(s.cpu), value);
  }
  EXPECT_TRUE(cart.SaveBytes() == cart.PrgRam());
  EXPECT_EQ(cart.StrayWrites(), 0u);
}

// SXROM: CHR bits 3 and 2 are RAM A13 and A14, four 8 kB pages of one 32 kB chip;
// bit 4 the 256 kB half as on SUROM.
TEST(SimNesBoards, SxromFourRamPagesAndTheSecondHalf) {
  sim::NesImage image = sim::MakeNesDemo(1, 0, -1, 4);
  ASSERT_EQ(image.prg.size(), 0x80000u);
  NesBench bench(image);
  NesSetupPorts();
  sim::NesExtension& cart = bench.Extension();
  ASSERT_EQ(cart.PrgRam().size(), 0x8000u);
  struct Page {
    uint8_t chr0;
    uint32_t page;
  };
  const Page pages[] = {{0x00, 0}, {0x04, 1}, {0x08, 2}, {0x0C, 3}, {0x1C, 3}, {0x13, 0}};
  for (const Page& p : pages) {
    Mmc1(0xA000, p.chr0);
    NesWriteLow(0x6123, uint8_t(0xB0 + p.chr0));
    EXPECT_EQ(cart.PrgRam()[p.page * 0x2000 + 0x123], 0xB0 + p.chr0) << int(p.chr0);
  }
  // Four different cells now, each read back through its own page.
  for (const Page& p : pages) {
    Mmc1(0xA000, p.chr0);
    EXPECT_EQ(Work(0x6123), cart.PrgRam()[p.page * 0x2000 + 0x123]) << int(p.chr0);
  }
  std::set<uint8_t> cells;
  for (uint32_t page = 0; page < 4; ++page) cells.insert(cart.PrgRam()[page * 0x2000 + 0x123]);
  EXPECT_EQ(cells.size(), 4u);
  Mmc1(0xE000, 1);
  Mmc1(0xA000, 0x10);
  EXPECT_EQ(Prg(0x8040), image.prg[17 * 0x4000 + 0x40]);
  Mmc1(0xA000, 0x00);
  EXPECT_EQ(Prg(0x8040), image.prg[1 * 0x4000 + 0x40]);
  EXPECT_EQ(cart.StrayWrites(), 0u);
}

// ---- MMC6 ------------------------------------------------------------------------

TEST(SimNesBoards, Mmc6RamEnableAndHalfProtects) {
  sim::NesImage image = sim::MakeNesDemo(4, 0, -1, 1);
  NesBench bench(image);
  NesSetupPorts();
  sim::NesExtension& cart = bench.Extension();
  ASSERT_EQ(cart.PrgRam().size(), 0x400u);
  // Known cells first: 0x11 in the lower half, 0x22 in the upper one.
  NesWritePrg(0x8000, 0x20);
  NesWritePrg(0xA001, 0xF0);
  NesWriteLow(0x7005, 0x11);
  NesWriteLow(0x7205, 0x22);
  ASSERT_EQ(cart.PrgRam()[0x005], 0x11);
  ASSERT_EQ(cart.PrgRam()[0x205], 0x22);
  struct Step {
    const char* what;
    uint8_t select, protect;  // 0x8000, then 0xA001
    int lower, upper;         // what 0x7005 / 0x7205 read; -1: nothing answers
    bool lowerWrites, upperWrites;
  };
  const Step steps[] = {
      {"both halves open", 0x20, 0xF0, 0x11, 0x22, true, true},
      {"both readable, neither writable", 0x20, 0xA0, 0x11, 0x22, false, false},
      {"lower half alone", 0x20, 0x30, 0x11, 0x00, true, false},
      {"upper half alone, read only", 0x20, 0x80, 0x00, 0x22, false, false},
      {"write enables without the read enables", 0x20, 0x50, -1, -1, false, false},
      {"neither readable", 0x20, 0x00, -1, -1, false, false},
      {"RAM off in 0x8000: 0xA001 takes nothing", 0x00, 0xF0, -1, -1, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    NesWritePrg(0x8000, 0x20);
    NesWritePrg(0xA001, 0xF0);
    NesWriteLow(0x7005, 0x11);
    NesWriteLow(0x7205, 0x22);
    NesWritePrg(0x8000, s.select);
    NesWritePrg(0xA001, s.protect);
    EXPECT_EQ(Work(0x7005), s.lower < 0 ? 0xFF : s.lower);
    EXPECT_EQ(Work(0x7205), s.upper < 0 ? 0xFF : s.upper);
    NesWriteLow(0x7005, 0x33);
    NesWriteLow(0x7205, 0x44);
    EXPECT_EQ(cart.PrgRam()[0x005], s.lowerWrites ? 0x33 : 0x11);
    EXPECT_EQ(cart.PrgRam()[0x205], s.upperWrites ? 0x44 : 0x22);
  }
  // Mirrored through 0x7000-0x7FFF, A9 picking the half; nothing at 0x6000-0x6FFF.
  NesWritePrg(0x8000, 0x20);
  NesWritePrg(0xA001, 0xF0);
  NesWriteLow(0x7005, 0x11);
  NesWriteLow(0x7205, 0x22);
  EXPECT_EQ(Work(0x7405), 0x11);
  EXPECT_EQ(Work(0x7E05), 0x22);
  EXPECT_EQ(Work(0x6005), 0xFF);
  NesWriteLow(0x6005, 0x55);
  EXPECT_EQ(cart.PrgRam()[0x005], 0x11);
  // Turning the RAM off in 0x8000 clears 0xA001: on again, it stays closed.
  NesWritePrg(0x8000, 0x00);
  NesWritePrg(0x8000, 0x20);
  EXPECT_EQ(Work(0x7005), 0xFF);
  EXPECT_EQ(cart.StrayWrites(), 0u);
}

// The MMC6's RAM is inside the chip: 1 kB whatever a header says of RAM, kept by
// the battery where the cartridge has one.
TEST(SimNesBoards, Mmc6RamIsTheChipsOwnKilobyte) {
  struct Case {
    const char* what;
    uint32_t battery, work;
    bool flag;
    size_t kept, volatileBytes;
  };
  const Case cases[] = {
      {"1 kB PRG-NVRAM", 0x400, 0, true, 0x400, 0},
      {"8 kB PRG-NVRAM", 0x2000, 0, true, 0x400, 0},
      {"no sizes, the battery flag", 0, 0, true, 0x400, 0},
      {"1 kB PRG-RAM", 0, 0x400, false, 0, 0x400},
      {"nothing", 0, 0, false, 0, 0x400},
  };
  for (const Case& c : cases) {
    sim::NesImage image = sim::MakeNesDemo(4, 0, -1, 1);
    image.prgRamBytes = c.battery;
    image.prgVolatileBytes = c.work;
    image.battery = c.flag;
    sim::NesImage back;
    std::string error;
    ASSERT_TRUE(sim::ParseINes(sim::INesBytes(image), back, error)) << error;
    NesBench bench(back);
    EXPECT_EQ(bench.Extension().PrgRam().size(), c.kept) << c.what;
    EXPECT_EQ(bench.Extension().WorkRam().size(), c.volatileBytes) << c.what;
    NesSetupPorts();
    NesWritePrg(0x8000, 0x20);
    NesWritePrg(0xA001, 0xF0);
    NesWriteLow(0x7234, 0x5C);
    EXPECT_EQ(Work(0x7634), 0x5C) << c.what;
  }
}

// ---- MMC5 ------------------------------------------------------------------------

// The eight pages of 0x5113 across the chip layouts: which cell page p's byte lands
// in (the battery RAM, then the volatile one, as one space), or none.
TEST(SimNesBoards, Mmc5PagesAcrossTheChipLayouts) {
  struct Case {
    const char* what;
    uint32_t battery, work;
    int cells[8];  // the RAM offset page p's 0x6010 lands at; -1: no chip
  };
  const Case cases[] = {
      {"8 kB", 0x2000, 0, {0x10, 0x10, 0x10, 0x10, -1, -1, -1, -1}},
      {"16 kB: two chips of 8", 0x4000, 0, {0x10, 0x10, 0x10, 0x10, 0x2010, 0x2010, 0x2010, 0x2010}},
      {"32 kB", 0x8000, 0, {0x10, 0x2010, 0x4010, 0x6010, -1, -1, -1, -1}},
      {"64 kB: two chips of 32",
       0x10000,
       0,
       {0x10, 0x2010, 0x4010, 0x6010, 0x8010, 0xA010, 0xC010, 0xE010}},
      {"8 kB battery, 8 kB volatile", 0x2000, 0x2000, {0x10, 0x10, 0x10, 0x10, 0x2010, 0x2010, 0x2010, 0x2010}},
      {"32 kB volatile", 0, 0x8000, {0x10, 0x2010, 0x4010, 0x6010, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::NesImage image = sim::MakeNesDemo(5);
    image.prgRamBytes = c.battery;
    image.prgVolatileBytes = c.work;
    image.battery = c.battery > 0;
    image.nes2 = true;
    NesBench bench(image);
    bench.Untraced();
    NesSetupPorts();
    sim::NesExtension& cart = bench.Extension();
    const auto cell = [&](int at) {
      return size_t(at) < cart.PrgRam().size() ? cart.PrgRam()[size_t(at)]
                                               : cart.WorkRam()[size_t(at) - cart.PrgRam().size()];
    };
    // Without 0x5102 = 2 and 0x5103 = 1 no page takes a write.
    NesWriteLow(0x5113, 0);
    const uint8_t before = cell(0x10);
    NesWriteLow(0x6010, uint8_t(~before));
    EXPECT_EQ(cell(0x10), before);
    NesWriteLow(0x5102, 2);
    NesWriteLow(0x5103, 1);
    for (int p = 0; p < 8; ++p) {
      NesWriteLow(0x5113, uint8_t(p));
      NesWriteLow(0x6010, uint8_t(0xA0 + p));
      if (c.cells[p] >= 0) {
        EXPECT_EQ(cell(c.cells[p]), 0xA0 + p) << "page " << p;
      }
    }
    for (int p = 0; p < 8; ++p) {
      NesWriteLow(0x5113, uint8_t(p));
      const int last = [&] {  // the last page written to the same cell
        int q = -1;
        for (int r = 0; r < 8; ++r)
          if (c.cells[r] == c.cells[p]) q = r;
        return q;
      }();
      EXPECT_EQ(Work(0x6010), c.cells[p] < 0 ? 0xFF : 0xA0 + last) << "page " << p;
      // The same page through the program window at 0x8000 (0x5114, bit 7 clear: RAM).
      NesWriteLow(0x5114, uint8_t(p));
      EXPECT_EQ(Prg(0x8010), c.cells[p] < 0 ? 0xFF : 0xA0 + last) << "window, page " << p;
    }
    EXPECT_EQ(cart.WorkRamWrites() > 0, c.work > 0);
    EXPECT_EQ(cart.StrayWrites(), 0u);
  }
}

// ---- Namco 163 -------------------------------------------------------------------

// The chip RAM behind the address port 0xF800 and the data port 0x4800-0x4FFF:
// explicit addresses, the step bit on writes and on reads (one step per cycle, at
// its falling clock), the wrap at 127.
TEST(SimNesBoards, Namco163ChipRamThroughItsPorts) {
  sim::NesImage image = sim::MakeNesDemo(19);
  image.battery = true;
  NesBench bench(image);
  NesSetupPorts();
  sim::SimulatedCard& card = bench.Fixture().Card();
  sim::NesExtension& cart = bench.Extension();
  ASSERT_EQ(cart.ChipRam().size(), 128u);
  // Every cell at its own address, no step.
  for (int i = 0; i < 128; ++i) {
    NesWritePrg(0xF800, uint8_t(i));
    LowWriteCycle(card, 0x4800, uint8_t(i * 3 + 1));
  }
  for (int i = 0; i < 128; ++i) EXPECT_EQ(cart.ChipRam()[size_t(i)], uint8_t(i * 3 + 1)) << i;
  // Without the step bit reads stay on their cell.
  NesWritePrg(0xF800, 0x10);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LowReadCycle(card, 0x4800), cart.ChipRam()[0x10]);
  // With it each read cycle moves on, anywhere in 0x4800-0x4FFF, and 127 wraps to 0.
  NesWritePrg(0xF800, 0x80 | 0x7D);
  for (uint16_t port : {0x4800, 0x4FFF, 0x4ABC, 0x4800}) {
    static int n = 0;
    EXPECT_EQ(LowReadCycle(card, port), cart.ChipRam()[size_t((0x7D + n++) & 0x7F)]) << std::hex << port;
  }
  // Writes with the step bit fill consecutive cells.
  NesWritePrg(0xF800, 0x80 | 0x40);
  for (int i = 0; i < 4; ++i) LowWriteCycle(card, 0x4800, uint8_t(0xE0 + i));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cart.ChipRam()[size_t(0x40 + i)], 0xE0 + i);
  EXPECT_EQ(cart.ChipRam()[0x44], uint8_t(0x44 * 3 + 1));
  // Below the data port nothing answers; the ROM is not the port.
  NesWritePrg(0xF800, 0x40);
  EXPECT_EQ(LowReadCycle(card, 0x4000 | 0x0800 | 0x1000), 0xFF);  // 0x5800
  EXPECT_EQ(Prg(0xC800), image.prg[0x0800]);  // 0xC000 holds page 0 after power-up
  EXPECT_EQ(cart.StrayWrites(), 0u);
  // With the battery and no 8 kB RAM, the save is the chip's 128 bytes.
  EXPECT_TRUE(cart.SaveBytes() == cart.ChipRam());
}

// 0xF800 is the work RAM's write protect as well: bits 4-7 must hold 0100, a set bit
// 0-3 closes its 2 kB quarter.
TEST(SimNesBoards, Namco163AddressPortIsTheWorkRamProtect) {
  sim::NesImage image = sim::MakeNesDemo(19);
  image.prgRamBytes = 0x2000;
  image.battery = true;
  NesBench bench(image);
  NesSetupPorts();
  sim::NesExtension& cart = bench.Extension();
  struct Case {
    uint8_t port;
    bool quarters[4];
  };
  const Case cases[] = {
      {0x40, {true, true, true, true}},     {0x41, {false, true, true, true}},
      {0x4A, {true, false, true, false}},   {0x4F, {false, false, false, false}},
      {0x00, {false, false, false, false}}, {0xC0, {false, false, false, false}},
      {0x50, {false, false, false, false}},
  };
  uint8_t value = 0;
  for (const Case& c : cases) {
    NesWritePrg(0xF800, c.port);
    for (int q = 0; q < 4; ++q) {
      const uint16_t cpu = uint16_t(0x6000 + q * 0x800 + 0x12);
      const uint8_t old = cart.PrgRam()[cpu & 0x1FFF];
      NesWriteLow(cpu, ++value);
      EXPECT_EQ(cart.PrgRam()[cpu & 0x1FFF], c.quarters[q] ? value : old) << std::hex << int(c.port) << " " << q;
      EXPECT_EQ(Work(cpu), cart.PrgRam()[cpu & 0x1FFF]);
    }
  }
  // The save: the 8 kB RAM, then the chip's 128 bytes.
  std::vector<uint8_t> expected = cart.PrgRam();
  expected.insert(expected.end(), cart.ChipRam().begin(), cart.ChipRam().end());
  EXPECT_TRUE(cart.SaveBytes() == expected);
}

// ---- save= ----------------------------------------------------------------------

struct SaveCase {
  const char* what;
  std::string preset;  // without save=
  size_t bytes;
  // One bus write that changes the battery memory at save offset `changed`.
  std::function<void(sim::SimulatedCard&)> write;
  size_t changed;
};

// A save file is loaded at the start, the change the bus made written back at the
// re-plug (as a new file renamed over the old one), left alone when nothing
// changed, and made when there was none.
TEST(SimNesBoards, SaveFilesRoundTrip) {
  TempDir dir;
  sim::NesImage file = sim::MakeNesDemo(4, 128, 64);  // an iNES 1.0 file with the battery: 8 kB
  file.battery = true;
  ASSERT_TRUE(WriteFileBytes(dir.Path("mmc3.nes"), sim::INesBytes(file)));
  const SaveCase cases[] = {
      {"MMC3 demo", "nes:demo:4,wram=8", 0x2000,
       [](sim::SimulatedCard&) {
         NesWritePrg(0xA001, 0x80);
         NesWriteLow(0x6123, 0x99);
       },
       0x123},
      {"MMC3 file", "nes:" + dir.Path("mmc3.nes"), 0x2000,
       [](sim::SimulatedCard&) {
         NesWritePrg(0xA001, 0x80);
         NesWriteLow(0x7FFF, 0x99);
       },
       0x1FFF},
      {"SOROM: the battery chip", "nes:demo:1,sub=2", 0x2000,
       [](sim::SimulatedCard&) {
         Mmc1(0xA000, 0x08);
         NesWriteLow(0x6001, 0x99);
       },
       0x1},
      {"SXROM: page 3", "nes:demo:1,sub=4", 0x8000,
       [](sim::SimulatedCard&) {
         Mmc1(0xA000, 0x0C);
         NesWriteLow(0x6002, 0x99);
       },
       0x6002},
      {"MMC6", "nes:demo:4,sub=1", 0x400,
       [](sim::SimulatedCard&) {
         NesWritePrg(0x8000, 0x20);
         NesWritePrg(0xA001, 0xF0);
         NesWriteLow(0x7203, 0x99);
       },
       0x203},
      {"MMC5, 64 kB: page 7", "nes:demo:5,wram=64", 0x10000,
       [](sim::SimulatedCard&) {
         NesWriteLow(0x5102, 2);
         NesWriteLow(0x5103, 1);
         NesWriteLow(0x5113, 7);
         NesWriteLow(0x6004, 0x99);
       },
       0xE004},
      {"mapper 153", "nes:demo:153", 0x2000,
       [](sim::SimulatedCard&) {
         NesWritePrg(0x800D, 0x20);
         NesWriteLow(0x6005, 0x99);
       },
       0x5},
      {"Namco 163, chip RAM alone", "nes:demo:19", 128,
       [](sim::SimulatedCard& card) {
         NesWritePrg(0xF800, 0x06);
         LowWriteCycle(card, 0x4800, 0x99);
       },
       0x6},
      {"Namco 163, 8 kB RAM and chip RAM", "nes:demo:19,wram=8", 0x2000 + 128,
       [](sim::SimulatedCard& card) {
         NesWritePrg(0xF800, 0x07);
         LowWriteCycle(card, 0x4800, 0x99);
       },
       0x2007},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Path("game.sav");
    std::vector<uint8_t> save = testing::RandomBytes(c.bytes, uint32_t(c.bytes));
    save[c.changed] = 0x66;
    ASSERT_TRUE(WriteFileBytes(path, save));
    testing::BenchFixture fixture("none");
    fixture.Card().SetTrace(nullptr);
    std::string error;
    ASSERT_TRUE(fixture.Bench().Apply(c.preset + ",save=" + path, error)) << error;
    auto cart = std::dynamic_pointer_cast<sim::NesExtension>(fixture.Bench().Plugged());
    ASSERT_TRUE(cart);
    EXPECT_TRUE(cart->SaveBytes() == save);
    EXPECT_NE(cart->Describe().find(path), std::string::npos);
    // Nothing changed: the re-plug leaves the file itself in place.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(fixture.Bench().Apply(c.preset + ",save=" + path, error)) << error;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // One write on the bus, and the re-plug keeps it.
    NesSetupPorts();
    c.write(fixture.Card());
    save[c.changed] = 0x99;
    ASSERT_TRUE(fixture.Bench().Apply("nes:none", error)) << error;
    EXPECT_TRUE(ReadFileBytes(path) == save);
    // No file yet: the first write-back makes it.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_TRUE(fixture.Bench().Apply(c.preset + ",save=" + path, error)) << error;
    cart = std::dynamic_pointer_cast<sim::NesExtension>(fixture.Bench().Plugged());
    const std::vector<uint8_t> fresh = cart->SaveBytes();
    ASSERT_TRUE(fixture.Bench().Apply("nes:none", error)) << error;
    EXPECT_TRUE(ReadFileBytes(path) == fresh);
    // Any other size is refused, and says the size it takes.
    std::vector<uint8_t> longer = save;
    longer.push_back(0);
    ASSERT_TRUE(WriteFileBytes(path, longer));
    EXPECT_FALSE(fixture.Bench().Apply(c.preset + ",save=" + path, error));
    EXPECT_NE(error.find("exactly"), std::string::npos) << error;
  }
}

// The volatile chip is no part of the save: SOROM's first chip written, the file
// stays as it was.
TEST(SimNesBoards, SoromVolatileChipIsNotSaved) {
  TempDir dir;
  const std::string path = dir.Path("sorom.sav");
  const std::vector<uint8_t> save = testing::RandomBytes(0x2000, 7);
  ASSERT_TRUE(WriteFileBytes(path, save));
  testing::BenchFixture fixture("none");
  std::string error;
  ASSERT_TRUE(fixture.Bench().Apply("nes:demo:1,sub=2,save=" + path, error)) << error;
  auto cart = std::dynamic_pointer_cast<sim::NesExtension>(fixture.Bench().Plugged());
  NesSetupPorts();
  Mmc1(0xA000, 0x00);
  NesWriteLow(0x6001, uint8_t(~cart->WorkRam()[1]));
  EXPECT_EQ(cart->WorkRamWrites(), 1u);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_TRUE(fixture.Bench().Apply("nes:none", error)) << error;
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(ReadFileBytes(path) == save);
}

// ---- Presets ---------------------------------------------------------------------

TEST(SimNesBoards, PresetsOfTheWirings) {
  struct Case {
    std::string preset, describe;
  };
  const Case cases[] = {
      {"nes:demo:1,sub=1", "mapper 1 (MMC1 (SUROM)), 512 kB PRG ROM, 8 kB CHR RAM, 8 kB battery RAM"},
      {"nes:demo:1,sub=2", "mapper 1 (MMC1 (SOROM)), 256 kB PRG ROM, 8 kB CHR RAM, 8 kB battery RAM, 8 kB work RAM"},
      {"nes:demo:1,sub=4", "mapper 1 (MMC1 (SXROM)), 512 kB PRG ROM, 8 kB CHR RAM, 32 kB battery RAM"},
      {"nes:demo:1,chr=ram,ram=8,wram=8", "mapper 1 (MMC1 (SOROM)), 128 kB PRG ROM, 8 kB CHR RAM, 8 kB battery RAM, 8 kB work RAM"},
      {"nes:demo:1,chr=ram,wram=32", "mapper 1 (MMC1 (SXROM)), 128 kB PRG ROM, 8 kB CHR RAM, 32 kB battery RAM"},
      {"nes:demo:1,prg=512,chr=ram,wram=8", "mapper 1 (MMC1 (SUROM)), 512 kB PRG ROM, 8 kB CHR RAM, 8 kB battery RAM"},
      {"nes:demo:1,chr=ram,ram=8", "mapper 1 (MMC1 (SxROM)), 128 kB PRG ROM, 8 kB CHR RAM, 8 kB work RAM"},
      {"nes:demo:4,sub=1", "mapper 4 (MMC6 (HKROM)), 128 kB PRG ROM, 64 kB CHR ROM, 1 kB battery RAM"},
      {"nes:demo:4,sub=1,wram=0,ram=1", "mapper 4 (MMC6 (HKROM)), 128 kB PRG ROM, 64 kB CHR ROM, 1 kB work RAM"},
      {"nes:demo:5,wram=32,ram=8", "mapper 5 (MMC5 (ExROM)), 128 kB PRG ROM, 128 kB CHR ROM, 32 kB battery RAM, 8 kB work RAM"},
      {"nes:demo:7", "mapper 7 (AxROM (ANROM)), 128 kB PRG ROM, 8 kB CHR RAM"},
      {"nes:demo:7,sub=0", "mapper 7 (AxROM (AOROM)), 128 kB PRG ROM, 8 kB CHR RAM"},
      {"nes:demo:7,sub=2", "mapper 7 (AxROM (AMROM)), 128 kB PRG ROM, 8 kB CHR RAM"},
      {"nes:demo:16,sub=4", "mapper 16 (Bandai FCG-1/FCG-2), 128 kB PRG ROM, 64 kB CHR ROM"},
      {"nes:demo:153", "mapper 153 (Bandai FCG (LZ93D50 with SRAM)), 512 kB PRG ROM, 8 kB CHR RAM, 8 kB battery RAM"},
      {"nes:demo:16,sub=5", "mapper 16 (Bandai FCG (LZ93D50)), 128 kB PRG ROM, 64 kB CHR ROM, 256 bytes of serial EEPROM"},
      {"nes:demo:16,sub=5,wram=0", "mapper 16 (Bandai FCG (LZ93D50)), 128 kB PRG ROM, 64 kB CHR ROM"},
      {"nes:demo:159", "mapper 159 (Bandai FCG (LZ93D50 with 24C01)), 128 kB PRG ROM, 64 kB CHR ROM, 128 bytes of serial EEPROM"},
      {"nes:demo:19,save=SAVE", "mapper 19 (Namco 163), 128 kB PRG ROM, 128 kB CHR ROM, 128 bytes of chip RAM kept by the battery"},
      {"nes:demo:13", "mapper 13 (CPROM), 32 kB PRG ROM, 16 kB CHR RAM"},
  };
  TempDir dir;
  testing::BenchFixture fixture("none");
  for (const Case& c : cases) {
    std::string preset = c.preset, describe = "NES extension, " + c.describe;
    if (const size_t at = preset.find("SAVE"); at != std::string::npos) {
      preset.replace(at, 4, dir.Path("n163.sav"));
      describe += " (" + dir.Path("n163.sav") + ")";
    }
    std::string error;
    ASSERT_TRUE(fixture.Bench().Apply(preset, error)) << preset << ": " << error;
    EXPECT_EQ(fixture.Bench().Plugged()->Describe(), describe);
    // A demo of a wiring goes out as a NES 2.0 file and comes back the same board.
    auto cart = std::dynamic_pointer_cast<sim::NesExtension>(fixture.Bench().Plugged());
    sim::NesImage back;
    ASSERT_TRUE(sim::ParseINes(sim::INesBytes(cart->Image()), back, error)) << error;
    EXPECT_EQ(sim::NesExtension(back).BoardName(), cart->BoardName()) << preset;
  }
}

// Options a board cannot take are refused, saying what it takes.
TEST(SimNesBoards, OptionsABoardCannotTakeAreRefused) {
  TempDir dir;
  sim::NesImage plain = sim::MakeNesDemo(2, 128, 0);  // no battery
  ASSERT_TRUE(WriteFileBytes(dir.Path("ux.nes"), sim::INesBytes(plain)));
  ASSERT_TRUE(WriteFileBytes(dir.Path("short.sav"), std::vector<uint8_t>(0x1000, 0)));
  struct Case {
    std::string preset;
    const char* says;
  };
  const Case cases[] = {
      {"nes:demo:2,wram=8", "no work RAM"},
      {"nes:demo:7,ram=8", "no work RAM"},
      {"nes:demo:16,sub=4,wram=8", "no work RAM"},
      {"nes:demo:4,wram=1", "wram=8"},
      {"nes:demo:4,wram=16", "wram=8"},
      {"nes:demo:4,sub=1,wram=8", "wram=1"},
      {"nes:demo:1,sub=1,chr=32", "chr=ram"},
      {"nes:demo:1,sub=1,prg=256", "512 kB"},
      {"nes:demo:1,sub=2,ram=0", "ram=8,wram=8"},
      {"nes:demo:1,sub=4,wram=8", "wram=32"},
      {"nes:demo:1,prg=512", "SUROM"},
      {"nes:demo:1,prg=512,chr=ram", "wram=8"},
      {"nes:demo:1,wram=16", "wram=8"},
      {"nes:demo:5,wram=32,ram=16", "8 or 32 kB"},
      {"nes:demo:153,wram=0", "wram=8"},
      {"nes:demo:153,chr=64", "chr=ram"},
      {"nes:demo:16,sub=5,wram=8", "256-byte serial EEPROM or none (wram=0)"},
      {"nes:demo:159,wram=0", "128-byte serial EEPROM, no work RAM"},
      {"nes:demo:4,wram=24", "0, 1, 2, 8, 16, 32 or 64"},
      {"nes:demo:4,ram=x", "0, 1, 2, 8, 16, 32 or 64"},
      {"nes:demo:2,save=" + dir.Path("x.sav"), "keeps nothing"},
      {"nes:demo:4,save=" + dir.Path("x.sav"), "keeps nothing"},
      {"nes:demo:4,wram=8,save=" + dir.Path("short.sav"), "exactly"},
      {"nes:demo:4,wram=8,save=", "file name"},
      {"nes:none,save=" + dir.Path("x.sav"), "no option save="},
      {"nes:" + dir.Path("ux.nes") + ",wram=8", "for nes:demo"},
      {"nes:" + dir.Path("ux.nes") + ",save=" + dir.Path("x.sav"), "keeps nothing"},
  };
  sim::Bench bench;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(bench.Apply(c.preset, error)) << c.preset;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.preset << ": " << error;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x.sav")));
}

// ---- Demo cartridges -------------------------------------------------------------

// The wirings' demos: their largest sizes, every 8 kB bank its own, vectors into
// the ROM at the top of every half the character lines switch, the bank table of
// the bus-conflict boards in every 32 kB bank.
TEST(SimNesBoards, DemoCartridgesOfTheWirings) {
  struct Case {
    int mapper;
    unsigned submapper;
    size_t prgBytes;
    size_t stubEvery;  // the vectors at the end of every stretch this long
    bool tableEveryBank;
  };
  const Case cases[] = {
      {1, 1, 0x80000, 0x40000, false}, {1, 2, 0x40000, 0x40000, false}, {1, 4, 0x80000, 0x40000, false},
      {153, 0, 0x80000, 0x40000, false}, {4, 1, 0x20000, 0x20000, false}, {7, 2, 0x20000, 0x8000, true},
      {7, 1, 0x20000, 0x8000, true},   {16, 4, 0x20000, 0x20000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mapper) + "." + std::to_string(c.submapper));
    const sim::NesImage image = sim::MakeNesDemo(c.mapper, 0, -1, c.submapper);
    EXPECT_EQ(image.prg.size(), c.prgBytes);
    std::set<std::string> banks;
    for (size_t b = 0; b < image.prg.size(); b += 0x2000)
      banks.emplace(reinterpret_cast<const char*>(image.prg.data() + b), size_t{0x2000});
    EXPECT_EQ(banks.size(), image.prg.size() / 0x2000);
    for (size_t end = c.stubEvery; end <= image.prg.size(); end += c.stubEvery)
      for (size_t high : {5, 3, 1}) EXPECT_GE(image.prg[end - high], 0x80) << end;
    if (c.tableEveryBank) {
      for (size_t bank = 0; bank < image.prg.size(); bank += 0x8000)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(image.prg[bank + 0x100 + size_t(i)], i) << bank;
    }
    for (int i = 0; i < 256; ++i) ASSERT_EQ(image.prg[image.prg.size() - 0x4000 + size_t(i)], i);
  }
}

}  // namespace
}  // namespace ostrel
