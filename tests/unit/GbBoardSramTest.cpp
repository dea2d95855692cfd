// Battery RAM and clock of the later Game Boy boards: every bank saved, restored,
// tested and cleared through the board's own RAM bank register, and the MBC3 clock
// in the footer emulators write behind the RAM.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "FakeHost.h"
#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "gb/GbRtc.h"
#include "gb/GbSram.h"
#include "text/Format.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/GbMbc3.h"

namespace ostrel {
namespace {

using testing::BenchFixture;
using testing::FakeHost;
using testing::OperationHarness;
using testing::RandomBytes;

constexpr int64_t kSavedAt = 1'700'000'000;  // 0x6553F100

class GbBoardSramTest : public ::testing::Test {
 protected:
  GbBoardSramTest() : previous_(std::filesystem::current_path()) {
    GbHeader.fill(0);
    GbForgetHeader();
    testing::PinTime();
    std::filesystem::current_path(dir.Dir());
    SetGbUnixTimeSourceForTesting([this] { return now; });
  }
  ~GbBoardSramTest() override {
    SetGbUnixTimeSourceForTesting(nullptr);
    std::filesystem::current_path(previous_);
  }

  sim::GbCartridge* Plug(uint8_t type, uint8_t ramCode, const std::vector<uint8_t>& ram = {}, uint8_t romCode = 0x01) {
    std::string error;
    auto cart = sim::MakeGbCartridge(sim::GbDemoRom({type, romCode, ramCode}), error);
    EXPECT_TRUE(cart) << error;
    if (!cart) return nullptr;
    if (!ram.empty()) cart->LoadRamImage(ram);
    if (auto* mbc3 = dynamic_cast<sim::GbMbc3*>(cart.get())) mbc3->SetTimeSource([this] { return now; });
    sim::GbCartridge* raw = cart.get();
    bench.Bench().Plug(std::make_shared<sim::GbExtension>(std::move(cart)));
    bench.trace.Clear();
    return raw;
  }
  bool Run(int code, const std::string& file = "") {
    GbHeader.fill(0);
    GbForgetHeader();
    host.SetText(IDC_GB_SRAM_FILE, file);
    host.SetControlText(IDC_GB_STATUS, "");
    OperationHarness run(host, GbOperationFamily());
    return run.Run(code, GbOperationJob(code, VerifyRequestOf(host)));
  }
  std::string Status() const { return host.Pane(IDC_GB_STATUS); }
  // Values written to `address` by bank-controller write cycles, in order.
  std::vector<int> WritesTo(uint16_t address) const {
    std::vector<int> values;
    const auto a = bench.trace.Writes();
    for (size_t i = 0; i + 4 < a.size(); ++i) {
      if (a[i] == sim::W(0x303, 0x80) && a[i + 1].port == 0x302 && a[i + 2] == sim::W(0x301, address >> 8) &&
          a[i + 3] == sim::W(0x300, address & 0xFF) && a[i + 4] == sim::W(0x307, 0x00)) {
        values.push_back(a[i + 1].value);
      }
    }
    return values;
  }

  int64_t now = kSavedAt;
  testing::TempDir dir;
  testing::ScratchDataHome dataHome;
  BenchFixture bench{"gb:empty"};
  FakeHost host;

 private:
  std::filesystem::path previous_;
};

struct RamCase {
  const char* what;
  uint8_t type, ramCode;
  size_t size;
  int banks;
  bool bankRegister;
  bool clock;
  uint8_t romCode = 0x01;
};
const RamCase kRams[] = {
    {"MBC3 32 kB", 0x13, 3, 32768, 4, true, false},
    {"MBC3 clock 32 kB", 0x10, 3, 32768, 4, true, true},
    {"MBC30 clock 4 MB 64 kB", 0x10, 5, 65536, 8, true, true, 0x07},
    {"MBC5 128 kB", 0x1B, 4, 131072, 16, true, false},
    {"MBC5 rumble 64 kB", 0x1E, 5, 65536, 8, true, false},
    {"ROM+RAM 8 kB", 0x09, 2, 8192, 1, false, false},
    {"HuC1 32 kB", 0xFF, 3, 32768, 4, true, false},
    {"Pocket Camera 128 kB", 0xFC, 4, 131072, 16, true, false},
};

TEST_F(GbBoardSramTest, SaveRestoreTestAndClearReachEveryBank) {
  TheSettings().Backups = 0;  // the backups are the older boards' tests' business
  for (const RamCase& c : kRams) {
    const std::vector<uint8_t> ram = RandomBytes(c.size, c.type);
    sim::GbCartridge* cart = Plug(c.type, c.ramCode, ram, c.romCode);
    ASSERT_TRUE(cart);
    ASSERT_TRUE(Run(kGbSaveSram, "saved")) << c.what << Status();
    const std::vector<uint8_t> file = testing::ReadFileBytes("saved.grm");
    ASSERT_EQ(file.size(), c.size + (c.clock ? kGbClockFooterSize : 0)) << c.what;
    EXPECT_TRUE(std::equal(ram.begin(), ram.end(), file.begin())) << c.what;
    // Every bank sampled for an answer, then every bank read.
    std::vector<int> banks;
    for (int pass = 0; pass < (c.banks > 1 ? 2 : 1); ++pass)
      for (int b = 0; b < c.banks; ++b) banks.push_back(b);
    if (c.clock) banks.insert(banks.end(), {8, 9, 10, 11, 12, 0});  // the clock, then RAM bank 0 again
    EXPECT_EQ(WritesTo(0x4000), c.bankRegister ? banks : std::vector<int>{}) << c.what;
    EXPECT_NE(Status().find(Format("Reading bank %d\r\n", c.banks - 1)), std::string::npos) << c.what;

    ASSERT_TRUE(Run(kGbClearSram)) << c.what << Status();
    EXPECT_EQ(cart->RamImage(), std::vector<uint8_t>(c.size, 0x00)) << c.what;

    ASSERT_TRUE(Run(kGbRestoreSram, "saved")) << c.what << Status();
    EXPECT_EQ(cart->RamImage(), ram) << c.what;

    ASSERT_TRUE(Run(kGbTestSram)) << c.what << Status();
    EXPECT_TRUE(Status().find("OK!\r\n") != std::string::npos) << c.what;
    EXPECT_EQ(cart->RamImage(), std::vector<uint8_t>(c.size, 0x00)) << c.what;
    std::filesystem::remove("saved.grm");
  }
}

TEST_F(GbBoardSramTest, AWornCellInTheLastBankOfAnMbc5IsFound) {
  sim::GbCartridge* cart = Plug(0x1B, 4);
  ASSERT_TRUE(cart->WearRamBit(15 * 0x2000 + 0x123, 2, true));
  EXPECT_FALSE(Run(kGbTestSram));
  EXPECT_NE(Status().find("Testing bank 15\r\n"), std::string::npos);
  EXPECT_NE(Status().find("\r\nError at address 0xA123 of bank 15\r\n"), std::string::npos) << Status();
}

// The footer written after the RAM, from the public layout: five current and five
// latched registers as 32-bit little-endian words, then the UNIX time as a 64-bit
// little-endian word. The clock stands at day 300 (0x12C), 23:59:50.
const std::vector<uint8_t> kDay300Footer = {
    0x32, 0, 0, 0, 0x3B, 0, 0, 0, 0x17, 0, 0, 0, 0x2C, 0, 0, 0, 0x01, 0, 0, 0,  // current
    0x32, 0, 0, 0, 0x3B, 0, 0, 0, 0x17, 0, 0, 0, 0x2C, 0, 0, 0, 0x01, 0, 0, 0,  // latched
    0x00, 0xF1, 0x53, 0x65, 0, 0, 0, 0,                                          // 1700000000
};

// A footer whose current and latched registers are both `regs`, written at `at`
// (`timeBytes`: 8, or 4 in the older form).
std::vector<uint8_t> FooterOf(std::initializer_list<uint8_t> regs, uint64_t at, int timeBytes) {
  std::vector<uint8_t> out;
  for (int copy = 0; copy < 2; ++copy) {
    for (uint8_t r : regs) out.insert(out.end(), {r, 0, 0, 0});
  }
  for (int i = 0; i < timeBytes; ++i) out.push_back(static_cast<uint8_t>(at >> (8 * i)));
  return out;
}

sim::GbMbc3* Mbc3(sim::GbCartridge* cart) {
  return dynamic_cast<sim::GbMbc3*>(cart);
}

TEST_F(GbBoardSramTest, TheClockGoesIntoTheFooterAndBackIntoAFreshCartridgeWithTheTimeSince) {
  const std::vector<uint8_t> ram = RandomBytes(8192, 7);
  sim::GbMbc3* first = Mbc3(Plug(0x10, 2, ram));
  ASSERT_TRUE(first);
  first->SetRunning({50, 59, 23, 0x2C, 0x01});
  ASSERT_TRUE(Run(kGbSaveSram, "Clock.SAV")) << Status();
  // ".sav" is a complete name: nothing is appended.
  EXPECT_FALSE(std::filesystem::exists("clock.sav.grm"));
  const std::vector<uint8_t> file = testing::ReadFileBytes("clock.sav");
  ASSERT_EQ(file.size(), 8192u + 48u);
  EXPECT_TRUE(std::equal(ram.begin(), ram.end(), file.begin()));
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8192, file.end()), kDay300Footer);
  EXPECT_NE(Status().find("Clock: day 300, 23:59:50\r\n"), std::string::npos) << Status();

  // Two days and 15 seconds later, into a cartridge whose clock stands at zero.
  now = kSavedAt + 2 * 86400 + 15;
  sim::GbMbc3* second = Mbc3(Plug(0x10, 2));
  ASSERT_TRUE(Run(kGbRestoreSram, "clock.sav")) << Status();
  EXPECT_EQ(second->RamImage(), ram);
  const sim::GbClock c = second->Running();
  EXPECT_EQ(c.seconds, 5);
  EXPECT_EQ(c.minutes, 0);
  EXPECT_EQ(c.hours, 0);
  EXPECT_EQ(c.dayLow, 0x2F);  // day 303
  EXPECT_EQ(c.dayHigh, 0x01);
  EXPECT_NE(Status().find("Clock set to day 303, 00:00:05\r\n"), std::string::npos) << Status();
  // It was set halted and let run again, as the footer had it.
  now += 60;
  EXPECT_EQ(second->Running().minutes, 1);
}

TEST_F(GbBoardSramTest, TheOlderFooterAndAHaltedClockAndTheDayCarry) {
  struct Case {
    const char* what;
    std::vector<uint8_t> footer;
    sim::GbClock wanted;
  };
  const auto footer = FooterOf;
  now = kSavedAt + 1000;
  const Case cases[] = {
      // 44 bytes: a 32-bit time. 1000 s later: 16 minutes 40 seconds on.
      {"older footer", footer({0, 0, 10, 3, 0}, kSavedAt, 4), {40, 16, 10, 3, 0x00}},
      // Halted: the time since is not added, and it stays halted.
      {"halted", footer({1, 2, 3, 4, 0x41}, kSavedAt, 8), {1, 2, 3, 4, 0x41}},
      // Day 511, 23:59:59 and 1000 s on: day 0 with the carry set.
      {"carry", footer({59, 59, 23, 0xFF, 0x01}, kSavedAt + 999, 8), {0, 0, 0, 0, 0x80}},
  };
  const std::vector<uint8_t> ram = RandomBytes(8192, 9);
  for (const Case& c : cases) {
    std::vector<uint8_t> file = ram;
    file.insert(file.end(), c.footer.begin(), c.footer.end());
    ASSERT_TRUE(testing::WriteFileBytes("given.grm", file));
    sim::GbMbc3* cart = Mbc3(Plug(0x10, 2));
    ASSERT_TRUE(Run(kGbRestoreSram, "given.grm")) << c.what << Status();
    EXPECT_EQ(cart->RamImage(), ram) << c.what;
    const sim::GbClock got = cart->Running();
    EXPECT_EQ(got.seconds, c.wanted.seconds) << c.what;
    EXPECT_EQ(got.minutes, c.wanted.minutes) << c.what;
    EXPECT_EQ(got.hours, c.wanted.hours) << c.what;
    EXPECT_EQ(got.dayLow, c.wanted.dayLow) << c.what;
    EXPECT_EQ(got.dayHigh, c.wanted.dayHigh) << c.what;
  }
  // Without a footer the clock is left as it runs.
  ASSERT_TRUE(testing::WriteFileBytes("plain.grm", ram));
  sim::GbMbc3* cart = Mbc3(Plug(0x10, 2));
  cart->SetRunning({7, 8, 9, 10, 0x00});
  ASSERT_TRUE(Run(kGbRestoreSram, "plain.grm"));
  EXPECT_EQ(cart->RamImage(), ram);
  EXPECT_EQ(cart->Running().seconds, 7);
  EXPECT_NE(Status().find("The file has no clock footer: the clock is left as it is.\r\n"), std::string::npos);
}

// The MBC30 of 4 MB and 64 kB through the bench's save file: RAM and clock come in
// from save=, Save Static RAM writes them as the file holds them, and what Restore
// puts in goes back out to the save file with the clock. The clocks are halted, so
// the time the files lay on the disk adds nothing.
TEST_F(GbBoardSramTest, AnMbc30AndItsClockThroughTheBenchsSaveFile) {
  const std::vector<uint8_t> ram = RandomBytes(65536, 30);
  const std::vector<uint8_t> clock = FooterOf({5, 6, 7, 0x2C, 0x41}, kSavedAt, 8);  // day 300, 07:06:05
  std::vector<uint8_t> kept = ram;
  kept.insert(kept.end(), clock.begin(), clock.end());
  ASSERT_TRUE(testing::WriteFileBytes("crystal.sav", kept));
  ASSERT_TRUE(testing::WriteFileBytes("crystal.gb", sim::GbDemoRom({0x10, 0x07, 0x05})));
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply("gb:" + dir.Path("crystal.gb") + ",save=" + dir.Path("crystal.sav"), error))
      << error;
  auto ext = std::dynamic_pointer_cast<sim::GbExtension>(bench.Bench().Plugged());
  ASSERT_TRUE(ext && ext->Cartridge());
  EXPECT_EQ(ext->Cartridge()->ChipName(), "MBC30 with clock");
  EXPECT_EQ(ext->Cartridge()->Rom().size(), 4096u * 1024);

  ASSERT_TRUE(Run(kGbSaveSram, "saved")) << Status();
  EXPECT_EQ(testing::ReadFileBytes("saved.grm"), kept);
  EXPECT_NE(Status().find("Reading bank 7\r\n"), std::string::npos) << Status();
  EXPECT_NE(Status().find("Clock: day 300, 07:06:05, halted\r\n"), std::string::npos) << Status();
  EXPECT_NE(host.Pane(IDC_GB_STATISTICS).find("Board: MBC30 (ROM or RAM size past the MBC3's reach)"),
            std::string::npos)
      << host.Pane(IDC_GB_STATISTICS);

  const std::vector<uint8_t> other = RandomBytes(65536, 31);
  const std::vector<uint8_t> otherClock = FooterOf({1, 2, 3, 4, 0x40}, kSavedAt, 8);
  std::vector<uint8_t> given = other;
  given.insert(given.end(), otherClock.begin(), otherClock.end());
  ASSERT_TRUE(testing::WriteFileBytes("given.grm", given));
  ASSERT_TRUE(Run(kGbRestoreSram, "given")) << Status();
  EXPECT_EQ(ext->Cartridge()->RamImage(), other);
  ASSERT_TRUE(bench.Bench().Persist(error)) << error;
  const std::vector<uint8_t> back = testing::ReadFileBytes(dir.Path("crystal.sav"));
  ASSERT_EQ(back.size(), kept.size());
  EXPECT_TRUE(std::equal(other.begin(), other.end(), back.begin()));
  // The registers as restored; the bench stamps its own time behind them.
  EXPECT_TRUE(std::equal(otherClock.begin(), otherClock.begin() + 40, back.begin() + 65536));
}

TEST_F(GbBoardSramTest, TheClockAloneOfATimerBoardWithoutRam) {
  sim::GbMbc3* cart = Mbc3(Plug(0x0F, 0));
  cart->SetRunning({1, 2, 3, 4, 0});
  ASSERT_TRUE(Run(kGbSaveSram, "timer"));
  const std::vector<uint8_t> file = testing::ReadFileBytes("timer.grm");
  ASSERT_EQ(file.size(), 48u);
  EXPECT_EQ(file[0], 1);
  EXPECT_EQ(file[12], 4);
  ASSERT_TRUE(Run(kGbTestSram));
  EXPECT_NE(Status().find("No save-RAM\r\n"), std::string::npos);
  ASSERT_TRUE(Run(kGbReadClock));
  EXPECT_NE(Status().find("Clock: day 4, 03:02:01\r\n"), std::string::npos) << Status();
  Plug(0x13, 2);
  ASSERT_TRUE(Run(kGbReadClock));
  EXPECT_NE(Status().find("Cartridge type 19 (ROM+MBC3+RAM+BATTERY) has no clock.\r\n"), std::string::npos);
}

TEST_F(GbBoardSramTest, RamSizesPastTheBoardAndRefusedBoardsAreNamed) {
  std::string why;
  EXPECT_FALSE(GbSramLayoutForType(0x13, 4, why));
  EXPECT_NE(why.find("RAM size code 4 (128 kB) is more than the MBC3 reaches (32 kB)"), std::string::npos) << why;
  EXPECT_FALSE(GbSramLayoutForType(0x1E, 4, why));
  EXPECT_NE(why.find("(64 kB)"), std::string::npos) << why;
  EXPECT_FALSE(GbSramLayoutForType(0x0D, 2, why));
  EXPECT_NE(why.find("MMM01"), std::string::npos) << why;
  EXPECT_FALSE(GbSramLayoutForType(0x1B, 9, why));
  EXPECT_NE(why.find("RAM size code 9 is unknown"), std::string::npos);
  const auto mbc5 = GbSramLayoutForType(0x1B, 4, why);
  ASSERT_TRUE(mbc5);
  EXPECT_EQ(mbc5->banks, 16);
  EXPECT_FALSE(mbc5->ramBankingMode);
  const auto timer = GbSramLayoutForType(0x0F, 0, why);
  ASSERT_TRUE(timer);
  EXPECT_TRUE(timer->clock);
  EXPECT_EQ(timer->TotalSize(), 0);
}

}  // namespace
}  // namespace ostrel
