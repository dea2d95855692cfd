// The bench's NES cartridges: iNES files, demo cartridges and presets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "NesTestSupport.h"
#include "sim/Bench.h"
#include "sim/NesMapper.h"

namespace ostrel {
namespace {

TEST(NesBench, INesFilesRoundTrip) {
  sim::NesImage image = sim::MakeNesDemo(4, 64, 32);
  image.vertical = true;
  image.battery = true;
  image.trainer.assign(512, 0x5A);
  std::vector<uint8_t> bytes = sim::INesBytes(image);
  ASSERT_EQ(bytes.size(), 16u + 512 + 65536 + 32768);
  EXPECT_EQ(bytes[4], 4);
  EXPECT_EQ(bytes[5], 4);
  EXPECT_EQ(bytes[6], 0x47);
  sim::NesImage back;
  std::string error;
  ASSERT_TRUE(sim::ParseINes(bytes, back, error)) << error;
  EXPECT_EQ(back.mapper, 4);
  EXPECT_EQ(back.prg, image.prg);
  EXPECT_EQ(back.chr, image.chr);
  EXPECT_EQ(back.trainer, image.trainer);
  EXPECT_TRUE(back.vertical && back.battery && !back.fourScreen);
}

TEST(NesBench, BadImagesAreRefused) {
  std::vector<uint8_t> good = sim::INesBytes(sim::MakeNesDemo(0, 16, 8));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> magic = good, cut = good, mapper = good, empty = good;
  magic[3] = 0;
  cut.resize(cut.size() - 1);
  mapper[6] = 0x60;  // mapper 6 (a copier format) is not on the bench
  empty[4] = 0;
  for (const auto& [name, bytes] :
       std::vector<Case>{{"magic", magic}, {"cut", cut}, {"mapper", mapper}, {"empty", empty}}) {
    sim::NesImage image;
    std::string error;
    EXPECT_FALSE(sim::ParseINes(bytes, image, error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

TEST(NesBench, DemoBanksAllDiffer) {
  for (int mapper : {0, 1, 2, 3, 4, 7}) {
    sim::NesImage image = sim::MakeNesDemo(mapper);
    std::vector<uint32_t> sums;
    for (size_t b = 0; b < image.prg.size(); b += 0x2000) {
      uint32_t s = 0;
      for (size_t i = 0; i < 0x2000; ++i) s += image.prg[b + i];
      sums.push_back(s);
    }
    for (size_t b = 0; b < image.chr.size(); b += 0x400) {
      uint32_t s = 0;
      for (size_t i = 0; i < 0x400; ++i) s += image.chr[b + i];
      sums.push_back(s);
    }
    std::sort(sums.begin(), sums.end());
    EXPECT_EQ(std::adjacent_find(sums.begin(), sums.end()), sums.end()) << mapper;
    // The bank table the bus-conflict boards write through.
    size_t table = image.prg.size() - 0x4000;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(image.prg[table + i], i);
  }
}

// The boards' register logic on its own, fed the writes their latch edge takes.
void Serial(sim::NesMapper& m, uint16_t address, uint8_t value) {
  for (int bit = 0; bit < 5; ++bit) m.Write(address, uint8_t(value >> bit));
}

TEST(NesBoards, Mmc1SerialPortResetAndProgramModes) {
  const sim::NesBoardSize size{8 * 0x4000, 16 * 0x1000};
  auto m = sim::MakeMmc1(size);
  // Power-on: PRG mode 3, the last bank fixed at 0xC000.
  EXPECT_EQ(m->PrgOffset(0xC000), 7 * 0x4000u);
  // Three bits of a bank number, then a write with bit 7: the shift register starts over.
  for (int i = 0; i < 3; ++i) m->Write(0xE000, 1);
  m->Write(0xE000, 0x80);
  Serial(*m, 0xE000, 5);
  EXPECT_EQ(m->PrgOffset(0x8000), 5 * 0x4000u);
  // The fifth write's address picks the register: control at 0x8000-0x9FFF.
  Serial(*m, 0x9FFF, 0x08);  // PRG mode 2: the first bank fixed at 0x8000
  EXPECT_EQ(m->PrgOffset(0x8000), 0u);
  EXPECT_EQ(m->PrgOffset(0xC123), 5 * 0x4000u + 0x123);
  Serial(*m, 0x8000, 0x00);  // 32 kB mode: the bank's low bit is ignored
  EXPECT_EQ(m->PrgOffset(0x8000), 4 * 0x4000u);
  EXPECT_EQ(m->PrgOffset(0xC000), 5 * 0x4000u);
  // A reset sets PRG mode 3 again and keeps the bank.
  m->Write(0x8000, 0xFF);
  EXPECT_EQ(m->PrgOffset(0x8000), 5 * 0x4000u);
  EXPECT_EQ(m->PrgOffset(0xC000), 7 * 0x4000u);
  // CHR: 8 kB mode ignores the low bit of bank 0; 4 kB mode uses both registers.
  Serial(*m, 0xA000, 3);
  Serial(*m, 0xC000, 9);
  EXPECT_EQ(m->ChrOffset(0x0000), 2 * 0x1000u);
  EXPECT_EQ(m->ChrOffset(0x1000), 3 * 0x1000u);
  Serial(*m, 0x8000, 0x1C);
  EXPECT_EQ(m->ChrOffset(0x0005), 3 * 0x1000u + 5);
  EXPECT_EQ(m->ChrOffset(0x1005), 9 * 0x1000u + 5);
}

TEST(NesBoards, Mmc3BankRegistersAndLayouts) {
  const sim::NesBoardSize size{16 * 0x2000, 64 * 0x400};
  auto m = sim::MakeMmc3(size);
  const uint8_t regs[8] = {10, 20, 30, 31, 32, 33, 5, 6};
  for (uint8_t r = 0; r < 8; ++r) {
    m->Write(0x8000, r);
    m->Write(0x8001, regs[r]);
  }
  // Odd values in R0/R1 still select 2 kB pairs.
  m->Write(0x8000, 1);
  m->Write(0x8001, 21);
  struct Case {
    uint16_t cpu;
    uint32_t prg;
  } prg[] = {{0x8000, 5 * 0x2000}, {0xA001, 6 * 0x2000 + 1}, {0xC000, 14 * 0x2000}, {0xE000, 15 * 0x2000}};
  for (const Case& c : prg) EXPECT_EQ(m->PrgOffset(c.cpu), c.prg) << std::hex << c.cpu;
  EXPECT_EQ(m->ChrOffset(0x0000), 10 * 0x400u);
  EXPECT_EQ(m->ChrOffset(0x0400), 11 * 0x400u);
  EXPECT_EQ(m->ChrOffset(0x0800), 20 * 0x400u);
  EXPECT_EQ(m->ChrOffset(0x0C00), 21 * 0x400u);
  EXPECT_EQ(m->ChrOffset(0x1C00), 33 * 0x400u);
  // Bit 6 swaps 0x8000 and 0xC000; bit 7 swaps the character halves.
  m->Write(0x8000, 0xC0);
  EXPECT_EQ(m->PrgOffset(0x8000), 14 * 0x2000u);
  EXPECT_EQ(m->PrgOffset(0xC000), 5 * 0x2000u);
  EXPECT_EQ(m->ChrOffset(0x0000), 30 * 0x400u);
  EXPECT_EQ(m->ChrOffset(0x1000), 10 * 0x400u);
}

TEST(NesBoards, DiscreteLatches) {
  auto ux = sim::MakeUxrom({8 * 0x4000, 0x2000});
  ux->Write(0x8000, 3);
  EXPECT_EQ(ux->PrgOffset(0x8010), 3 * 0x4000u + 0x10);
  EXPECT_EQ(ux->PrgOffset(0xC010), 7 * 0x4000u + 0x10);  // the last bank never moves
  auto cn = sim::MakeCnrom({0x8000, 4 * 0x2000});
  cn->Write(0x8000, 2);
  EXPECT_EQ(cn->ChrOffset(0x0123), 2 * 0x2000u + 0x123);
  EXPECT_EQ(cn->PrgOffset(0xC000), 0x4000u);
  auto ax = sim::MakeAxrom({4 * 0x8000, 0x2000});
  ax->Write(0x8000, 0x12);  // bank 2, one-screen page 1
  EXPECT_EQ(ax->PrgOffset(0x8000), 2 * 0x8000u);
  EXPECT_EQ(ax->PrgOffset(0xFFFF), 2 * 0x8000u + 0x7FFF);
  EXPECT_TRUE(ux->BusConflicts());
  EXPECT_TRUE(cn->BusConflicts());
  EXPECT_FALSE(ax->BusConflicts());
}

TEST(NesBench, Presets) {
  testing::TempDir dir;
  std::string path = dir.Path("game.nes");
  sim::NesImage image = sim::MakeNesDemo(3, 32, 32);
  ASSERT_TRUE(testing::WriteFileBytes(path, sim::INesBytes(image)));
  sim::Bench bench;
  std::string error;
  ASSERT_TRUE(bench.Apply("nes:" + path, error)) << error;
  auto nes = std::dynamic_pointer_cast<sim::NesExtension>(bench.Plugged());
  ASSERT_TRUE(nes);
  EXPECT_EQ(nes->Image().chr, image.chr);
  EXPECT_EQ(nes->Describe(), "NES extension, mapper 3 (CNROM), 32 kB PRG ROM, 32 kB CHR ROM");

  ASSERT_TRUE(bench.Apply("nes:demo:4,prg=64,chr=ram,flaky=0.5,seed=2", error)) << error;
  nes = std::dynamic_pointer_cast<sim::NesExtension>(bench.Plugged());
  ASSERT_TRUE(nes);
  EXPECT_EQ(nes->Describe(), "NES extension, mapper 4 (MMC3 (TxROM)), 64 kB PRG ROM, 8 kB CHR RAM");
  EXPECT_EQ(bench.Card().FlakyRate(), 0.5);

  ASSERT_TRUE(bench.Apply("nes:demo", error)) << error;
  EXPECT_EQ(std::dynamic_pointer_cast<sim::NesExtension>(bench.Plugged())->Image().mapper, 1);
  ASSERT_TRUE(bench.Apply("nes:none", error)) << error;
  EXPECT_FALSE(std::dynamic_pointer_cast<sim::NesExtension>(bench.Plugged())->HasCartridge());

  for (const char* bad : {"nes:demo:6", "nes:demo:1,prg=20", "nes:demo:1,colour=red", "nes:/no/such.nes"}) {
    EXPECT_FALSE(bench.Apply(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
}  // namespace ostrel
