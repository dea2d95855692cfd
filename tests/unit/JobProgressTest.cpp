// Every job that moves bytes counts them against a total that covers every pass it
// makes (verify passes, second reads, backups, read-backs): a finished job's last
// figures are its total, and the total is what its passes add up to.
#include <gtest/gtest.h>

#include <functional>

#include "FakeHost.h"
#include "NesTestSupport.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "nes/NesCartridge.h"
#include "nes/NesChecksumsAndAdvancedCommands.h"
#include "nes/NesControls.h"
#include "nes/NesSram.h"
#include "ops/Reread.h"
#include "ops/TimeText.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;

struct Case {
  const char* name;
  const char* preset;
  OperationFamily (*family)();
  int code;
  std::function<Job()> job;
  std::function<void(FakeHost&, const testing::TempDir&)> setUp;
  int64_t total;
};

OperationFamily NesFamily() {
  return CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true);
}
Job NesSramJobOn(int code, int mapper) {
  return NesSramJob(code, mapper, IDC_ADV_FILENAME);
}
Job SnesJob(int code) {
  return FindSnesOperation(code)->job;
}
// A save file of `bytes` bytes to restore from.
std::function<void(FakeHost&, const testing::TempDir&)> RestoreFrom(int field, const char* name, size_t bytes) {
  return [=](FakeHost& h, const testing::TempDir& dir) {
    ASSERT_TRUE(testing::WriteFileBytes(dir.Path(name), std::vector<uint8_t>(bytes, 0x5A)));
    h.SetText(field, dir.Path(name));
  };
}
std::function<void(FakeHost&, const testing::TempDir&)> Field(int field, const char* name, int noVerify = 0) {
  return [=](FakeHost& h, const testing::TempDir& dir) {
    h.SetText(field, dir.Path(name));
    if (noVerify) h.SetChecked(noVerify, true);
  };
}

constexpr int64_t kKb = 1024;
const Case kCases[] = {
    {"nes save, verify", "nes:demo:1,prg=128,chr=64", NesFamily, kNesSaving, [] { return NesSaveJob(kVerifyOnce); },
     [](FakeHost& h, const testing::TempDir& dir) {
       testing::SetNesBoxes(h, 1);
       h.SetText(IDC_NES_FILENAME, dir.Path("cart"));
     },
     2 * (128 + 64) * kKb},
    {"nes save, character RAM, once", "nes:demo:2,prg=64,chr=ram", NesFamily, kNesSaving,
     [] { return NesSaveJob(kVerifyNone); },
     [](FakeHost& h, const testing::TempDir& dir) {
       testing::SetNesBoxes(h, 2);
       h.SetText(IDC_NES_FILENAME, dir.Path("cart"));
     },
     64 * kKb},
    {"nes battery RAM save", "nes:demo:69,wram=8", NesSramFamily, kNesSramSave,
     [] { return NesSramJobOn(kNesSramSave, 69); }, Field(IDC_ADV_FILENAME, "game"), 2 * 8 * kKb},
    {"nes battery RAM restore", "nes:demo:5,wram=8", NesSramFamily, kNesSramRestore,
     [] { return NesSramJobOn(kNesSramRestore, 5); }, RestoreFrom(IDC_ADV_FILENAME, "old.sav", 8 * kKb),
     (2 + 2) * 8 * kKb},
    {"nes battery RAM clear", "nes:demo:19,wram=8", NesSramFamily, kNesSramClear,
     [] { return NesSramJobOn(kNesSramClear, 19); }, {}, (2 + 2) * 8 * kKb},
    {"nes battery RAM test", "nes:demo:4,wram=8", NesSramFamily, kNesSramTest,
     [] { return NesSramJobOn(kNesSramTest, 4); }, {}, (2 + 2 * 2) * 8 * kKb},
    {"snes save, verify", "snes:demo,rom=512,ram=8", SnesFamily, kSnesSave, [] { return SnesJob(kSnesSave); },
     Field(IDC_SNES_IMAGE_FILE, "game"), 2 * 512 * kKb},
    {"snes save, none", "snes:demo,rom=256,ram=8", SnesFamily, kSnesSave, [] { return SnesJob(kSnesSave); },
     Field(IDC_SNES_IMAGE_FILE, "game", IDC_SNES_VERIFY_NONE), 256 * kKb},
    {"snes static RAM save", "snes:demo,rom=256,ram=8", SnesFamily, kSnesSaveSram,
     [] { return SnesJob(kSnesSaveSram); }, Field(IDC_SNES_SRAM_FILE, "game"), 2 * 8 * kKb},
    {"snes static RAM restore", "snes:demo,rom=256,ram=8", SnesFamily, kSnesRestoreSram,
     [] { return SnesJob(kSnesRestoreSram); }, RestoreFrom(IDC_SNES_SRAM_FILE, "old.srm", 8 * kKb),
     (2 + 2) * 8 * kKb},
    {"snes static RAM clear", "snes:demo,rom=256,ram=8", SnesFamily, kSnesClearSram,
     [] { return SnesJob(kSnesClearSram); }, {}, (2 + 2) * 8 * kKb},
    {"snes static RAM test", "snes:demo,rom=256,ram=2", SnesFamily, kSnesTestSram,
     [] { return SnesJob(kSnesTestSram); }, {}, (2 + 2 * 2) * 2 * kKb},
    {"gb save, verify", "gb:demo:mbc1,rom=64,ram=8", GbOperationFamily, kGbSave,
     [] { return GbOperationJob(kGbSave); }, Field(IDC_GB_IMAGE_FILE, "game"), 2 * 64 * kKb},
    {"gb save, none", "gb:demo:mbc1,rom=64,ram=8", GbOperationFamily, kGbSave,
     [] { return GbOperationJob(kGbSave); }, Field(IDC_GB_IMAGE_FILE, "game", IDC_GB_VERIFY_NONE), 64 * kKb},
    {"gb static RAM save", "gb:demo:mbc1,rom=64,ram=32", GbOperationFamily, kGbSaveSram,
     [] { return GbOperationJob(kGbSaveSram); }, Field(IDC_GB_SRAM_FILE, "game"), 2 * 32 * kKb},
    {"gb static RAM restore", "gb:demo:mbc1,rom=64,ram=8", GbOperationFamily, kGbRestoreSram,
     [] { return GbOperationJob(kGbRestoreSram); }, RestoreFrom(IDC_GB_SRAM_FILE, "old.grm", 8 * kKb),
     (2 + 2) * 8 * kKb},
    {"gb static RAM clear", "gb:demo:mbc1,rom=64,ram=8", GbOperationFamily, kGbClearSram,
     [] { return GbOperationJob(kGbClearSram); }, {}, (2 + 2) * 8 * kKb},
    {"gb static RAM test, MBC2", "gb:demo:mbc2,rom=64", GbOperationFamily, kGbTestSram,
     [] { return GbOperationJob(kGbTestSram); }, {}, (2 + 2 * 2) * 512},
};

class JobProgress : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { testing::PinTime(); }
  void TearDown() override { SetTimeTextSourceForTesting({}); }
  testing::ScratchDataHome dataHome;
  testing::TempDir dir;
};

TEST_P(JobProgress, TheLastFiguresAreTheTotalOfEveryPass) {
  const Case& c = kCases[GetParam()];
  SCOPED_TRACE(c.name);
  testing::BenchFixture bench(c.preset);
  SnesForgetCartridge();  // the header held from another case's cartridge
  FakeHost host;
  if (c.setUp) c.setUp(host, dir);
  OperationHarness run(host, c.family());
  ASSERT_TRUE(run.Run(c.code, c.job())) << host.Pane(IDC_SNES_STATUS) << host.Pane(IDC_GB_STATUS)
                                        << host.Pane(IDC_NES_STATUS);
  const auto& updates = host.ProgressUpdates();
  ASSERT_FALSE(updates.empty());
  EXPECT_EQ(updates.back().total, c.total) << host.Pane(IDC_SNES_STATUS) << host.Pane(IDC_GB_STATUS);
  EXPECT_EQ(updates.back().done, c.total);
  // Bytes only add up, and a total once known stays.
  int64_t known = kUnknownTotal;
  for (size_t i = 0; i < updates.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(updates[i].done, updates[i - 1].done);
    }
    if (known != kUnknownTotal) {
      EXPECT_EQ(updates[i].total, known);
    }
    if (updates[i].total != kUnknownTotal) known = updates[i].total;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryJob, JobProgress, ::testing::Range(0, int(sizeof kCases / sizeof kCases[0])));

TEST(BankSaveProgress, CountsTheBankItSaves) {
  testing::PinTime();
  testing::BenchFixture bench("nes:demo:0,prg=32,chr=8");
  testing::TempDir dir;
  FakeHost adv, nes;
  adv.SetChecked(IDC_ADV_PROGRAM, true);
  adv.SetText(IDC_ADV_ADDRESS, "0000");
  adv.SetText(IDC_ADV_VALUE, "00");
  adv.SetText(IDC_ADV_LENGTH, " 8");
  adv.SetText(IDC_ADV_FILENAME, dir.Path("prg"));
  NesAdvancedRequest r = NesAdvancedBegin(adv);
  OperationHarness run(adv, BankSaveFamily(IDC_NES_STATUS));
  NesReader reader{nes, kVerifyNone, 2};
  ASSERT_TRUE(run.Run(kNesBankSaving, [&](JobContext& ctx) { return NesBankSaveOperation(ctx, reader, r); }));
  ASSERT_FALSE(adv.ProgressUpdates().empty());
  EXPECT_EQ(adv.ProgressUpdates().back().done, 8 * kKb);
  EXPECT_EQ(adv.ProgressUpdates().back().total, 8 * kKb);
  SetTimeTextSourceForTesting({});
}

}  // namespace
}  // namespace ostrel
