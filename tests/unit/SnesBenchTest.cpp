#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "FakeHost.h"
#include "SnesTestSupport.h"
#include "card/CardIo.h"
#include "sim/Bench.h"
#include "sim/SnesBatteryRam.h"
#include "sim/SnesDemoCartridge.h"
#include "sim/SnesExtension.h"
#include "sim/SnesRomImage.h"
#include "snes/SnesBus.h"

namespace ostrel {
namespace {

using sim::SnesCartridge;
using testing::BenchFixture;
using testing::SnesBench;
using testing::TempDir;
using Chip = SnesCartridge::Chip;

TEST(SnesBenchTest, TheAdapterUndoesTheProgramsAddressWiring) {
  BenchFixture bench("snes:empty");
  SnesSetupPorts();
  for (uint32_t line = 0; line < 24; ++line) {
    SnesSetAddress(1u << line);
    EXPECT_EQ(sim::SnesExtension::Slot(bench.Card().Lines()).address, 1u << line) << "A" << line;
  }
  for (uint32_t a : {0x00FFC0u, 0x700000u, 0x206000u, 0x000001u, 0xABCDEFu, 0x5A5A5Au}) {
    SnesSetAddress(a);
    EXPECT_EQ(sim::SnesExtension::Slot(bench.Card().Lines()).address, a);
  }
}

TEST(SnesBenchTest, TheAdapterUndoesTheDataAndCommandWiring) {
  BenchFixture bench("snes:empty");
  SnesSetupPorts();
  CardWrite(PPI_A_CONTROL, 0x88);  // data port driven by the card
  for (int v = 0; v < 256; ++v) {
    CardWrite(PPI_A_PORT_B, SnesDataToPort(static_cast<uint8_t>(v)));
    ASSERT_EQ(sim::SnesExtension::Slot(bench.Card().Lines()).data, v);
  }
  for (int v = 0; v < 256; ++v)
    EXPECT_EQ(SnesPortToData(sim::SnesExtension::DataToPort(static_cast<uint8_t>(v))), v);
  const struct {
    uint8_t command;
    bool rd, wr, rame, romsel;
  } commands[] = {{0xF6, false, true, true, false},
                  {0xFE, false, true, true, true},
                  {0xF7, true, true, true, false},
                  {0xF4, false, false, true, false}};
  for (const auto& c : commands) {
    SnesSetCommandBits(c.command);
    const auto slot = sim::SnesExtension::Slot(bench.Card().Lines());
    EXPECT_EQ(slot.rd, c.rd);
    EXPECT_EQ(slot.wr, c.wr);
    EXPECT_EQ(slot.rame, c.rame);
    EXPECT_EQ(slot.romsel, c.romsel);
  }
}

struct DecodeCase {
  bool hiRom;
  uint32_t address;
  bool romsel, rame;
  Chip chip;
  size_t offset;
};
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << (c.hiRom ? "HiROM " : "LoROM ") << std::hex << c.address << (c.romsel ? " ROMSEL high" : "")
      << (c.rame ? "" : " RAME low");
}

class SnesDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SnesDecodeTest, BoardsSelectLikeTheRealOnes) {
  const DecodeCase c = GetParam();
  // 1 MB ROM, 8 kB RAM.
  auto cart = sim::MakeSnesCartridge(c.hiRom, std::vector<uint8_t>(1 << 20), 8192);
  const auto s = cart->Decode(c.address, c.romsel, c.rame);
  EXPECT_EQ(s.chip, c.chip);
  if (c.chip != Chip::None) {
    EXPECT_EQ(s.offset, c.offset);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, SnesDecodeTest,
                         ::testing::Values(
                             // LoROM: A15 ignored, 32 kB a bank, banks 0x80+ mirror, RAM at 70-7D:0000-7FFF.
                             DecodeCase{false, 0x00FFC0, false, true, Chip::Rom, 0x7FC0},
                             DecodeCase{false, 0x007FC0, false, true, Chip::Rom, 0x7FC0},
                             DecodeCase{false, 0x010000, false, true, Chip::Rom, 0x8000},
                             DecodeCase{false, 0x818000, false, true, Chip::Rom, 0x8000},
                             DecodeCase{false, 0x1F7FFF, false, true, Chip::Rom, 0xFFFFF},
                             DecodeCase{false, 0x200000, false, true, Chip::Rom, 0},  // 1 MB repeats
                             DecodeCase{false, 0x700000, false, true, Chip::Ram, 0},
                             DecodeCase{false, 0x701FFF, false, true, Chip::Ram, 0x1FFF},
                             DecodeCase{false, 0x702000, false, true, Chip::Ram, 0},  // 8 kB repeats
                             DecodeCase{false, 0x708000, false, true, Chip::Rom, (0x70u << 15) % (1 << 20)},
                             DecodeCase{false, 0x700000, false, false, Chip::None, 0},  // RAM enable low
                             DecodeCase{false, 0x700000, true, true, Chip::None, 0},    // /ROMSEL high
                             DecodeCase{false, 0x00FFC0, true, true, Chip::None, 0},
                             // HiROM: A0-A21 while /ROMSEL low, RAM at 20-3F:6000-7FFF while it is high.
                             DecodeCase{true, 0x00FFC0, false, true, Chip::Rom, 0xFFC0},
                             DecodeCase{true, 0x0F1234, false, true, Chip::Rom, 0xF1234},
                             DecodeCase{true, 0xC01234, false, true, Chip::Rom, 0x01234},
                             DecodeCase{true, 0x206000, false, true, Chip::Rom, 0x06000},
                             DecodeCase{true, 0x206000, true, true, Chip::Ram, 0},
                             DecodeCase{true, 0x207FFF, true, true, Chip::Ram, 0x1FFF},
                             DecodeCase{true, 0xA06001, true, true, Chip::Ram, 1},
                             DecodeCase{true, 0x205FFF, true, true, Chip::None, 0},
                             DecodeCase{true, 0x208000, true, true, Chip::None, 0},
                             DecodeCase{true, 0x406000, true, true, Chip::None, 0},
                             DecodeCase{true, 0x206000, true, false, Chip::None, 0}));

TEST(SnesBenchTest, DemoCartridgesHaveRightChecksumsAndDistinctBanks) {
  for (bool hiRom : {false, true}) {
    for (size_t kb : {64u, 256u, 1024u}) {
      SCOPED_TRACE(std::string(hiRom ? "HiROM " : "LoROM ") + std::to_string(kb));
      const auto rom = sim::MakeSnesDemoRom({hiRom, kb, 8});
      ASSERT_EQ(rom.size(), kb * 1024);
      const size_t h = hiRom ? 0xFFC0 : 0x7FC0;
      const unsigned checksum = rom[h + 30] | (rom[h + 31] << 8);
      const unsigned complement = rom[h + 28] | (rom[h + 29] << 8);
      EXPECT_EQ(checksum, sim::SnesRomSum(rom));
      EXPECT_EQ(checksum ^ complement, 0xFFFFu);
      EXPECT_EQ(rom[h + 21] & 0x0F, hiRom ? 1 : 0);
      EXPECT_EQ(1u << rom[h + 23], kb);
      EXPECT_EQ(rom[h + 24], 3);
      const size_t bank = 0x8000;
      for (size_t a = 0; a < rom.size(); a += bank)
        for (size_t b = a + bank; b < rom.size(); b += bank)
          EXPECT_FALSE(std::equal(rom.begin() + a, rom.begin() + a + bank, rom.begin() + b)) << a << " " << b;
      EXPECT_EQ(sim::SnesRomLooksHiRom(rom), hiRom);
    }
  }
  EXPECT_TRUE(sim::MakeSnesDemoRom({false, 100, 8}).empty());
  EXPECT_TRUE(sim::MakeSnesDemoRom({true, 32, 0}).empty());
}

TEST(SnesBenchTest, ImageFilesWithAndWithoutCopierHeader) {
  TempDir dir;
  for (bool hiRom : {false, true}) {
    const auto rom = sim::MakeSnesDemoRom({hiRom, 256, hiRom ? 2u : 32u});
    std::vector<uint8_t> copier(512 + rom.size(), 0xAA);
    std::copy(rom.begin(), rom.end(), copier.begin() + 512);
    const std::string plain = dir.Path(hiRom ? "hi.sfc" : "lo.sfc");
    const std::string headed = dir.Path(hiRom ? "hi.smc" : "lo.smc");
    ASSERT_TRUE(testing::WriteFileBytes(plain, rom));
    ASSERT_TRUE(testing::WriteFileBytes(headed, copier));
    for (const std::string& path : {plain, headed}) {
      std::string error;
      auto cart = sim::LoadSnesImage(path, std::nullopt, error);
      ASSERT_TRUE(cart) << error;
      EXPECT_EQ(cart->IsHiRom(), hiRom);
      EXPECT_EQ(cart->Rom(), rom);
      EXPECT_EQ(cart->Ram().Size(), hiRom ? 2048u : 32768u);
      EXPECT_EQ(cart->Title(), hiRom ? "OSTREL DEMO HIROM" : "OSTREL DEMO LOROM");
    }
    std::string error;
    auto forced = sim::LoadSnesImage(plain, !hiRom, error);
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->IsHiRom(), !hiRom);
  }
  std::string error;
  EXPECT_FALSE(sim::LoadSnesImage(dir.Path("missing.smc"), std::nullopt, error));
  EXPECT_NE(error.find("missing.smc"), std::string::npos);
}

TEST(SnesBenchTest, PresetsMakeTheCartridges) {
  TempDir dir;
  const auto rom = sim::MakeSnesDemoRom({true, 128, 8});
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("game.sfc"), rom));
  const struct {
    std::string preset;
    bool hiRom;
    size_t romKb, ramKb;
  } good[] = {
      {"snes:demo", false, 512, 8},
      {"snes:demo:lorom", false, 512, 8},
      {"snes:demo:hirom", true, 512, 2},
      {"snes:demo:hirom,rom=4096,ram=8", true, 4096, 8},
      {"snes:demo,ram=0,rom=32", false, 32, 0},
      {"snes:" + dir.Path("game.sfc"), true, 128, 8},
      {"snes:" + dir.Path("game.sfc") + ",map=lorom", false, 128, 0},
  };
  for (const auto& g : good) {
    SCOPED_TRACE(g.preset);
    sim::Bench bench;
    std::string error;
    ASSERT_TRUE(bench.Apply(g.preset, error)) << error;
    auto ext = std::dynamic_pointer_cast<sim::SnesExtension>(bench.Plugged());
    ASSERT_TRUE(ext && ext->Cartridge());
    EXPECT_EQ(ext->Cartridge()->IsHiRom(), g.hiRom);
    EXPECT_EQ(ext->Cartridge()->Rom().size(), g.romKb * 1024);
    EXPECT_EQ(ext->Cartridge()->Ram().Size(), g.ramKb * 1024);
  }
  for (const std::string& bad : std::vector<std::string>{
           "snes:demo,rom=100", "snes:demo,colour=red", "snes:demo:midrom", "snes:" + dir.Path("nope.smc"),
           "snes:demo,ram=0,save=" + dir.Path("x.srm"), "snes:demo,stuck0=0x10", "snes:demo,stuck1=0x99999.1",
           "snes:" + dir.Path("game.sfc") + ",map=exrom"}) {
    SCOPED_TRACE(bad);
    sim::Bench bench;
    std::string error;
    EXPECT_FALSE(bench.Apply(bad, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(SnesBenchTest, EmptySlotFloats) {
  BenchFixture bench("snes:empty");
  SnesSetupPorts();
  SnesSetCommandBits(kSnesReadRom);
  EXPECT_EQ(SnesReadByte(0x00FFC0), 0xFF);
}

TEST(SnesBenchTest, BatteryRamLivesInTheSaveFile) {
  TempDir dir;
  const std::string save = dir.Path("game.srm");
  std::vector<uint8_t> written(8192);
  {
    sim::Bench bench;
    std::string error;
    ASSERT_TRUE(bench.Apply("snes:demo,save=" + save, error)) << error;
    auto ext = std::dynamic_pointer_cast<sim::SnesExtension>(bench.Plugged());
    for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<uint8_t>(i * 13);
    ext->Cartridge()->Ram().Bytes() = written;
  }  // the bench goes away: the RAM is written back
  EXPECT_EQ(testing::ReadFileBytes(save), written);
  sim::Bench again;
  std::string error;
  ASSERT_TRUE(again.Apply("snes:demo,save=" + save, error)) << error;
  auto ext = std::dynamic_pointer_cast<sim::SnesExtension>(again.Plugged());
  EXPECT_EQ(ext->Cartridge()->Ram().Bytes(), written);
}

// The write-back goes beside the old save first: when it cannot be written, the
// old save is still whole.
TEST(SnesBenchTest, AFailedWriteBackKeepsTheOldSave) {
  TempDir dir;
  const std::string save = dir.Path("game.srm");
  const std::vector<uint8_t> old(2048, 0x5A);
  ASSERT_TRUE(testing::WriteFileBytes(save, old));
  sim::SnesBatteryRam ram(2048);
  std::string error;
  ASSERT_TRUE(ram.Load(save, error)) << error;
  EXPECT_EQ(ram.Bytes(), old);
  ram.Bytes().assign(2048, 0x11);
  {
    testing::FullDisk full;  // the fresh copy cannot be written
    EXPECT_FALSE(ram.Persist(error));
  }
  EXPECT_NE(error.find("game.srm"), std::string::npos);
  EXPECT_EQ(testing::ReadFileBytes(save), old);
  EXPECT_EQ(testing::FilesIn(dir.Dir()), std::vector<std::string>{"game.srm"});  // nothing left beside it
  // Through a symlink: the save it names is replaced, the link stays a link.
  std::filesystem::create_symlink("game.srm", dir.Path("link.srm"));
  sim::SnesBatteryRam linked(2048);
  ASSERT_TRUE(linked.Load(dir.Path("link.srm"), error)) << error;
  linked.Bytes().assign(2048, 0x11);
  ASSERT_TRUE(linked.Persist(error)) << error;
  EXPECT_EQ(testing::ReadFileBytes(save), std::vector<uint8_t>(2048, 0x11));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.srm")));
  EXPECT_EQ(testing::FilesIn(dir.Dir()), (std::vector<std::string>{"game.srm", "link.srm"}));
}

TEST(SnesBenchTest, StuckBitPresets) {
  sim::Bench bench;
  std::string error;
  ASSERT_TRUE(bench.Apply("snes:demo,stuck0=0x10.2,stuck0=0x20.7,stuck1=5.0", error)) << error;
  auto& ram = std::dynamic_pointer_cast<sim::SnesExtension>(bench.Plugged())->Cartridge()->Ram();
  ram.Bytes().assign(ram.Size(), 0xFF);
  EXPECT_EQ(ram.Read(0x10), 0xFB);
  EXPECT_EQ(ram.Read(0x20), 0x7F);
  ram.Bytes().assign(ram.Size(), 0x00);
  EXPECT_EQ(ram.Read(5), 0x01);
  EXPECT_EQ(ram.Read(6), 0x00);
}

TEST(SnesBenchTest, StuckBitHoldsItsLevel) {
  SnesBench bench(false, 64, 2);
  bench.Cartridge().Ram().SetStuckBit(0x10, 3, true);
  SnesSetupPorts();
  SnesHeader[21] = 0x20;
  SnesWriteByte(0x00, 0x700010);
  SnesWriteByte(0x00, 0x700011);
  SnesSetCommandBits(kSnesReadRom);
  EXPECT_EQ(SnesReadByte(0x700010), 0x08);
  EXPECT_EQ(SnesReadByte(0x700011), 0x00);
}

}  // namespace
}  // namespace ostrel
