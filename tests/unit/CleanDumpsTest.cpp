// No false alarm: cartridges of random contents with valid headers (NES vectors into
// the ROM, SNES and Game Boy checksums and the Game Boy boot logo), with and without
// padding banks of one value, dump byte for byte with "Contacts: no fault seen", no
// doubt and no .partial; battery RAM that is blank (all 0x00 or all 0xFF, where the
// floating bus reads the same) saves without a doubt too.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CartridgeRuns.h"
#include "DumpReportSupport.h"
#include "FakeHost.h"
#include "NesTestSupport.h"
#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "nes/NesSram.h"
#include "text/Format.h"
#include "sim/GbDemo.h"
#include "sim/NesImage.h"
#include "sim/SnesRomImage.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using testing::FakeHost;

class CleanDumps : public ::testing::Test {
 protected:

  // A clean run: finished, no doubt, the report closes with no fault seen, nothing
  // kept aside.
  static void ExpectClean(bool ok, const FakeHost& host, int pane, const std::string& file) {
    const std::string text = host.Pane(pane);
    EXPECT_TRUE(ok) << text;
    EXPECT_FALSE(testing::Doubtful(host)) << text;
    EXPECT_NE(text.find(testing::kNoFaultSeen), std::string::npos) << text;
    EXPECT_EQ(text.find("Content check"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
  }

 private:
  testing::WorkingTempDir dir_;
  testing::ScratchDataHome dataHome_;
};

// A real program ROM: random bytes, each 8 kB unit ending with vectors into the ROM;
// `pad` fills whole banks of `padKb` with one value, as smaller games are padded.
sim::NesImage RandomNes(int mapper, int prgKb, int chrKb, uint32_t seed, std::vector<int> padBanks, int padKb,
                        uint8_t fill) {
  sim::NesImage image;
  image.mapper = mapper;
  image.prg = testing::RandomBytes(size_t(prgKb) * 1024, seed);
  for (int bank : padBanks)
    std::memset(&image.prg[size_t(bank) * size_t(padKb) * 1024], fill, size_t(padKb) * 1024);
  testing::PutNesVectors(image.prg);
  if (chrKb > 0) {
    image.chr = testing::RandomBytes(size_t(chrKb) * 1024, seed + 1);
    // The last character bank unused, as padded boards leave it.
    if (!padBanks.empty()) std::memset(&image.chr[image.chr.size() - 0x1000], fill, 0x1000);
  } else {
    image.chrRamBytes = 0x2000;
  }
  return image;
}

TEST_F(CleanDumps, NesBoardsWithAndWithoutPadding) {
  struct Case {
    const char* what;
    int mapper, prgKb, chrKb;
    std::vector<int> pad;  // banks of padKb
    int padKb;
  } cases[] = {
      {"NROM 32 kB", 0, 32, 8, {}, 16},
      {"NROM 16 kB", 0, 16, 8, {}, 16},
      {"MMC1", 1, 128, 32, {}, 16},
      {"MMC1 padded", 1, 128, 32, {4, 5, 6}, 16},
      {"UxROM", 2, 128, 0, {}, 16},
      {"UxROM padded", 2, 128, 0, {5, 6}, 16},
      {"MMC3", 4, 128, 64, {}, 8},
      {"MMC3 padded", 4, 128, 64, {3, 4, 5, 6, 7, 8}, 8},
      {"AxROM", 7, 128, 0, {}, 32},
      {"AxROM padded", 7, 128, 0, {2}, 32},
      {"UxROM 256 kB padded in banks 8-14", 2, 256, 0, {8, 9, 10, 11, 12, 13, 14}, 16},
      {"MMC1 with two padding banks before the fixed one", 1, 128, 32, {5, 6}, 16},
  };
  uint32_t seed = 100;
  for (const Case& c : cases) {
    for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x00}}) {
      if (c.pad.empty() && fill == 0x00) continue;
      SCOPED_TRACE(Format("%s, padding 0x%02X", c.what, fill));
      const sim::NesImage image = RandomNes(c.mapper, c.prgKb, c.chrKb, seed += 7, c.pad, c.padKb, fill);
      testing::NesBench bench(image);
      bench.Untraced();
      FakeHost host;
      const bool ok = testing::RunCartridgeOp(testing::Cart::Nes, testing::CartOp::RomSave, host, "clean.nes", c.mapper);
      ExpectClean(ok, host, IDC_NES_STATUS, "clean.nes");
      EXPECT_TRUE(testing::ReadFileBytes("clean.nes") == sim::INesBytes(image)) << host.Pane(IDC_NES_STATUS);
    }
  }
}

// Banks a sum or a checksum would mistake for the wrap round to bank 0: a bank that
// repeats the one before, one that repeats bank 0 itself, one with bank 0's sum but
// other bytes, a repeated 4 kB character bank. Every one is a bank of its own.
TEST_F(CleanDumps, NesBanksThatRepeatOrSumAlikeDumpWhole) {
  struct Case {
    const char* what;
    int mapper, prgKb, chrKb;
    std::function<void(sim::NesImage&)> shape;
  } cases[] = {
      {"MMC3: program bank 5 repeats bank 4", 4, 128, 64,
       [](sim::NesImage& i) { std::copy_n(i.prg.begin() + 4 * 0x4000, 0x4000, i.prg.begin() + 5 * 0x4000); }},
      {"MMC3: program bank 3 is bank 0 again", 4, 128, 64,
       [](sim::NesImage& i) { std::copy_n(i.prg.begin(), 0x4000, i.prg.begin() + 3 * 0x4000); }},
      {"MMC3: program bank 2 sums as bank 0", 4, 128, 64,
       [](sim::NesImage& i) {
         std::reverse_copy(i.prg.begin(), i.prg.begin() + 0x4000, i.prg.begin() + 2 * 0x4000);
       }},
      {"MMC1: character bank 3 of 4 kB repeats bank 2", 1, 128, 32,
       [](sim::NesImage& i) { std::copy_n(i.chr.begin() + 2 * 0x1000, 0x1000, i.chr.begin() + 3 * 0x1000); }},
      {"MMC1: character bank 4 of 4 kB sums as bank 0", 1, 128, 32,
       [](sim::NesImage& i) { std::reverse_copy(i.chr.begin(), i.chr.begin() + 0x1000, i.chr.begin() + 4 * 0x1000); }},
  };
  uint32_t seed = 900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::NesImage image = RandomNes(c.mapper, c.prgKb, c.chrKb, seed += 3, {}, 16, 0xFF);
    c.shape(image);
    testing::PutNesVectors(image.prg);
    testing::NesBench bench(image);
    bench.Untraced();
    FakeHost host;
    const bool ok = testing::RunCartridgeOp(testing::Cart::Nes, testing::CartOp::RomSave, host, "whole.nes", c.mapper);
    ExpectClean(ok, host, IDC_NES_STATUS, "whole.nes");
    EXPECT_TRUE(testing::ReadFileBytes("whole.nes") == sim::INesBytes(image)) << host.Pane(IDC_NES_STATUS);
  }
}

// A header the SNES analysis takes: a title, the map byte, sizes, the checksum
// pair over the whole ROM, a reset vector into the ROM.
std::vector<uint8_t> RandomSnes(bool hiRom, size_t kb, uint32_t seed, bool padded) {
  std::vector<uint8_t> rom = testing::RandomBytes(kb * 1024, seed);
  if (padded) std::memset(&rom[rom.size() / 2], 0xFF, rom.size() / 4);  // an unused quarter
  const size_t h = hiRom ? 0xFFC0 : 0x7FC0;
  std::memcpy(&rom[h], "OSTREL RANDOM GAME   ", 21);
  rom[h + 0x15] = hiRom ? 0x21 : 0x20;
  rom[h + 0x16] = 0x02;  // ROM, RAM and battery
  int code = 0;
  while ((size_t{1} << code) < kb) ++code;
  rom[h + 0x17] = uint8_t(code);
  rom[h + 0x18] = 0x03;  // 8 kB of RAM
  rom[h + 0x19] = 0x01;
  rom[h + 0x1A] = 0x33;
  rom[h + 0x1B] = 0x00;
  rom[h + 0x3C] = 0x00;  // reset at 0x8000
  rom[h + 0x3D] = 0x80;
  sim::SnesFixChecksum(rom, h);
  return rom;
}

TEST_F(CleanDumps, SnesLoRomAndHiRomWithAndWithoutPadding) {
  uint32_t seed = 300;
  for (bool hiRom : {false, true}) {
    for (bool padded : {false, true}) {
      SCOPED_TRACE(Format("%s%s", hiRom ? "HiROM" : "LoROM", padded ? " padded" : ""));
      const std::vector<uint8_t> rom = RandomSnes(hiRom, 512, seed += 3, padded);
      ASSERT_TRUE(testing::WriteFileBytes("cart.sfc", rom));
      testing::BenchFixture bench(std::string("snes:cart.sfc,map=") + (hiRom ? "hirom" : "lorom"));
      bench.Card().SetTrace(nullptr);
      FakeHost host;
      const bool ok = testing::RunCartridgeOp(testing::Cart::Snes, testing::CartOp::RomSave, host, "clean.smc");
      ExpectClean(ok, host, IDC_SNES_STATUS, "clean.smc");
      EXPECT_TRUE(testing::ReadFileBytes("clean.smc") == rom) << host.Pane(IDC_SNES_STATUS);
    }
  }
}

std::vector<uint8_t> RandomGb(uint8_t type, uint8_t romCode, uint8_t ramCode, uint32_t seed, bool padded) {
  std::vector<uint8_t> rom = testing::RandomBytes(size_t{0x8000} << romCode, seed);
  if (padded) std::memset(&rom[rom.size() - 0x4000], 0xFF, 0x4000);  // the last bank unused
  std::memset(&rom[0x100], 0, 0x50);
  rom[0x101] = 0xC3;  // jp 0x0150
  rom[0x102] = 0x50;
  rom[0x103] = 0x01;
  std::memcpy(&rom[0x104], sim::kGbDemoLogo, sizeof sim::kGbDemoLogo);
  std::memcpy(&rom[0x134], "RANDOM GAME", 11);
  rom[0x147] = type;
  rom[0x148] = romCode;
  rom[0x149] = ramCode;
  sim::GbFinishHeader(rom);
  return rom;
}

TEST_F(CleanDumps, GameBoyBoardsWithAndWithoutPadding) {
  struct Case {
    const char* what;
    uint8_t type, romCode;
  } cases[] = {{"MBC1", 0x03, 2}, {"MBC3", 0x13, 2}, {"MBC5", 0x1B, 2}};
  uint32_t seed = 500;
  for (const Case& c : cases) {
    for (bool padded : {false, true}) {
      SCOPED_TRACE(Format("%s%s", c.what, padded ? " padded" : ""));
      const std::vector<uint8_t> rom = RandomGb(c.type, c.romCode, 0x03, seed += 5, padded);
      ASSERT_TRUE(testing::WriteFileBytes("cart.gb", rom));
      testing::BenchFixture bench("gb:cart.gb");
      bench.Card().SetTrace(nullptr);
      FakeHost host;
      const bool ok = testing::RunCartridgeOp(testing::Cart::Gb, testing::CartOp::RomSave, host, "clean.gb");
      ExpectClean(ok, host, IDC_GB_STATUS, "clean.gb");
      EXPECT_TRUE(testing::ReadFileBytes("clean.gb") == rom) << host.Pane(IDC_GB_STATUS);
    }
  }
}

// A blank battery RAM (never saved to, or cleared) is a RAM all the same: it saves
// with an informational line, not a doubt, whichever value it holds.
TEST_F(CleanDumps, BlankBatteryRamSavesWithoutADoubt) {
  using testing::Cart;
  using testing::CartOp;
  struct Board {
    Cart system;
    const char* preset;
    const char* file;
    size_t bytes;
  } boards[] = {
      {Cart::Nes, "nes:demo:1,prg=64,chr=32,wram=8", "blank.sav", 0x2000},
      {Cart::Snes, "snes:demo:lorom,rom=128,ram=8", "blank.srm", 0x2000},
      {Cart::Snes, "snes:demo:hirom,rom=128,ram=32", "blank.srm", 0x8000},
      {Cart::Gb, "gb:demo:mbc1,rom=64,ram=8", "blank.grm", 0x2000},
      {Cart::Gb, "gb:demo:mbc5,rom=64,ram=32", "blank.grm", 0x8000},
  };
  TheSettings().Backups = 0;
  for (const Board& board : boards) {
    for (uint8_t value : {uint8_t{0xFF}, uint8_t{0x00}}) {
      SCOPED_TRACE(Format("%s, 0x%02X", board.preset, value));
      testing::BenchFixture bench(board.preset);
      bench.Card().SetTrace(nullptr);
      const std::vector<uint8_t> blank(board.bytes, value);
      const int pane = testing::StatusPaneOf(board.system);
      // The program's own restore makes the RAM blank; the save is what is tested.
      ASSERT_TRUE(testing::WriteFileBytes(board.file, blank));
      FakeHost restore;
      ASSERT_TRUE(testing::RunCartridgeOp(board.system, CartOp::RamRestore, restore, board.file, 1))
          << restore.Pane(pane);
      FakeHost host;
      const bool ok = testing::RunCartridgeOp(board.system, CartOp::RamSave, host, board.file, 1);
      ExpectClean(ok, host, pane, board.file);
      EXPECT_TRUE(testing::ReadFileBytes(board.file) == blank) << host.Pane(pane);
      EXPECT_NE(host.Pane(pane).find(Format(" RAM reads %02X in every cell (blank, or never written).\r\n", value)),
                std::string::npos)
          << host.Pane(pane);
    }
  }
}

}  // namespace
}  // namespace ostrel
