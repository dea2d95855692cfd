// The map decided from the bus, ExHiROM and two-chip boards, the chipset byte and
// the special-chip boards on the bench.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "DumpReportSupport.h"
#include "FakeHost.h"
#include "SnesTestSupport.h"
#include "text/TimeText.h"
#include "sim/Bench.h"
#include "sim/SnesRomImage.h"
#include "checks/Verdict.h"
#include "snes/SnesContacts.h"
#include "snes/SnesControls.h"
#include "snes/SnesDump.h"
#include "snes/SnesOperations.h"
#include "snes/SnesSram.h"

namespace ostrel {
namespace {

using sim::SnesBoardMap;
using testing::FakeHost;
using testing::LowerTempDir;
using testing::OperationHarness;
using testing::SnesBench;

constexpr int kStatus = IDC_SNES_STATUS;
constexpr int kStats = IDC_SNES_STATISTICS;

size_t HeaderAt(SnesBoardMap map) {
  return sim::SnesHeaderOffset(map);
}

// A ROM image of random bytes with a valid header for `map`: the size code
// rounded up to the next power of two, the checksum over the ROM as the board
// mirrors it.
struct CartRecipe {
  SnesBoardMap map;
  size_t romKb;
  size_t ramKb = 0;
  uint8_t chipset = 0x00;
  uint8_t subtype = 0x00;
  uint8_t expansionRamCode = 0;
};

std::vector<uint8_t> RandomImage(const CartRecipe& recipe, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> rom(recipe.romKb * 1024);
  for (auto& b : rom) b = static_cast<uint8_t>(rng());
  const size_t h = HeaderAt(recipe.map);
  const char* title = "RANDOM TEST CARTRIDGE";
  std::memcpy(&rom[h], title, 21);
  rom[h + 21] = recipe.map == SnesBoardMap::ExHiRom ? 0x35 : recipe.map == SnesBoardMap::HiRom ? 0x31 : 0x20;
  rom[h + 22] = recipe.chipset;
  int code = 0;
  while ((size_t{1} << code) < recipe.romKb) ++code;
  rom[h + 23] = static_cast<uint8_t>(code);
  int ramCode = 0;
  while (recipe.ramKb && (size_t{1} << ramCode) < recipe.ramKb) ++ramCode;
  rom[h + 24] = static_cast<uint8_t>(ramCode);
  rom[h + 26] = 0x33;  // the expansion header is there
  std::memset(&rom[h - 16], 0, 16);
  rom[h - 3] = recipe.expansionRamCode;
  rom[h - 1] = recipe.subtype;
  rom[h + 60] = 0x00;
  rom[h + 61] = 0x80;
  sim::SnesFixChecksum(rom, h);
  return rom;
}

std::unique_ptr<sim::SnesCartridge> Board(const std::vector<uint8_t>& rom) {
  std::string error;
  auto cart = sim::SnesBoardFromImage(rom, std::nullopt, error);
  EXPECT_TRUE(cart) << error;
  return cart;
}

class SnesMapTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinTime(); }
  void TearDown() override { SetTimeTextSourceForTesting({}); }
  LowerTempDir dir;
};

TEST(SnesMirrorTest, TwoChipRomsRepeatTheirUpperChip) {
  constexpr size_t MB = 1024 * 1024;
  struct Case {
    size_t size, linear, offset;
  } cases[] = {
      {3 * MB, 0x2FFFFF, 0x2FFFFF}, {3 * MB, 0x300000, 0x200000}, {3 * MB, 0x3FFFFF, 0x2FFFFF},
      {3 * MB, 0x400000, 0x000000},  // the whole repeats above the next power of two
      {MB + MB / 2, 0x180000, 0x100000}, {MB + MB / 2, 0x1FFFFF, 0x17FFFF},
      {2 * MB + MB / 2, 0x280000, 0x200000}, {2 * MB + MB / 2, 0x3FFFFF, 0x27FFFF},
      {5 * MB, 0x500000, 0x400000}, {6 * MB, 0x600000, 0x400000}, {6 * MB, 0x7FFFFF, 0x5FFFFF},
      {4 * MB, 0x400000, 0x000000}, {MB, 0x123456, 0x023456},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sim::SnesCartridge::MirroredOffset(c.linear, c.size), c.offset) << c.size << " " << c.linear;
}

TEST(SnesMirrorTest, UpperChipFoundFromTheRepeats) {
  std::mt19937 rng(7);
  std::vector<uint8_t> chip(0x40000);
  for (auto& b : chip) b = static_cast<uint8_t>(rng());
  auto repeated = [&](size_t times) {
    std::vector<uint8_t> half(times * chip.size());
    for (size_t i = 0; i < half.size(); ++i) half[i] = chip[i % chip.size()];
    return half;
  };
  EXPECT_EQ(SnesUpperChipBytes(repeated(1)), chip.size());       // one chip, nothing repeats
  EXPECT_EQ(SnesUpperChipBytes(repeated(2)), chip.size());       // a half
  EXPECT_EQ(SnesUpperChipBytes(repeated(4)), chip.size());       // a quarter
  EXPECT_EQ(SnesUpperChipBytes(repeated(8)), 2 * chip.size());   // no smaller chip than a quarter
  EXPECT_EQ(SnesUpperChipBytes(std::vector<uint8_t>(0x80000, 0xFF)), 0x80000u);  // filler
  std::vector<uint8_t> almost = repeated(2);
  almost.back() ^= 1;
  EXPECT_EQ(SnesUpperChipBytes(almost), almost.size());
  // Quarters A, B: repeats found late still leave every byte of the image written.
  std::vector<uint8_t> other(chip.size());
  for (auto& b : other) b = static_cast<uint8_t>(rng());
  auto quarters = [&](const char* pattern) {
    std::vector<uint8_t> half;
    for (const char* q = pattern; *q; ++q) {
      const auto& part = *q == 'A' ? chip : other;
      half.resize(half.size() + part.size());
      std::copy(part.begin(), part.end(), half.end() - static_cast<std::ptrdiff_t>(part.size()));
    }
    return half;
  };
  EXPECT_EQ(SnesUpperChipBytes(quarters("ABAB")), 2 * chip.size());
  EXPECT_EQ(SnesUpperChipBytes(quarters("AABA")), 4 * chip.size());
  EXPECT_EQ(SnesUpperChipBytes(quarters("AAAB")), 4 * chip.size());
  EXPECT_EQ(SnesUpperChipBytes(quarters("ABAA")), 4 * chip.size());
}

TEST(SnesMirrorTest, ExHiRomImageOrder) {
  EXPECT_EQ(SnesRomAddress(0x000000, SnesMap::ExHiRom), 0xC00000u);
  EXPECT_EQ(SnesRomAddress(0x3FFFFF, SnesMap::ExHiRom), 0xFFFFFFu);
  EXPECT_EQ(SnesRomAddress(0x400000, SnesMap::ExHiRom), 0x400000u);
  EXPECT_EQ(SnesRomAddress(0x40FFC0, SnesMap::ExHiRom), 0x40FFC0u);
  EXPECT_EQ(SnesRomAddress(0x7FFFFF, SnesMap::ExHiRom), 0x7FFFFFu);
  EXPECT_EQ(SnesRomAddress(0x8000, SnesMap::LoRom), 0x010000u);
  EXPECT_EQ(SnesRomAddress(0x8000, SnesMap::HiRom), 0x008000u);
}

TEST(SnesBoardTest, ExHiRomDecodesA23AsTheRomsA22) {
  std::vector<uint8_t> rom = RandomImage({SnesBoardMap::ExHiRom, 8192, 8}, 1);
  auto cart = Board(rom);
  ASSERT_TRUE(cart);
  EXPECT_EQ(cart->Map(), SnesBoardMap::ExHiRom);
  EXPECT_EQ(cart->Read(0x00FFC0, false, true), rom[0x40FFC0]);
  EXPECT_EQ(cart->Read(0x40FFC0, false, true), rom[0x40FFC0]);
  EXPECT_EQ(cart->Read(0x80FFC0, false, true), rom[0x00FFC0]);
  EXPECT_EQ(cart->Read(0xC01234, false, true), rom[0x001234]);
  EXPECT_EQ(cart->Read(0x7FFFFF, false, true), rom[0x7FFFFF]);
  // Static RAM where /ROMSEL is high, 8 kB a bank in banks 0x80-0xBF.
  EXPECT_TRUE(cart->Write(0xA06000, true, true, 0x5A));
  EXPECT_EQ(cart->Ram().Bytes()[0], 0x5A);
  EXPECT_FALSE(cart->Write(0x206000, true, true, 0x5A));
  EXPECT_FALSE(cart->Write(0xA06000, false, true, 0x5A));
}

TEST(SnesBoardTest, LoRomStaticRamAnswersUpToBank7FAndFF) {
  auto cart = sim::MakeSnesCartridge(false, std::vector<uint8_t>(1 << 20, 0xEE), 32 * 1024);
  for (uint32_t bank : {0x70u, 0x7Du, 0x7Eu, 0x7Fu, 0xF0u, 0xFEu, 0xFFu}) {
    EXPECT_EQ(cart->Decode(bank << 16 | 0x1234, false, true).chip, sim::SnesCartridge::Chip::Ram) << bank;
    EXPECT_EQ(cart->Decode(bank << 16 | 0x9234, false, true).chip, sim::SnesCartridge::Chip::Rom) << bank;
  }
  EXPECT_EQ(cart->Decode(0x6F1234, false, true).chip, sim::SnesCartridge::Chip::Rom);
}

TEST(SnesBoardTest, DemoPresetRefusesSizesItsBoardsCannotDecode) {
  struct Case {
    const char* preset;
    bool ok;
  } cases[] = {
      {"snes:demo,rom=8192", false},          {"snes:demo:hirom,rom=8192", false},
      {"snes:demo:lorom,rom=4096", true},     {"snes:demo:hirom,rom=3072", true},
      {"snes:demo,rom=1536", true},           {"snes:demo,rom=3000", false},
      {"snes:demo:exhirom", true},            {"snes:demo:exhirom,rom=8192", true},
      {"snes:demo:exhirom,rom=5120", true},   {"snes:demo:exhirom,rom=4096", false},
      {"snes:demo:exhirom,rom=16384", false},
  };
  for (const Case& c : cases) {
    sim::Bench bench;
    std::string error;
    EXPECT_EQ(bench.Apply(c.preset, error), c.ok) << c.preset << ": " << error;
  }
}

// The score's table of cases: each map's own findings, under every map-mode
// byte one bit away from that map's bytes, still give that map.
TEST(SnesScoreTest, EachMapWinsOnItsMirrorsWhateverOneBitOfTheByteSays) {
  struct Findings {
    SnesMap map;
    int code;
    bool same[kSnesMapProbes];
  } findings[] = {
      {SnesMap::LoRom, 10, {true, true, true, true, true, true}},
      {SnesMap::LoRom, 12, {true, true, true, false, false, true}},
      {SnesMap::HiRom, 11, {false, false, true, true, true, true}},
      {SnesMap::ExHiRom, 13, {false, false, false, true, false, false}},
  };
  const uint8_t canonical[3][2] = {{0x20, 0x30}, {0x21, 0x31}, {0x25, 0x35}};
  for (const Findings& f : findings) {
    for (uint8_t byte : canonical[static_cast<int>(f.map)]) {
      EXPECT_EQ(SnesScoreMaps(f.same, f.code, byte, 3).chosen, f.map) << std::hex << int(byte);
      for (int bit = 0; bit < 8; ++bit) {
        const uint8_t flipped = static_cast<uint8_t>(byte ^ (1u << bit));
        EXPECT_EQ(SnesScoreMaps(f.same, f.code, flipped, 3).chosen, f.map)
            << SnesMapName(f.map) << " " << std::hex << int(flipped);
      }
    }
  }
}

// A real bench board of each map, its map-mode byte flipped one bit at a time.
TEST_F(SnesMapTest, BenchBoardsAreRecognisedWithAFlippedMapModeByte) {
  const CartRecipe recipes[] = {{SnesBoardMap::LoRom, 1024, 8}, {SnesBoardMap::HiRom, 1024, 8},
                             {SnesBoardMap::ExHiRom, 6144, 8}};
  const SnesMap expected[] = {SnesMap::LoRom, SnesMap::HiRom, SnesMap::ExHiRom};
  const uint32_t bases[] = {0x700000, 0x206000, 0xA06000};
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint8_t> rom = RandomImage(recipes[i], 10 + i);
    const size_t h = HeaderAt(recipes[i].map);
    for (int bit = -1; bit < 8; ++bit) {
      std::vector<uint8_t> flipped = rom;
      if (bit >= 0) flipped[h + 21] = static_cast<uint8_t>(flipped[h + 21] ^ (1u << bit));
      sim::SnesFixChecksum(flipped, h);
      SnesBench bench(sim::MakeSnesCartridge(recipes[i].map, flipped, 8192));
      FakeHost host;
      RunVerdict verdict(SnesEdge());
      ASSERT_TRUE(SnesBeginOperation(host, verdict, false));
      SnesAnalyze(host);
      SCOPED_TRACE(std::string(SnesMapName(expected[i])) + " bit " + std::to_string(bit));
      EXPECT_EQ(SnesCurrentMap(), expected[i]);
      EXPECT_EQ(SramBase, bases[i]);
      const uint8_t byte = flipped[h + 21];
      const std::string stats = host.Pane(kStats);
      EXPECT_NE(stats.find(std::string("Map: ") + SnesMapName(expected[i]) + ", by score"), std::string::npos);
      SnesMap named;
      const bool agrees = SnesMapOfByte(byte, named) && named == expected[i];
      EXPECT_EQ(SnesMapDisputed(), !agrees);
      char line[160];
      std::snprintf(line, sizeof line, "Map-mode byte %02X disagrees with the bus, which shows %s, one bit off %02X",
                    byte, SnesMapName(expected[i]), rom[h + 21]);
      EXPECT_EQ(stats.find(line) != std::string::npos, !agrees) << stats;
      if (agrees) continue;
      // While they disagree nothing writes the static RAM.
      const std::vector<uint8_t> before = bench.Ram();
      FakeHost clear;
      OperationHarness run(clear, SnesFamily());
      EXPECT_FALSE(run.Run(kSnesClearSram, SnesClearSramJob));
      EXPECT_NE(clear.Pane(kStatus).find("the static RAM was not touched"), std::string::npos);
      EXPECT_EQ(bench.Ram(), before);
      EXPECT_EQ(testing::WriteCyclesIn(bench.Trace()), 0u);
    }
  }
}

// Two-chip and ExHiROM sizes dump to their real size with the header's checksum,
// and their static RAM sits in the board's window.
struct SizeCase {
  CartRecipe recipe;
  uint32_t sramBase;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  const char* names[] = {"LoROM", "HiROM", "ExHiROM"};
  *os << names[static_cast<int>(c.recipe.map)] << " " << c.recipe.romKb << " kB";
}

class SnesRealSizeTest : public SnesMapTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SnesRealSizeTest, DumpsByteForByteWithTheChecksumAndTheRamWindow) {
  const SizeCase c = GetParam();
  const std::vector<uint8_t> rom = RandomImage(c.recipe, static_cast<uint32_t>(c.recipe.romKb));
  SnesBench bench(Board(rom));
  bench.Fixture().Card().SetTrace(nullptr);
  for (auto& b : bench.Ram()) b = static_cast<uint8_t>(&b - bench.Ram().data());
  FakeHost host;
  host.SetChecked(IDC_VERIFY_NONE, true);
  host.SetText(IDC_SNES_IMAGE_FILE, dir.Path("cart"));
  host.SetText(IDC_SNES_SRAM_FILE, dir.Path("cart"));
  OperationHarness run(host, SnesFamily());
  ASSERT_TRUE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host))));
  EXPECT_TRUE(testing::ReadFileBytes(dir.Path("cart.smc")) == rom);
  const std::string status = host.Pane(kStatus);
  EXPECT_NE(status.find("Checksum OK!\r\n"), std::string::npos) << status.substr(status.size() - 300);
  const bool twoChips = (c.recipe.romKb & (c.recipe.romKb - 1)) != 0;
  EXPECT_EQ(status.find("Two ROM chips:") != std::string::npos, twoChips);
  EXPECT_EQ(SramBase, c.sramBase);
  ASSERT_TRUE(run.Run(kSnesSaveSram, SnesSaveSramJob));
  EXPECT_EQ(testing::ReadFileBytes(dir.Path("cart.srm")), bench.Ram());
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SnesRealSizeTest,
    ::testing::Values(SizeCase{{SnesBoardMap::ExHiRom, 5120, 8, 0x55}, 0xA06000},  // with an S-RTC
                      SizeCase{{SnesBoardMap::ExHiRom, 6144, 8}, 0xA06000},
                      SizeCase{{SnesBoardMap::ExHiRom, 8192, 8}, 0xA06000},
                      SizeCase{{SnesBoardMap::LoRom, 1536, 8}, 0x700000},
                      SizeCase{{SnesBoardMap::LoRom, 3072, 32}, 0x700000},
                      SizeCase{{SnesBoardMap::HiRom, 2560, 8}, 0x206000},
                      SizeCase{{SnesBoardMap::HiRom, 3072, 8}, 0x206000}));

// The RAM of HiROM-type boards is written with POE (/ROMSEL) high; on ExHiROM in
// banks 0x80-0xBF. A write cycle of the wrong kind leaves the RAM as it was.
TEST_F(SnesMapTest, ExHiRomStaticRamIsRestoredInItsWindow) {
  testing::ScratchDataHome dataHome;
  SnesBench bench(Board(RandomImage({SnesBoardMap::ExHiRom, 6144, 16}, 5)));
  std::vector<uint8_t> save(16384);
  for (size_t i = 0; i < save.size(); ++i) save[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("ex.srm"), save));
  FakeHost host;
  host.SetText(IDC_SNES_SRAM_FILE, dir.Path("ex"));
  OperationHarness run(host, SnesFamily());
  ASSERT_TRUE(run.Run(kSnesRestoreSram, SnesRestoreSramJob)) << host.Pane(kStatus);
  EXPECT_EQ(bench.Ram(), save);
  EXPECT_EQ(SramBase, 0xA06000u);
  // Two banks of 8 kB: the second one starts at 0xA16000.
  EXPECT_EQ(SnesSramAddress(0x2000, true), 0xA16000u);
}

TEST(SnesChipsetTest, EveryValueOfThePublicTableIsNamed) {
  struct Case {
    uint8_t chipset, subtype;
    const char* text;
  } cases[] = {
      {0x00, 0, "ROM only"},
      {0x01, 0, "ROM and RAM"},
      {0x02, 0, "ROM, RAM and battery"},
      {0x03, 0, "ROM and DSP"},
      {0x04, 0, "ROM, DSP and RAM"},
      {0x05, 0, "ROM, DSP, RAM and battery"},
      {0x06, 0, "ROM, DSP and battery"},
      {0x13, 0, "ROM and Super FX"},
      {0x14, 0, "ROM, Super FX and RAM"},
      {0x15, 0, "ROM, Super FX, RAM and battery"},
      {0x19, 0, "ROM, Super FX, RAM, battery and real-time clock"},
      {0x1A, 0, "ROM, Super FX (overclocked), RAM and battery"},
      {0x3A, 0, "ROM, SA-1 (overclocked), RAM and battery"},
      {0xFA, 0x10, "ROM, Cx4 (overclocked), RAM and battery"},
      {0x59, 0, "ROM, S-RTC, RAM, battery and real-time clock"},
      {0x0A, 0, "ROM, DSP (overclocked), RAM and battery"},
      {0x7A, 0, "Unknown"},
      {0x08, 0, "Unknown"},
      {0x0B, 0, "Unknown"},
      {0x25, 0, "ROM, OBC1, RAM and battery"},
      {0x32, 0, "Unknown"},
      {0x34, 0, "ROM, SA-1 and RAM"},
      {0x35, 0, "ROM, SA-1, RAM and battery"},
      {0x43, 0, "ROM and S-DD1"},
      {0x45, 0, "ROM, S-DD1, RAM and battery"},
      {0x55, 0, "ROM, S-RTC, RAM and battery"},
      {0xE3, 0, "ROM and Super Game Boy or Satellaview"},
      {0xE5, 0, "ROM, Super Game Boy or Satellaview, RAM and battery"},
      {0xF5, 0x00, "ROM, SPC7110, RAM and battery"},
      {0xF9, 0x00, "ROM, SPC7110, RAM, battery and real-time clock"},
      {0x09, 0x00, "ROM, DSP, RAM, battery and real-time clock"},
      {0xF6, 0x01, "ROM, ST010/ST011 and battery"},
      {0xF5, 0x02, "ROM, ST018, RAM and battery"},
      {0xF3, 0x10, "ROM and Cx4"},
      {0xF3, 0x22, "ROM and custom chip 0x22"},
      {0x73, 0, "Unknown"},
      {0x07, 0, "Unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(SnesChipsetText(c.chipset, c.subtype), c.text) << std::hex << int(c.chipset);
  for (int family : {0x0, 0x1, 0x2, 0x5, 0xE}) {
    for (int parts = 3; parts <= 6; ++parts)
      EXPECT_EQ(SnesChipNeedingClock(static_cast<uint8_t>(family << 4 | parts), 0), nullptr);
  }
  EXPECT_STREQ(SnesChipNeedingClock(0x35, 0), "SA-1");
  EXPECT_STREQ(SnesChipNeedingClock(0x43, 0), "S-DD1");
  EXPECT_STREQ(SnesChipNeedingClock(0xF5, 0x00), "SPC7110");
  EXPECT_STREQ(SnesChipNeedingClock(0xF9, 0x00), "SPC7110");
  EXPECT_STREQ(SnesChipNeedingClock(0xFA, 0x00), "SPC7110");
  EXPECT_STREQ(SnesChipNeedingClock(0x3A, 0), "SA-1");
  EXPECT_STREQ(SnesChipNeedingClock(0x49, 0), "S-DD1");
  EXPECT_EQ(SnesChipNeedingClock(0x1A, 0), nullptr);
  EXPECT_EQ(SnesChipNeedingClock(0x32, 0), nullptr);
  EXPECT_EQ(SnesChipNeedingClock(0xF3, 0x10), nullptr);
  EXPECT_EQ(SnesChipNeedingClock(0xF5, 0x02), nullptr);
}

// The special-chip boards whose ROM is on the plain map: the chip's registers sit
// on the bus beside the ROM, and the dump reads around them.
TEST_F(SnesMapTest, SpecialChipBoardsDumpThroughThePlainMap) {
  struct Case {
    CartRecipe recipe;
    const char* chipLine;
    size_t ramBytes;
  } cases[] = {
      {{SnesBoardMap::LoRom, 1024, 0, 0x03}, "Chipset: 03 (ROM and DSP)\r\n", 0},
      {{SnesBoardMap::LoRom, 2048, 2, 0x05}, "Chipset: 05 (ROM, DSP, RAM and battery)\r\n", 2048},
      {{SnesBoardMap::HiRom, 2048, 2, 0x05}, "Chipset: 05 (ROM, DSP, RAM and battery)\r\n", 2048},
      {{SnesBoardMap::LoRom, 512, 8, 0x25}, "Chipset: 25 (ROM, OBC1, RAM and battery)\r\n", 8192},
      {{SnesBoardMap::LoRom, 1024, 0, 0xF3, 0x10}, "Chipset: F3 (ROM and Cx4)\r\n", 0},
      {{SnesBoardMap::HiRom, 1024, 2, 0x55}, "Chipset: 55 (ROM, S-RTC, RAM and battery)\r\n", 2048},
      // Super FX: the work RAM's size comes from the expansion header.
      {{SnesBoardMap::LoRom, 1024, 0, 0x15, 0, 5}, "Chipset: 15 (ROM, Super FX, RAM and battery)\r\n", 32768},
      // RAM, battery and the RTC-4513; RAM and battery with the chip overclocked.
      {{SnesBoardMap::LoRom, 1024, 0, 0x1A, 0, 5}, "Chipset: 1A (ROM, Super FX (overclocked), RAM and battery)\r\n",
       32768},
      {{SnesBoardMap::LoRom, 512, 8, 0x29}, "Chipset: 29 (ROM, OBC1, RAM, battery and real-time clock)\r\n", 8192},
      {{SnesBoardMap::HiRom, 1024, 2, 0x09}, "Chipset: 09 (ROM, DSP, RAM, battery and real-time clock)\r\n", 2048},
      {{SnesBoardMap::LoRom, 1024, 8, 0xFA, 0x10}, "Chipset: FA (ROM, Cx4 (overclocked), RAM and battery)\r\n",
       8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chipLine);
    const std::vector<uint8_t> rom = RandomImage(c.recipe, c.recipe.chipset);
    auto cart = Board(rom);
    ASSERT_TRUE(cart);
    EXPECT_NE(std::string(cart->CoprocessorName()), "");
    EXPECT_EQ(cart->Ram().Size(), c.ramBytes);
    SnesBench bench(std::move(cart));
    bench.Fixture().Card().SetTrace(nullptr);
    for (auto& b : bench.Ram()) b = static_cast<uint8_t>((&b - bench.Ram().data()) * 7);
    FakeHost host;
    host.SetChecked(IDC_VERIFY_NONE, true);
    host.SetText(IDC_SNES_IMAGE_FILE, dir.Path("chip"));
    host.SetText(IDC_SNES_SRAM_FILE, dir.Path("chip"));
    OperationHarness run(host, SnesFamily());
    ASSERT_TRUE(run.Run(kSnesSave, SnesSaveJob(VerifyRequestOf(host))));
    EXPECT_TRUE(testing::ReadFileBytes(dir.Path("chip.smc")) == rom);
    EXPECT_NE(host.Pane(kStatus).find("Checksum OK!\r\n"), std::string::npos);
    EXPECT_NE(host.Pane(kStats).find(c.chipLine), std::string::npos) << host.Pane(kStats);
    if (c.ramBytes == 0) continue;
    ASSERT_TRUE(run.Run(kSnesSaveSram, SnesSaveSramJob));
    EXPECT_EQ(testing::ReadFileBytes(dir.Path("chip.srm")), bench.Ram());
  }
}

TEST_F(SnesMapTest, ChipsThatMustRunAreNamedAndRefused) {
  struct Case {
    uint8_t mapMode, chipset, subtype;
    const char* chip;
  } cases[] = {{0x23, 0x35, 0, "SA-1"},     {0x32, 0x45, 0, "S-DD1"}, {0x3A, 0xF9, 0x00, "SPC7110"},
               {0x23, 0x3A, 0, "SA-1"},     {0x32, 0x49, 0, "S-DD1"}, {0x3A, 0xFA, 0x00, "SPC7110"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    std::vector<uint8_t> rom = RandomImage({SnesBoardMap::LoRom, 1024, 8, c.chipset, c.subtype}, 3);
    rom[0x7FC0 + 21] = c.mapMode;
    sim::SnesFixChecksum(rom, 0x7FC0);
    SnesBench bench(sim::MakeSnesCartridge(false, rom, 8192));
    const std::string refused = std::string("This cartridge's ") + c.chip +
                                " chip maps its ROM and RAM only while it runs, and the extension has no clock "
                                "or reset line to run it: nothing was done.\r\n";
    for (int code : {kSnesSave, kSnesSaveSram, kSnesClearSram}) {
      FakeHost host;
      host.SetText(IDC_SNES_IMAGE_FILE, dir.Path("refused"));
      host.SetText(IDC_SNES_SRAM_FILE, dir.Path("refused"));
      OperationHarness run(host, SnesFamily());
      bench.Trace().Clear();
      SnesForgetCartridge();
      EXPECT_FALSE(run.Run(code, SnesOperationJob(code, VerifyRequestOf(host))));
      EXPECT_NE(host.Pane(kStatus).find(refused), std::string::npos) << host.Pane(kStatus);
      EXPECT_EQ(testing::ReadsIn(bench.Trace()), kSnesPresenceReads + kSnesHeaderReads);
      EXPECT_EQ(testing::WriteCyclesIn(bench.Trace()), 0u);
      EXPECT_NE(host.Pane(kStats).find(std::string("Chipset: ")), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace ostrel
