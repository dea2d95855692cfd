// The bench's NES cartridges: iNES files, demo cartridges and presets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "NesTestSupport.h"
#include "sim/Bench.h"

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
  mapper[6] = 0x50;  // mapper 5 is not on the bench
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

  for (const char* bad : {"nes:demo:5", "nes:demo:1,prg=20", "nes:demo:1,colour=red", "nes:/no/such.nes"}) {
    EXPECT_FALSE(bench.Apply(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
}  // namespace ostrel
