// The battery RAM of every system is read twice, and a cell whose reads disagree is
// read again until three reads agree. A cell that never does ends the job: a save
// keeps no file under its name, and an operation that would overwrite the RAM ends
// before any write, its backup not taken as good.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "CartridgeRuns.h"
#include "FakeHost.h"
#include "batteryram/BatteryRam.h"
#include "text/Format.h"
#include "text/TimeText.h"
#include "sim/GbExtension.h"
#include "sim/NesExtension.h"
#include "sim/SnesExtension.h"

namespace ostrel {
namespace {

using testing::FakeHost;

// One system's battery RAM on the bench.
struct System {
  const char* name;
  testing::Cart cart;
  const char* preset;     // a cartridge with 8 kB of battery RAM
  const char* extension;  // of the save files
  const char* reading;    // the save's reading line: the flaky contact starts there
  const char* firstCell;  // the first cell read, as the lines name it
  std::function<std::vector<uint8_t>(sim::Bench&)> ram;
};

constexpr int kNesMapper = 1;

const System kSystems[] = {
    {"NES", testing::Cart::Nes, "nes:demo:1,wram=8", "sav", "Reading battery RAM\r\n", "Address 0x6000",
     [](sim::Bench& b) { return std::dynamic_pointer_cast<sim::NesExtension>(b.Plugged())->PrgRam(); }},
    {"SNES", testing::Cart::Snes, "snes:demo:lorom,rom=256,ram=8", "srm", "Reading SRAM\r\n", "Address 0x700000",
     [](sim::Bench& b) {
       return std::dynamic_pointer_cast<sim::SnesExtension>(b.Plugged())->Cartridge()->Ram().Bytes();
     }},
    {"Game Boy", testing::Cart::Gb, "gb:demo:mbc1,rom=64,ram=8", "grm", "Reading bank 0\r\n",
     "Address 0xA000 of bank 0", [](sim::Bench& b) {
       return std::dynamic_pointer_cast<sim::GbExtension>(b.Plugged())->Cartridge()->RamImage();
     }},
};

class BatteryRamRefusals : public ::testing::TestWithParam<int> {
 protected:
  ~BatteryRamRefusals() override { SetTimeTextSourceForTesting({}); }
  const System& Sys() const { return kSystems[GetParam()]; }
  // Saves the battery RAM to `file`; from the first append that contains `trigger`
  // on, every read of the card misreads a bit.
  bool Save(const std::string& file, const std::string& trigger) {
    host = std::make_unique<FakeHost>();
    host->onAppend = [this, trigger](int, std::string_view text) {
      if (!trigger.empty() && text.find(trigger) != std::string_view::npos) bench.Card().SetFlaky(1.0, 7);
    };
    const bool finished = testing::RunCartridgeOp(Sys().cart, testing::CartOp::RamSave, *host, file, kNesMapper);
    bench.Card().SetFlaky(0, 0);
    return finished;
  }
  std::string Status() const { return host->Pane(testing::StatusPaneOf(Sys().cart)); }

  testing::WorkingTempDir dir;
  testing::ScratchDataHome dataHome;
  testing::BenchFixture bench{"none"};
  std::unique_ptr<FakeHost> host;
};

// A cell that misreads from the first read of the save on never gives three equal
// reads: the save ends with its line, and the file there before is left as it was,
// with nothing beside it.
TEST_P(BatteryRamRefusals, ASaveWhoseReadsNeverAgreeKeepsNoFile) {
  std::string error;
  ASSERT_TRUE(bench.Bench().Apply(Sys().preset, error)) << error;
  bench.Card().SetTrace(nullptr);
  const std::vector<uint8_t> ram = Sys().ram(bench.Bench());
  const std::string save = std::string("game.") + Sys().extension;
  const std::vector<uint8_t> old(3, 0x5A);
  ASSERT_TRUE(testing::WriteFileBytes(save, old));
  EXPECT_FALSE(Save("game", Sys().reading)) << Status();
  const std::string line =
      std::string("\r\n\r\n") + Sys().firstCell + " never read the same three times in a row: ";
  EXPECT_NE(Status().find(Sys().reading + std::string(".")), std::string::npos) << Status();
  EXPECT_NE(Status().find(line), std::string::npos) << Status();
  EXPECT_EQ(Status().find("Checksum"), std::string::npos) << Status();  // no report of a finished save
  EXPECT_EQ(testing::ReadFileBytes(save), old);
  EXPECT_EQ(testing::FilesIn(dir.Dir()), std::vector<std::string>{save});
  EXPECT_EQ(Sys().ram(bench.Bench()), ram);
  // Without the misreads the same save finishes with the RAM.
  EXPECT_TRUE(Save("game", "")) << Status();
  EXPECT_EQ(testing::ReadFileBytes(save), ram);
}

INSTANTIATE_TEST_SUITE_P(EverySystem, BatteryRamRefusals, ::testing::Range(0, int(std::size(kSystems))),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string n = kSystems[info.param].name;
                           n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
                           return n;
                         });

// An address line open where the RAM's select comes from: what reads at the RAM's
// addresses is the same with its select inactive. A restore refuses before its backup
// and its first write.
TEST(BatteryRamRefusal, ARamThatReadsAsTheBusDeselectedIsNotWritten) {
  struct Case {
    const char* what;
    testing::Cart cart;
    const char* preset;
    const char* file;
    std::function<std::vector<uint8_t>(sim::Bench&)> ram;
  };
  const Case cases[] = {
      {"SNES LoROM, A21 open", testing::Cart::Snes, "snes:demo:lorom,rom=128,ram=8,aopen=21", "in.srm",
       kSystems[1].ram},
      {"Game Boy MBC1, A15 open", testing::Cart::Gb, "gb:demo:mbc1,rom=64,ram=8,aopen=15", "in.grm",
       kSystems[2].ram},
  };
  testing::WorkingTempDir dir;
  testing::ScratchDataHome dataHome;
  for (const Case& c : cases) {
    testing::BenchFixture bench;
    std::string error;
    ASSERT_TRUE(bench.Bench().Apply(c.preset, error)) << error;
    bench.Card().SetTrace(nullptr);
    const std::vector<uint8_t> ram = c.ram(bench.Bench());
    ASSERT_TRUE(testing::WriteFileBytes(c.file, std::vector<uint8_t>(ram.size(), 0x11)));
    FakeHost host;
    EXPECT_FALSE(testing::RunCartridgeOp(c.cart, testing::CartOp::RamRestore, host, c.file)) << c.what;
    const std::string status = host.Pane(testing::StatusPaneOf(c.cart));
    const std::string line =
        "reads the same bytes as the bus with its select inactive (256 of 256 sampled cells): an address line may be "
        "open, or the RAM is not selected: the Static RAM was not touched.\r\n";
    EXPECT_NE(status.find(line), std::string::npos) << c.what << "\n" << status;
    EXPECT_EQ(status.find("backed up"), std::string::npos) << c.what << "\n" << status;
    EXPECT_TRUE(testing::FilesIn(dataHome.BackupFolder()).empty()) << c.what;
    EXPECT_EQ(c.ram(bench.Bench()), ram) << c.what;
  }
}

// A RAM of the workflow's own whose cell kFlaky reads a new value at every read.
constexpr uint32_t kFlaky = 1001;
class FlakyRam final : public BatteryRamAccess {
 public:
  FlakyRam() : cells_(testing::RandomBytes(4096, 3)) {}
  uint32_t Size() const override { return uint32_t(cells_.size()); }
  void EnableRead() override {}
  void EnableWrite() override {}
  void Disable() override {}
  uint8_t Read(uint32_t offset) override { return offset == kFlaky ? next_++ : cells_[offset]; }
  uint8_t ReadDeselected(uint32_t) override { return 0xFF; }
  void Write(uint32_t, uint8_t) override { ++writes; }
  std::string Where(uint32_t offset) const override { return Format("address %u", offset); }
  EdgeSignal OffsetBit(int bit) const override { return {Format("A%d", bit), ""}; }
  int writes = 0;

 private:
  std::vector<uint8_t> cells_;
  uint8_t next_ = 0;
};

// Restore, Clear and Test back the RAM up first; a backup whose reads never agree
// is no backup: the operation ends before its first write, and no backup file is left.
TEST_F(BatteryRamRefusals, AnOverwriteWhoseBackupNeverAgreesWritesNothing) {
  struct Case {
    const char* what;
    std::function<bool(BatteryRamWorkflow&)> run;
  };
  const Case cases[] = {
      {"restore", [](BatteryRamWorkflow& w) { return w.Restore(std::vector<uint8_t>(4096, 0x11)); }},
      {"clear", [](BatteryRamWorkflow& w) { return w.Clear(); }},
      {"test", [](BatteryRamWorkflow& w) { return w.Test({0xFF, 0x00}); }},
  };
  const BatteryRamTexts texts{.statusPane = 7,
                              .ramName = "battery RAM",
                              .backedUp = "Battery RAM backed up to \"%s\"\r\n",
                              .reading = "Reading battery RAM\r\n",
                              .restoring = "Restoring battery RAM\r\n",
                              .clearing = "Clearing battery RAM:\r\n\r\n",
                              .testing = "Testing battery RAM:\r\n\r\n",
                              .noRam = "No battery RAM answers",
                              .testError = "\r\n\r\nError at %s\r\n",
                              .backupSystem = "test",
                              .backupName = "flaky",
                              .backupExtension = "sav"};
  for (const Case& c : cases) {
    FlakyRam ram;
    FakeHost host;
    RunVerdict verdict(CartridgeEdge{"edge",
                                     [](int, int bit) {
                                       return EdgeSignal{Format("D%d", bit), ""};
                                     },
                                     {}});
    BatteryRamWorkflow workflow(host, ram, texts, verdict);
    EXPECT_FALSE(c.run(workflow)) << c.what;
    const std::string status = host.Pane(7);
    EXPECT_NE(status.find("\r\n\r\nAddress 1001 never read the same three times in a row: 00 01 02 "),
              std::string::npos)
        << c.what << "\n"
        << status;
    EXPECT_TRUE(status.ends_with("\r\nThe battery RAM cannot be backed up, so nothing was done.\r\n"))
        << c.what << "\n"
        << status;
    EXPECT_EQ(ram.writes, 0) << c.what;
    EXPECT_TRUE(testing::FilesIn(dataHome.BackupFolder()).empty()) << c.what;
  }
}

}  // namespace
}  // namespace ostrel
