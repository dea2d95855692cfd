// No job writes what it does not mean. Every operation of every system runs back
// to back on one card, each extension plugged in turn so the 8255s carry over
// whatever the last job left, and the bench counts every write that reached a
// battery RAM or a mapper / bank-controller register by anything but one clean
// strobe edge (a mode word's simultaneous drop of the control lines, several lines
// written at once, address or data moving under an active strobe). The count must
// stay zero, and the battery RAM must hold what the operations meant.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "NesTestSupport.h"
#include "card/Registers.h"
#include "gb/GbAnalysis.h"
#include "gb/GbBus.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "nes/NesCartridge.h"
#include "nes/NesBus.h"
#include "nes/NesChecksumsAndAdvancedCommands.h"
#include "nes/NesSram.h"
#include "sim/GbDemo.h"
#include "sim/GbExtension.h"
#include "sim/GbMbc1.h"
#include "sim/NesExtension.h"
#include "sim/SnesDemoCartridge.h"
#include "sim/SnesExtension.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesBus.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) { return testing::RandomBytes(size, seed); }

using testing::FakeHost;
using testing::OperationHarness;

class StrayWritesTest : public ::testing::Test {
 public:

  void Plug(std::shared_ptr<sim::Extension> extension) {
    plugged = extension;
    bench.Bench().Plug(std::move(extension));
  }
  void ExpectNoStray(const std::string& after) {
    EXPECT_EQ(plugged->StrayWrites(), 0u) << plugged->Describe() << ", after " << after;
  }

  testing::WorkingTempDir dir;
  testing::BenchFixture bench{"none"};
  std::shared_ptr<sim::Extension> plugged;
};

void RunGameBoy(StrayWritesTest& t, uint8_t type, uint8_t ramCode, const std::vector<uint8_t>& ram) {
  std::string error;
  auto cart = sim::MakeGbCartridge(sim::GbDemoRom({type, 0x01, ramCode}), error);
  ASSERT_TRUE(cart) << error;
  cart->LoadRamImage(ram);
  sim::GbCartridge* raw = cart.get();
  const std::vector<uint8_t> before = raw->RamImage();
  GbHeader.fill(0);
  GbForgetHeader();
  auto extension = std::make_shared<sim::GbExtension>(std::move(cart));
  t.Plug(extension);
  FakeHost host;
  host.SetText(IDC_GB_IMAGE_FILE, "gb-rom");
  host.SetText(IDC_GB_SRAM_FILE, "gb-save");
  const auto run = [&](int code) {
    OperationHarness harness(host, GbOperationFamily());
    return harness.Run(code, GbOperationJob(code, VerifyRequestOf(host)));
  };
  // Save first, then everything that must leave the save alone.
  for (int code : {kGbSaveSram, kGbAnalyze, kGbSave, kGbSaveSram, kGbRestoreSram, kGbAnalyze}) {
    ASSERT_TRUE(run(code)) << host.Pane(IDC_GB_STATUS);
    EXPECT_TRUE(raw->RamImage() == before) << extension->Describe() << ", after operation " << code;
    t.ExpectNoStray("operation " + std::to_string(code));
  }
  for (int code : {kGbTestSram, kGbRestoreSram, kGbClearSram, kGbSave}) {
    ASSERT_TRUE(run(code)) << host.Pane(IDC_GB_STATUS);
    t.ExpectNoStray("operation " + std::to_string(code));
  }
}

void RunSnes(StrayWritesTest& t, bool hiRom, size_t ramKb) {
  auto cart = sim::MakeSnesDemoCartridge({hiRom, 64, ramKb});
  sim::SnesCartridge* raw = cart.get();
  for (size_t i = 0; i < raw->Ram().Size(); ++i) raw->Ram().Bytes()[i] = static_cast<uint8_t>(i * 7 + 1);
  const std::vector<uint8_t> before = raw->Ram().Bytes();
  t.Plug(std::make_shared<sim::SnesExtension>(std::move(cart)));
  SnesForgetCartridge();
  FakeHost host;
  host.SetText(IDC_SNES_IMAGE_FILE, "snes-rom");
  host.SetText(IDC_SNES_SRAM_FILE, "snes-save");
  const auto run = [&](int code) {
    OperationHarness harness(host, SnesFamily());
    return harness.Run(code, SnesOperationJob(code, VerifyRequestOf(host)));
  };
  for (int code : {kSnesSaveSram, kSnesAnalyze, kSnesSave, kSnesSaveSram, kSnesRestoreSram, kSnesAnalyze}) {
    ASSERT_TRUE(run(code)) << host.Pane(IDC_SNES_STATUS);
    EXPECT_TRUE(raw->Ram().Bytes() == before) << raw->Describe() << ", after operation " << code;
    t.ExpectNoStray("operation " + std::to_string(code));
  }
  for (int code : {kSnesTestSram, kSnesRestoreSram, kSnesClearSram, kSnesSave}) {
    ASSERT_TRUE(run(code)) << host.Pane(IDC_SNES_STATUS);
    t.ExpectNoStray("operation " + std::to_string(code));
  }
}

void RunNes(StrayWritesTest& t, int mapper, int chrKb) {
  auto extension = std::make_shared<sim::NesExtension>(sim::MakeNesDemo(mapper, 0, chrKb));
  t.Plug(extension);
  FakeHost host;
  testing::SetNesBoxes(host, mapper);
  host.SetText(IDC_NES_FILENAME, "nes-rom");
  {
    ASSERT_TRUE(testing::RunNesJob(host, kNesAnalyzing, NesAnalyzeJob(kVerifyNone))) << host.Pane(IDC_NES_STATUS);
    t.ExpectNoStray("Analyze");
    ASSERT_TRUE(testing::RunNesJob(host, kNesSaving, NesSaveJob(kVerifyNone))) << host.Pane(IDC_NES_STATUS);
    t.ExpectNoStray("Save");
    // The advanced dialog's single commands: a character write and reads of both
    // memories, each after its own port set-up.
    FakeHost adv;
    adv.SetChecked(IDC_ADV_PROGRAM, false);
    adv.SetChecked(IDC_ADV_CHARACTER, true);
    adv.SetText(IDC_ADV_ADDRESS, "0123");
    adv.SetText(IDC_ADV_VALUE, "A5");
    adv.SetText(IDC_ADV_LENGTH, " 4");
    NesAdvancedWrite(adv, NesAdvancedBegin(adv));
    NesAdvancedRead(adv, NesAdvancedBegin(adv));
    adv.SetChecked(IDC_ADV_PROGRAM, true);
    adv.SetChecked(IDC_ADV_CHARACTER, false);
    NesAdvancedRead(adv, NesAdvancedBegin(adv));
    t.ExpectNoStray("the advanced commands");
  }
}

// The bench itself: glitches a wrong cycle would make reach the chips as the real
// ones would take them, and each is counted.
constexpr uint16_t kA = 0x300, kB = 0x301, kC = 0x302, kCtlA = 0x303, kPortBB = 0x305, kPortCB = 0x306,
                   kCtlB = 0x307;

TEST_F(StrayWritesTest, AGameBoyModeWordOnARamAddressWritesTheRamAndIsCounted) {
  std::string error;
  auto cart = sim::MakeGbCartridge(sim::GbDemoRom({0x03, 0x01, 0x02}), error);
  ASSERT_TRUE(cart) << error;
  sim::GbCartridge* raw = cart.get();
  raw->Write(0x0000, 0x0A);  // RAM enabled, as a save leaves it without the lock
  raw->Write(0xBFFF, 0x12);
  Plug(std::make_shared<sim::GbExtension>(std::move(cart)));
  auto& card = bench.Card();
  card.Out(kCtlB, 0x92);
  card.Out(kPortCB, 0xFD);  // reading state
  card.Out(kCtlA, 0x89);
  card.Out(kB, 0xBF);
  card.Out(kA, 0xFF);
  EXPECT_EQ(plugged->StrayWrites(), 0u);
  // The mode word drops strobe and select together on 0xBFFF: the RAM takes the
  // floating data lines at once.
  card.Out(kCtlB, 0x92);
  EXPECT_EQ(raw->Read(0xBFFF), 0xFF);
  EXPECT_EQ(plugged->StrayWrites(), 1u);
  // Moving the address under the still active strobe and select writes again.
  card.Out(kA, 0xFE);
  EXPECT_EQ(raw->Read(0xBFFE), 0xFF);
  EXPECT_EQ(plugged->StrayWrites(), 2u);
  // Releasing all lines at once with the address on a controller register latches
  // it: here the RAM enable, with the ROM's byte that the read enable let onto the
  // bus.
  card.Out(kB, 0x00);
  card.Out(kA, 0x00);
  card.Out(kPortCB, 0xFF);
  EXPECT_EQ(plugged->StrayWrites(), 3u);
  EXPECT_EQ(dynamic_cast<sim::GbMbc1*>(raw)->RamEnabled(), (raw->Rom()[0] & 0x0F) == 0x0A);
}

TEST_F(StrayWritesTest, NesModeWordsReachTheMappersAndAreCounted) {
  struct Case {
    int mapper;
    std::vector<std::pair<uint16_t, uint8_t>> writes;  // after the port set-up
  };
  const Case cases[] = {
      // From the idle state the mode word drops the CPU clock with select and
      // R/W: the MMC1 samples a write (floating data: a reset).
      {1, {{kPortCB, 0xFF}, {kCtlB, 0x92}}},
      {4, {{kPortCB, 0xFF}, {kCtlB, 0x92}}},
      // The select and R/W rise together after a mode word: the 74161 loads.
      {2, {{kCtlB, 0x92}, {kPortCB, 0xFF}}},
      {7, {{kCtlB, 0x92}, {kPortCB, 0xFF}}},
  };
  for (const Case& c : cases) {
    Plug(std::make_shared<sim::NesExtension>(sim::MakeNesDemo(c.mapper)));
    NesSetupPorts();
    ASSERT_EQ(plugged->StrayWrites(), 0u) << c.mapper;
    for (const auto& [port, value] : c.writes) bench.Card().Out(port, value);
    EXPECT_EQ(plugged->StrayWrites(), 1u) << c.mapper;
  }
  // An NROM board has no register to reach.
  Plug(std::make_shared<sim::NesExtension>(sim::MakeNesDemo(0)));
  for (const uint8_t value : {0x92, 0xFF, 0x92}) bench.Card().Out(value == 0xFF ? kPortCB : kCtlB, value);
  EXPECT_EQ(plugged->StrayWrites(), 0u);
}

TEST_F(StrayWritesTest, ASnesAddressChangeUnderALowWriteStrobeWritesAgainAndIsCounted) {
  auto cart = sim::MakeSnesDemoCartridge({false, 64, 8});
  sim::SnesCartridge* raw = cart.get();
  Plug(std::make_shared<sim::SnesExtension>(std::move(cart)));
  auto& card = bench.Card();
  const auto address = [&](uint32_t a) {
    const SnesAddressBytes bytes = SnesAddressToPorts(a);
    card.Out(kPortBB, bytes.ppiBPortB);
    card.Out(kPortCB, bytes.ppiBPortC);
    card.Out(kA, bytes.ppiAPortA);
  };
  card.Out(kCtlB, 0x90);
  card.Out(kCtlA, 0x88);
  card.Out(kC, 0xF7);  // LoROM static RAM write command, /WR high
  address(0x700010);
  card.Out(kB, SnesDataToPort(0x5A));
  card.Out(kCtlA, 0x02);  // /WR low alone: the meant write
  EXPECT_EQ(raw->Ram().Bytes()[0x10], 0x5A);
  EXPECT_EQ(plugged->StrayWrites(), 0u);
  address(0x700011);  // the RAM keeps writing while /WR stays low
  EXPECT_EQ(raw->Ram().Bytes()[0x11], 0x5A);
  EXPECT_GE(plugged->StrayWrites(), 1u);
  card.Out(kCtlA, 0x03);
  // A mode word drops /WR with RAM enable: the RAM is not selected.
  const uint64_t before = plugged->StrayWrites();
  card.Out(kCtlA, 0x8A);
  EXPECT_EQ(plugged->StrayWrites(), before);
}

// A Stop can end a job between any two port writes, in the middle of a write cycle
// too. Whatever such a half cycle left on the lines, the next job's port set-up
// must not make a write of its own: every prefix of each system's write cycles is
// replayed, then the set-up runs.
TEST_F(StrayWritesTest, APortSetUpAfterAnyStoppedWriteCycleWritesNothing) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<sim::Extension>()> make;
    std::function<void()> setup;
    std::function<void()> cycle;
    std::function<std::vector<uint8_t>(sim::Extension&)> ram;
  };
  const auto gbCart = [] {
    std::string error;
    auto cart = sim::MakeGbCartridge(sim::GbDemoRom({0x03, 0x01, 0x02}), error);
    cart->LoadRamImage(Pattern(8192, 5));
    return std::make_shared<sim::GbExtension>(std::move(cart));
  };
  const auto gbRam = [](sim::Extension& e) { return static_cast<sim::GbExtension&>(e).Cartridge()->RamImage(); };
  const auto gbSetup = [] {
    GbSetupPorts();
    GbBeginReading();
    GbEnableRam();
  };
  const auto snesCart = [](bool hiRom) {
    return [hiRom] {
      auto cart = sim::MakeSnesDemoCartridge({hiRom, 64, 8});
      cart->Ram().Bytes() = Pattern(8192, 6);
      return std::make_shared<sim::SnesExtension>(std::move(cart));
    };
  };
  const auto snesRam = [](sim::Extension& e) { return static_cast<sim::SnesExtension&>(e).Cartridge()->Ram().Bytes(); };
  const auto snesSetup = [] {
    SnesForgetCartridge();
    SnesSetupPorts();
  };
  const auto nes = [](int mapper, int chrKb) {
    return [mapper, chrKb] { return std::make_shared<sim::NesExtension>(sim::MakeNesDemo(mapper, 0, chrKb)); };
  };
  const auto none = [](sim::Extension&) { return std::vector<uint8_t>{}; };
  const auto nesRam = [](int mapper, int chrKb) {
    return [mapper, chrKb] {
      sim::NesImage image = sim::MakeNesDemo(mapper, 0, chrKb);
      image.prgRamBytes = 0x2000;
      return std::make_shared<sim::NesExtension>(std::move(image));
    };
  };
  const auto nesPrgRam = [](sim::Extension& e) { return static_cast<sim::NesExtension&>(e).PrgRam(); };
  const Case cases[] = {
      {"Game Boy RAM write", gbCart, gbSetup, [] { GbWriteRamByte(0x5A, 0xBFFF); }, gbRam},
      {"Game Boy register write", gbCart, gbSetup, [] { GbWriteByte(0x03, 0x2100); }, gbRam},
      {"Game Boy RAM read", gbCart, gbSetup, [] { GbReadRamByte(0xBFFF); }, gbRam},
      {"SNES LoROM RAM write", snesCart(false), snesSetup, [] { SnesWriteByte(0x5A, 0x700010); }, snesRam},
      {"SNES HiROM RAM write", snesCart(true), snesSetup, [] { SnesWriteByte(0x5A, 0x206010); }, snesRam},
      {"MMC1 program write", nes(1, -1), NesSetupPorts, [] { NesWritePrg(0xFFFF, 0x01); }, none},
      {"MMC1 character write", nes(1, 0), NesSetupPorts, [] { NesWriteChr(0x0123, 0xA5); }, none},
      {"MMC3 program write", nes(4, -1), NesSetupPorts, [] { NesWritePrg(0x8001, 0x02); }, none},
      {"UxROM program write", nes(2, 0), NesSetupPorts, [] { NesWritePrg(0xC002, 0x02); }, none},
      {"UxROM character write", nes(2, 0), NesSetupPorts, [] { NesWriteChr(0x0123, 0xA5); }, none},
      {"AxROM program write", nes(7, -1), NesSetupPorts, [] { NesWritePrg(0x8001, 0x01); }, none},
      {"MMC5 register write below the ROM", nes(5, -1), NesSetupPorts, [] { NesWriteLow(0x5115, 0x82); }, none},
      {"NINA-001 register write below the ROM", nes(34, 16), NesSetupPorts, [] { NesWriteLow(0x7FFE, 0x03); },
       none},
      {"MMC4 work RAM write", nesRam(10, -1), NesSetupPorts, [] { NesWriteLow(0x6123, 0x5A); }, nesPrgRam},
      {"MMC4 program write over the work RAM", nesRam(10, -1), NesSetupPorts, [] { NesWritePrg(0xE123, 0x5A); },
       nesPrgRam},
      {"MMC2 tile latch read", nes(9, -1), NesSetupPorts, [] { NesTripChrLatch(0x0FE8); }, none},
      {"FME-7 program write", nesRam(69, -1), NesSetupPorts, [] { NesWritePrg(0xA000, 0xC0); }, nesPrgRam},
  };
  sim::BusTrace trace;
  bench.Card().SetTrace(&trace);
  for (const Case& c : cases) {
    Plug(c.make());
    c.setup();
    trace.Clear();
    c.cycle();
    const std::vector<sim::BusAccess> writes = trace.Writes();
    for (size_t stop = 0; stop <= writes.size(); ++stop) {
      bench.Card().Reset();
      Plug(c.make());
      c.setup();
      for (size_t i = 0; i < stop; ++i) bench.Card().Out(writes[i].port, writes[i].value);
      const uint64_t stray = plugged->StrayWrites();
      const std::vector<uint8_t> ram = c.ram(*plugged);
      c.setup();
      EXPECT_EQ(plugged->StrayWrites(), stray) << c.what << ", stopped after " << stop << " writes";
      EXPECT_TRUE(c.ram(*plugged) == ram) << c.what << ", stopped after " << stop << " writes";
    }
  }
  bench.Card().SetTrace(&bench.trace);
}

TEST_F(StrayWritesTest, EveryOperationOfEverySystemBackToBackWritesOnlyWhatItMeans) {
  bench.Card().SetTrace(nullptr);  // hundreds of thousands of accesses
  RunGameBoy(*this, 0x03, 1, Pattern(2048, 1));
  RunSnes(*this, false, 2);
  RunNes(*this, 1, -1);
  RunGameBoy(*this, 0x03, 3, Pattern(32768, 2));
  RunNes(*this, 2, 0);
  RunSnes(*this, true, 2);
  RunGameBoy(*this, 0x06, 0, Pattern(512, 3));
  for (int mapper : {0, 3, 4, 7}) RunNes(*this, mapper, -1);
  for (int mapper : {5, 9, 10, 19, 69}) RunNes(*this, mapper, -1);
  RunNes(*this, 34, 0);
  RunNes(*this, 34, 16);
}

// The battery RAM operations of every board that has it, back to back with the
// image save: the save and a restore of the same file leave the RAM as it was, and
// nothing is ever written that no operation meant.
TEST_F(StrayWritesTest, NesBatteryRamOperationsWriteOnlyWhatTheyMean) {
  bench.Card().SetTrace(nullptr);
  testing::ScratchDataHome dataHome;
  for (int mapper : NesSramMappers()) {
    sim::NesImage image = sim::MakeNesDemo(mapper, 0, mapper == 1 ? 0 : -1);
    image.prgRamBytes = kNesSramBytes;
    image.battery = true;
    auto extension = std::make_shared<sim::NesExtension>(std::move(image));
    Plug(extension);
    const std::vector<uint8_t> before = extension->PrgRam();
    FakeHost host;
    testing::SetNesBoxes(host, mapper);
    host.SetText(IDC_NES_FILENAME, "nes-rom");
    host.SetText(IDC_ADV_FILENAME, "nes-ram");
    const auto run = [&](int code) {
      OperationHarness harness(host, NesSramFamily());
      return harness.Run(code, NesSramJob(code, mapper, IDC_ADV_FILENAME));
    };
    for (int code : {kNesSramSave, kNesSramRestore}) {
      ASSERT_TRUE(run(code)) << host.Pane(IDC_NES_STATUS);
      EXPECT_TRUE(extension->PrgRam() == before) << mapper << ", after operation " << code;
      ExpectNoStray("battery RAM operation " + std::to_string(code));
    }
    ASSERT_TRUE(testing::RunNesJob(host, kNesSaving, NesSaveJob(kVerifyNone))) << host.Pane(IDC_NES_STATUS);
    EXPECT_TRUE(extension->PrgRam() == before) << mapper << ", after the image save";
    for (int code : {kNesSramTest, kNesSramClear}) {
      ASSERT_TRUE(run(code)) << host.Pane(IDC_NES_STATUS);
      ExpectNoStray("battery RAM operation " + std::to_string(code));
    }
  }
}

}  // namespace
}  // namespace ostrel
