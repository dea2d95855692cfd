// The Game Boy cartridges and extension of the bench behave like the real boards.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "FakeHost.h"
#include "sim/Bench.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/GbMbc1.h"
#include "sim/GbMbc2.h"
#include "sim/GbRomOnly.h"

namespace ostrel::sim {
namespace {

std::vector<uint8_t> Demo(uint8_t type, uint8_t romCode, uint8_t ramCode) {
  return GbDemoRom({type, romCode, ramCode});
}

TEST(GbDemoTest, EveryBankDiffersAndTheGlobalChecksumHolds) {
  for (uint8_t code = 0; code <= 4; ++code) {
    const std::vector<uint8_t> rom = Demo(0x03, code, 0x02);
    ASSERT_EQ(rom.size(), size_t{0x8000} << code);
    std::set<std::vector<uint8_t>> banks;
    for (size_t b = 0; b < rom.size() / 0x4000; ++b) {
      banks.emplace(rom.begin() + b * 0x4000, rom.begin() + (b + 1) * 0x4000);
    }
    EXPECT_EQ(banks.size(), rom.size() / 0x4000);
    uint32_t sum = 0;
    for (size_t i = 0; i < rom.size(); ++i) {
      if (i != 0x14E && i != 0x14F) sum += rom[i];
    }
    EXPECT_EQ(rom[0x14E] * 256 + rom[0x14F], static_cast<int>(sum & 0xFFFF));
    EXPECT_EQ(rom[0x147], 0x03);
    EXPECT_EQ(rom[0x148], code);
  }
}

TEST(GbMbc1Test, RomBankRegisterIsFiveBitsAndZeroReadsAsOne) {
  GbMbc1 cart(Demo(0x01, 0x04, 0x00), 0, false);  // 32 banks
  const auto& rom = cart.Rom();
  auto bankAt4000 = [&](int bank) { return rom[bank * 0x4000 + 0x123]; };
  EXPECT_EQ(cart.Read(0x4123), bankAt4000(1));  // power-on
  cart.Write(0x2100, 5);
  EXPECT_EQ(cart.Read(0x4123), bankAt4000(5));
  EXPECT_EQ(cart.Read(0x0123), rom[0x123]);  // 0x0000-0x3FFF stays bank 0
  cart.Write(0x3FFF, 0);
  EXPECT_EQ(cart.Read(0x4123), bankAt4000(1));
  cart.Write(0x2000, 0x20 | 7);  // bit 5 is not part of the register
  EXPECT_EQ(cart.Read(0x4123), bankAt4000(7));
  cart.Write(0x2000, 0x20);  // 0 in the five bits: bank 1
  EXPECT_EQ(cart.Read(0x4123), bankAt4000(1));
}

TEST(GbMbc1Test, RamNeedsTenInTheLowNibbleAndReadsFFWhileDisabled) {
  GbMbc1 cart(Demo(0x03, 0x01, 0x02), 0x2000, true);
  cart.Write(0xA010, 0x42);
  EXPECT_EQ(cart.Read(0xA010), 0xFF);
  EXPECT_EQ(cart.RamImage()[0x10], 0x00);  // the disabled RAM took nothing
  cart.Write(0x1FFF, 0x1A);                // any 0x0000-0x1FFF address, low nibble 0xA
  cart.Write(0xA010, 0x42);
  EXPECT_EQ(cart.Read(0xA010), 0x42);
  cart.Write(0x0000, 0x0B);
  EXPECT_EQ(cart.Read(0xA010), 0xFF);
  cart.Write(0x0000, 0x0A);
  EXPECT_EQ(cart.Read(0xA010), 0x42);
}

TEST(GbMbc1Test, ModeZeroLocksTheRamWindowToBankZero) {
  GbMbc1 cart(Demo(0x03, 0x01, 0x03), 0x8000, true);
  cart.Write(0x0000, 0x0A);
  for (uint8_t bank = 0; bank < 4; ++bank) {
    cart.Write(0x4000, bank);
    cart.Write(0xA000, static_cast<uint8_t>(0x10 + bank));
  }
  // Every write landed in bank 0; banks 1 to 3 are untouched.
  const std::vector<uint8_t> ram = cart.RamImage();
  EXPECT_EQ(ram[0x0000], 0x13);
  EXPECT_EQ(ram[0x2000], 0x00);
  EXPECT_EQ(ram[0x4000], 0x00);
  EXPECT_EQ(ram[0x6000], 0x00);

  cart.Write(0x6000, 0x01);
  for (uint8_t bank = 0; bank < 4; ++bank) {
    cart.Write(0x4000, bank);
    cart.Write(0xBFFF, static_cast<uint8_t>(0x20 + bank));
  }
  const std::vector<uint8_t> banked = cart.RamImage();
  for (int bank = 0; bank < 4; ++bank) EXPECT_EQ(banked[bank * 0x2000 + 0x1FFF], 0x20 + bank);
  cart.Write(0x4000, 2);
  EXPECT_EQ(cart.Read(0xBFFF), 0x22);
}

TEST(GbMbc1Test, TheTwoBitRegisterIsRomBankBitsFiveAndSix) {
  GbMbc1 cart(Demo(0x01, 0x05, 0x00), 0, false);  // 1 MB, 64 banks
  const auto& rom = cart.Rom();
  auto at = [&](int bank, int offset) { return rom[bank * 0x4000 + offset]; };
  cart.Write(0x2100, 0x03);
  cart.Write(0x4000, 0x01);
  EXPECT_EQ(cart.Read(0x4010), at(0x23, 0x10));  // in either mode
  EXPECT_EQ(cart.Read(0x0010), at(0x00, 0x10));  // mode 0: 0x0000-0x3FFF is bank 0
  cart.Write(0x6000, 0x01);
  EXPECT_EQ(cart.Read(0x0010), at(0x20, 0x10));  // mode 1: there too
  EXPECT_EQ(cart.Read(0x4010), at(0x23, 0x10));
  cart.Write(0x2100, 0x00);  // 0 in the five bits is 1, whatever the upper two
  EXPECT_EQ(cart.Read(0x4010), at(0x21, 0x10));
}

TEST(GbMbc1Test, ASmallRamRepeatsThroughTheWindow) {
  GbMbc1 cart(Demo(0x03, 0x00, 0x01), 0x800, true);
  cart.Write(0x0000, 0x0A);
  cart.Write(0xA005, 0x99);
  EXPECT_EQ(cart.Read(0xA805), 0x99);
}

TEST(GbMbc2Test, AddressBitEightPicksTheRegister) {
  GbMbc2 cart(Demo(0x06, 0x03, 0x00), true);  // 16 banks
  const auto& rom = cart.Rom();
  cart.Write(0x2000, 0x05);  // bit 8 clear: the RAM enable register, not the bank
  EXPECT_EQ(cart.Read(0x4010), rom[1 * 0x4000 + 0x10]);
  cart.Write(0x2100, 0x05);
  EXPECT_EQ(cart.Read(0x4010), rom[5 * 0x4000 + 0x10]);
  cart.Write(0x0100, 0x00);  // bit 8 set, 0: bank 1
  EXPECT_EQ(cart.Read(0x4010), rom[1 * 0x4000 + 0x10]);
  cart.Write(0x4000, 0x03);  // no register there
  EXPECT_EQ(cart.Read(0x4010), rom[1 * 0x4000 + 0x10]);

  EXPECT_EQ(cart.Read(0xA000), 0xFF);
  cart.Write(0x0100, 0x0A);  // a ROM bank of 10, not the RAM enable
  EXPECT_EQ(cart.Read(0xA000), 0xFF);
  cart.Write(0x0000, 0x0A);
  cart.Write(0xA000, 0x5C);
  EXPECT_EQ(cart.Read(0xA000), 0xFC);  // four bits kept, upper nibble reads 1s
  EXPECT_EQ(cart.Read(0xA200), 0xFC);  // 512 cells repeat
  EXPECT_EQ(cart.RamImage().size(), 512u);
}

TEST(GbRomOnlyTest, WritesChangeNothingAndNothingAnswersAbove0x7FFF) {
  GbRomOnly cart(Demo(0x00, 0x00, 0x00));
  const uint8_t before = cart.Read(0x4000);
  cart.Write(0x2100, 3);
  cart.Write(0x0000, 0x0A);
  EXPECT_EQ(cart.Read(0x4000), before);
  EXPECT_EQ(cart.Read(0x4000), cart.Rom()[0x4000]);
  EXPECT_EQ(cart.Read(0xA000), 0xFF);
}

TEST(GbCartridgeKindTest, TheHeaderTypeChoosesTheBoard) {
  struct Case {
    uint8_t type;
    const char* chip;
    size_t ram;
    bool battery;
  };
  const Case cases[] = {{0x00, "ROM only", 0, false},
                        {0x01, "MBC1", 0, false},
                        {0x02, "MBC1", 0x2000, false},
                        {0x03, "MBC1", 0x2000, true},
                        {0x05, "MBC2", 512, false},
                        {0x06, "MBC2", 512, true},
                        {0x08, "ROM+RAM", 0x2000, false},
                        {0x09, "ROM+RAM", 0x2000, true},
                        {0x0F, "MBC3 with clock", 0, true},
                        {0x10, "MBC3 with clock", 0x2000, true},
                        {0x11, "MBC3", 0, false},
                        {0x12, "MBC3", 0x2000, false},
                        {0x13, "MBC3", 0x2000, true},
                        {0x19, "MBC5", 0, false},
                        {0x1A, "MBC5", 0x2000, false},
                        {0x1B, "MBC5", 0x2000, true},
                        {0x1C, "MBC5 with rumble", 0, false},
                        {0x1D, "MBC5 with rumble", 0x2000, false},
                        {0x1E, "MBC5 with rumble", 0x2000, true},
                        {0xFF, "HuC1", 0x2000, true}};
  for (const Case& c : cases) {
    std::string error;
    auto cart = MakeGbCartridge(Demo(c.type, 0x01, 0x02), error);
    ASSERT_TRUE(cart) << error;
    EXPECT_EQ(cart->ChipName(), c.chip);
    EXPECT_EQ(cart->RamSize(), c.ram);
    EXPECT_EQ(cart->HasBattery(), c.battery);
  }
  std::string error;
  EXPECT_FALSE(MakeGbCartridge(Demo(0x0B, 0x01, 0x02), error));
  EXPECT_NE(error.find("0x0B"), std::string::npos);
  // RAM sizes past what the board's bank register reaches.
  EXPECT_FALSE(MakeGbCartridge(Demo(0x03, 0x01, 0x04), error));
  EXPECT_FALSE(MakeGbCartridge(Demo(0x13, 0x01, 0x04), error));  // past the MBC30's 64 kB too
  EXPECT_NE(error.find("MBC30 reaches at most 64 kB"), std::string::npos) << error;
  EXPECT_FALSE(MakeGbCartridge(Demo(0x13, 0x08, 0x02), error));  // 8 MB: past the MBC30's ROM
  EXPECT_NE(error.find("MBC30 reaches at most 4096 kB of ROM"), std::string::npos) << error;
  // An MBC3's type with more ROM or RAM than an MBC3 reaches is the MBC30.
  for (const auto& [rom, ram] : {std::pair{0x07, 0x02}, std::pair{0x01, 0x05}}) {
    auto cart = MakeGbCartridge(Demo(0x13, uint8_t(rom), uint8_t(ram)), error);
    ASSERT_TRUE(cart) << error;
    EXPECT_EQ(cart->ChipName(), "MBC30");
  }
  EXPECT_FALSE(MakeGbCartridge(Demo(0x1E, 0x01, 0x04), error));
  EXPECT_FALSE(MakeGbCartridge(Demo(0x09, 0x01, 0x03), error));
  EXPECT_FALSE(MakeGbCartridge(Demo(0xFC, 0x01, 0x03), error));  // the camera has 128 kB
  EXPECT_TRUE(MakeGbCartridge(Demo(0xFC, 0x01, 0x04), error));
  EXPECT_TRUE(MakeGbCartridge(Demo(0x1B, 0x01, 0x04), error));
  EXPECT_FALSE(MakeGbCartridge(std::vector<uint8_t>(0x5000), error));
}

TEST(GbPresetTest, FileDemoAndSaveFile) {
  testing::TempDir dir;
  std::vector<uint8_t> rom = Demo(0x06, 0x01, 0x00);
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("cart.gb"), rom));
  std::vector<uint8_t> save(512);
  for (size_t i = 0; i < save.size(); ++i) save[i] = static_cast<uint8_t>(0xF0 | (i & 0x0F));
  ASSERT_TRUE(testing::WriteFileBytes(dir.Path("cart.sav"), save));

  std::string error;
  {
    Bench bench;
    ASSERT_TRUE(bench.Apply("gb:" + dir.Path("cart.gb") + ",save=" + dir.Path("cart.sav"), error)) << error;
    auto ext = std::dynamic_pointer_cast<GbExtension>(bench.Plugged());
    ASSERT_TRUE(ext && ext->Cartridge());
    EXPECT_EQ(ext->Cartridge()->ChipName(), "MBC2");
    EXPECT_EQ(ext->Cartridge()->Rom(), rom);
    EXPECT_EQ(ext->Cartridge()->RamImage(), save);
    ext->Cartridge()->Write(0x0000, 0x0A);
    ext->Cartridge()->Write(0xA000, 0x07);
  }  // the bench writes the battery RAM back when it goes
  save[0] = 0xF7;
  EXPECT_EQ(testing::ReadFileBytes(dir.Path("cart.sav")), save);

  Bench bench;
  ASSERT_TRUE(bench.Apply("gb:demo:rom", error)) << error;
  EXPECT_NE(bench.Plugged()->Describe().find("ROM only"), std::string::npos);
  ASSERT_TRUE(bench.Apply("gb:demo:mbc1,rom=512,ram=32", error)) << error;
  auto ext = std::dynamic_pointer_cast<GbExtension>(bench.Plugged());
  EXPECT_EQ(ext->Cartridge()->Rom().size(), 512u * 1024);
  EXPECT_EQ(ext->Cartridge()->RamSize(), 32u * 1024);
  ASSERT_TRUE(bench.Apply("gb:demo:mbc1,ram=8,stuck0=0x10.1,stuck1=0x11.7", error)) << error;
  ext = std::dynamic_pointer_cast<GbExtension>(bench.Plugged());
  ext->Cartridge()->Write(0x0000, 0x0A);
  ext->Cartridge()->Write(0xA010, 0xFF);
  ext->Cartridge()->Write(0xA011, 0x00);
  EXPECT_EQ(ext->Cartridge()->Read(0xA010), 0xFD);
  EXPECT_EQ(ext->Cartridge()->Read(0xA011), 0x80);
  EXPECT_FALSE(bench.Apply("gb:demo:mbc1,ram=8,stuck0=0x2000.0", error));  // past the RAM
  EXPECT_FALSE(bench.Apply("gb:demo:mbc1,stuck0=5", error));
  EXPECT_FALSE(bench.Apply("gb:demo:mbc4", error));
  EXPECT_FALSE(bench.Apply("gb:demo:mbc3,ram=64", error));  // four RAM banks on an MBC3
  EXPECT_FALSE(bench.Apply("gb:demo:mbc5,rom=16384", error));
  EXPECT_FALSE(bench.Apply("gb:demo:mbc2,rom=512", error));  // four bank bits: 256 kB
  EXPECT_FALSE(bench.Apply("gb:demo:rom,rom=64", error));
  EXPECT_FALSE(bench.Apply("gb:demo:rom,save=" + dir.Path("x.sav"), error));  // no battery
  EXPECT_FALSE(bench.Apply("gb:demo,speed=2", error));
  EXPECT_FALSE(bench.Apply("gb:" + dir.Path("missing.gb"), error));
}

}  // namespace
}  // namespace ostrel::sim
