// The later Game Boy boards of the bench behave as their public descriptions say:
// bank registers, RAM enables, the clock and the multicart wiring.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "FakeHost.h"
#include "sim/Bench.h"
#include "sim/GbExtension.h"

#include "sim/GbCamera.h"
#include "sim/GbDemo.h"
#include "sim/GbHuc1.h"
#include "sim/GbMbc1.h"
#include "sim/GbMbc3.h"
#include "sim/GbMbc5.h"
#include "sim/GbRomRam.h"

namespace ostrel::sim {
namespace {

uint8_t BankByte(const GbCartridge& cart, size_t bank) {
  return cart.Rom()[bank * 0x4000 + 0x123];
}

TEST(GbMbc1LargeTest, UpperBitsAndModeOneReachEveryBankOfTwoMegabytes) {
  GbMbc1 cart(GbDemoRom({0x01, 0x06, 0x00}), 0, false);  // 128 banks
  cart.Write(0x2000, 0x05);
  cart.Write(0x4000, 0x02);
  EXPECT_EQ(cart.Read(0x4123), BankByte(cart, 0x45));
  EXPECT_EQ(cart.Read(0x0123), BankByte(cart, 0x00));  // mode 0: bank 0 below 0x4000
  cart.Write(0x2000, 0x00);                             // 0x40 through the window reads as 0x41
  EXPECT_EQ(cart.Read(0x4123), BankByte(cart, 0x41));
  cart.Write(0x6000, 0x01);
  EXPECT_EQ(cart.Read(0x0123), BankByte(cart, 0x40));
  cart.Write(0x4000, 0x03);
  EXPECT_EQ(cart.Read(0x0123), BankByte(cart, 0x60));
}

TEST(GbMbc1LargeTest, TheMulticartWiringDropsBitFourAndShiftsTheUpperBits) {
  GbMbc1 cart(GbDemoMulticartRom(), 0, false, true);
  EXPECT_EQ(cart.ChipName(), "MBC1 multicart");
  cart.Write(0x2000, 0x13);  // bit 4 reaches no pin
  cart.Write(0x4000, 0x02);
  EXPECT_EQ(cart.Read(0x4123), BankByte(cart, 0x23));
  cart.Write(0x2000, 0x10);  // not 0 for the chip, 0 on the pins
  EXPECT_EQ(cart.Read(0x4123), BankByte(cart, 0x20));
  cart.Write(0x6000, 0x01);
  cart.Write(0x4000, 0x01);
  EXPECT_EQ(cart.Read(0x0134), 'O');  // the second game's header at 0x0000
  EXPECT_EQ(cart.Read(0x0123), BankByte(cart, 0x10));
}

// Writes 0x40 + n to the first cell of each RAM bank n below `banks` through the
// bank selection at 0x4000 (the RAM enabled), and expects each in its own bank.
void ExpectEachRamBankOwnCells(GbCartridge& cart, uint8_t banks) {
  for (uint8_t bank = 0; bank < banks; ++bank) {
    cart.Write(0x4000, bank);
    cart.Write(0xA000, static_cast<uint8_t>(0x40 + bank));
  }
  for (size_t bank = 0; bank < banks; ++bank) EXPECT_EQ(cart.RamImage()[bank * 0x2000], 0x40 + bank) << bank;
}

TEST(GbMbc3Test, SevenBankBitsRamBanksAndClockSelection) {
  GbMbc3 cart(GbDemoRom({0x10, 0x06, 0x03}), 0x8000, true, true);
  cart.SetTimeSource([] { return int64_t{1000}; });
  cart.Write(0x2000, 0xFF);  // bit 7 is not part of the register
  EXPECT_EQ(cart.Read(0x4123), BankByte(cart, 0x7F));
  cart.Write(0x2000, 0x00);
  EXPECT_EQ(cart.Read(0x4123), BankByte(cart, 0x01));
  cart.Write(0xA000, 0x11);
  EXPECT_EQ(cart.Read(0xA000), 0xFF);  // disabled
  cart.Write(0x0000, 0x0A);
  ExpectEachRamBankOwnCells(cart, 4);
  cart.Write(0x4000, 0x08);
  cart.Write(0xA000, 75);  // seconds keep six bits
  EXPECT_EQ(cart.Read(0xA000), 75 & 0x3F);
  EXPECT_EQ(cart.RamImage()[0], 0x40);  // the clock write reached no RAM cell
  cart.Write(0x4000, 0x05);
  EXPECT_EQ(cart.Read(0xA000), 0xFF);  // nothing answers there
}

// The MBC30: bit 7 of the ROM bank and RAM banks 4-7 reach the chips; the clock
// is selected as on the MBC3.
TEST(GbMbc3Test, TheMbc30DecodesEightBankBitsAndEightRamBanks) {
  GbMbc3 cart(GbDemoRom({0x10, 0x07, 0x05}), 0x10000, true, true, true);
  EXPECT_EQ(cart.ChipName(), "MBC30 with clock");
  cart.SetTimeSource([] { return int64_t{1000}; });
  for (uint8_t bank : {0x80, 0xFF, 0x7F}) {
    cart.Write(0x2000, bank);
    EXPECT_EQ(cart.Read(0x4123), BankByte(cart, bank)) << int(bank);
  }
  cart.Write(0x2000, 0x00);
  EXPECT_EQ(cart.Read(0x4123), BankByte(cart, 0x01));
  cart.Write(0x0000, 0x0A);
  ExpectEachRamBankOwnCells(cart, 8);
  cart.Write(0x4000, 0x0C);
  cart.Write(0xA000, 0xFF);  // the control register keeps bits 0, 6 and 7
  EXPECT_EQ(cart.Read(0xA000), 0xC1);
  EXPECT_EQ(cart.RamImage()[7 * 0x2000], 0x47);  // the clock write reached no RAM cell
}

TEST(GbMbc3Test, TheClockRunsLatchesHaltsAndCarries) {
  int64_t now = 5000;
  GbMbc3 cart(GbDemoRom({0x10, 0x02, 0x02}), 0x2000, true, true);
  cart.SetTimeSource([&] { return now; });
  cart.SetRunning({58, 59, 23, 0xFF, 0x01});  // day 511, 23:59:58
  cart.Write(0x0000, 0x0A);
  now += 3;
  auto read = [&](uint8_t reg) {
    cart.Write(0x4000, reg);
    return cart.Read(0xA000);
  };
  EXPECT_EQ(read(0x08), 0);  // nothing latched yet: the reads show the latch
  cart.Write(0x6000, 0x00);
  cart.Write(0x6000, 0x01);
  EXPECT_EQ(read(0x08), 1);
  EXPECT_EQ(read(0x09), 0);
  EXPECT_EQ(read(0x0A), 0);
  EXPECT_EQ(read(0x0B), 0);
  EXPECT_EQ(read(0x0C), 0x80);  // day 0 with the carry
  cart.Write(0x6000, 0x01);      // 0x01 alone latches nothing
  now += 10;
  cart.Write(0x6000, 0x01);
  EXPECT_EQ(read(0x08), 1);
  // Halted, the clock stands; running again, it counts from there.
  cart.Write(0x4000, 0x0C);
  cart.Write(0xA000, 0x40);
  const GbClock halted = cart.Running();
  now += 100;
  EXPECT_EQ(cart.Running().seconds, halted.seconds);
  cart.Write(0xA000, 0x00);
  now += 7;
  EXPECT_EQ(cart.Running().seconds, halted.seconds + 7);
  EXPECT_EQ(cart.Running().dayHigh, 0x00);
}

TEST(GbMbc3Test, AClockFooterSetsTheClockAdvancedToNow) {
  GbMbc3 cart(GbDemoRom({0x10, 0x02, 0x02}), 0x2000, true, true);
  cart.SetTimeSource([] { return int64_t{1'000'100}; });
  std::vector<uint8_t> footer(48, 0);
  footer[0] = 10;    // seconds
  footer[4] = 20;    // minutes
  footer[8] = 3;     // hours
  footer[12] = 7;    // day low
  const int64_t saved = 1'000'000;
  for (int i = 0; i < 8; ++i) footer[40 + i] = static_cast<uint8_t>(saved >> (8 * i));
  ASSERT_TRUE(cart.LoadClockFooter(footer, 1'000'100));
  const GbClock c = cart.Running();
  EXPECT_EQ(c.seconds, 50);
  EXPECT_EQ(c.minutes, 21);
  EXPECT_EQ(c.hours, 3);
  EXPECT_EQ(c.dayLow, 7);
  EXPECT_EQ(cart.ClockFooter(1'000'100).size(), 48u);
  EXPECT_FALSE(cart.LoadClockFooter(std::vector<uint8_t>(40), 0));
}

TEST(GbMbc5Test, NineBankBitsBankZeroAndTheRumbleMotor) {
  GbMbc5 cart(GbDemoRom({0x1B, 0x08, 0x04}), 0x20000, true, false);
  cart.Write(0x2000, 0x34);
  cart.Write(0x3000, 0x01);
  EXPECT_EQ(cart.Read(0x4123), BankByte(cart, 0x134));
  cart.Write(0x2FFF, 0x00);
  EXPECT_EQ(cart.Read(0x4123), BankByte(cart, 0x100));
  cart.Write(0x3000, 0x00);
  EXPECT_EQ(cart.Read(0x4123), BankByte(cart, 0x000));  // bank 0 is bank 0
  cart.Write(0x0000, 0x1A);                             // only 0x0A enables
  cart.Write(0xA000, 0x55);
  EXPECT_EQ(cart.Read(0xA000), 0xFF);
  cart.Write(0x0000, 0x0A);
  cart.Write(0x4000, 0x0F);
  cart.Write(0xA000, 0x55);
  EXPECT_EQ(cart.RamImage()[15 * 0x2000], 0x55);

  GbMbc5 rumble(GbDemoRom({0x1E, 0x02, 0x05}), 0x10000, true, true);
  rumble.Write(0x0000, 0x0A);
  rumble.Write(0x4000, 0x0B);  // motor on, RAM bank 3
  EXPECT_TRUE(rumble.MotorOn());
  rumble.Write(0xA000, 0x66);
  EXPECT_EQ(rumble.RamImage()[3 * 0x2000], 0x66);
}

TEST(GbSmallBoardsTest, RomRamHuc1AndCamera) {
  GbRomRam plain(GbDemoRom({0x09, 0x00, 0x02}), 0x2000, true);
  plain.Write(0xA123, 0x77);  // no enable register
  EXPECT_EQ(plain.Read(0xA123), 0x77);
  EXPECT_EQ(plain.Read(0x4123), BankByte(plain, 1));

  GbHuc1 huc(GbDemoRom({0xFF, 0x05, 0x03}), 0x8000, true);
  huc.Write(0x2000, 0x3F);
  EXPECT_EQ(huc.Read(0x4123), BankByte(huc, 0x3F));
  huc.Write(0x4000, 0x02);
  huc.Write(0xA000, 0x12);  // RAM mode from power-on
  EXPECT_EQ(huc.RamImage()[2 * 0x2000], 0x12);
  huc.Write(0x0000, 0x0E);
  EXPECT_EQ(huc.Read(0xA000), 0xC0);  // the infrared register
  huc.Write(0x0000, 0x00);
  EXPECT_EQ(huc.Read(0xA000), 0x12);

  GbCamera camera(GbDemoRom({0xFC, 0x05, 0x04}), 0x20000);
  camera.Write(0x2000, 0x00);
  EXPECT_EQ(camera.Read(0x4123), BankByte(camera, 0));
  camera.Write(0x4000, 0x0F);
  camera.Write(0xA000, 0x99);
  EXPECT_EQ(camera.RamImage()[15 * 0x2000], 0x00);  // writes need the enable
  camera.Write(0x0000, 0x0A);
  camera.Write(0xA000, 0x99);
  EXPECT_EQ(camera.Read(0xA000), 0x99);
  camera.Write(0x4000, 0x10);  // the sensor's registers
  camera.Write(0xA001, 0x5A);
  EXPECT_EQ(camera.SensorRegisters()[1], 0x5A);
  EXPECT_EQ(camera.Read(0xA001), 0x00);
  EXPECT_EQ(camera.RamImage()[15 * 0x2000 + 1], 0x00);
}

}  // namespace
}  // namespace ostrel::sim

namespace ostrel::sim {
namespace {

// The bench keeps an MBC3's clock in its save file as emulators do: read from the
// footer with the time since added, written back with the clock as it runs.
TEST(GbMbc3SaveFileTest, TheBenchKeepsTheClockInTheFooter) {
  testing::TempDir dir;
  const std::string path = dir.Path("clock.sav");
  const int64_t hourAgo = static_cast<int64_t>(std::time(nullptr)) - 3600;
  std::vector<uint8_t> save(0x8000, 0x5A);
  for (int copy = 0; copy < 2; ++copy) {
    for (uint8_t r : {0, 0, 0, 2, 0}) save.insert(save.end(), {r, 0, 0, 0});  // day 2, 00:00:00
  }
  for (int i = 0; i < 8; ++i) save.push_back(static_cast<uint8_t>(hourAgo >> (8 * i)));
  ASSERT_TRUE(testing::WriteFileBytes(path, save));
  std::string error;
  {
    Bench bench;
    ASSERT_TRUE(bench.Apply("gb:demo:mbc3rtc,save=" + path, error)) << error;
    auto ext = std::dynamic_pointer_cast<GbExtension>(bench.Plugged());
    auto* cart = dynamic_cast<GbMbc3*>(ext->Cartridge());
    ASSERT_TRUE(cart);
    const GbClock c = cart->Running();
    EXPECT_EQ(c.dayLow, 2);
    EXPECT_NEAR(c.hours * 3600 + c.minutes * 60 + c.seconds, 3600, 5);
  }
  const std::vector<uint8_t> back = testing::ReadFileBytes(path);
  ASSERT_EQ(back.size(), 0x8000u + 48u);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 0x8000, save.begin()));
  EXPECT_EQ(back[0x8000 + 12], 2);  // the day
  EXPECT_NEAR(back[0x8000 + 8], 1, 1);  // about an hour on
  int64_t at = 0;
  for (int i = 0; i < 8; ++i) at |= int64_t{back[0x8000 + 40 + i]} << (8 * i);
  EXPECT_NEAR(static_cast<double>(at), static_cast<double>(hourAgo + 3600), 5);
}

}  // namespace
}  // namespace ostrel::sim
