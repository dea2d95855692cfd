// Every job that moves bytes names each pass it makes (reading, verifying, backing up,
// writing, reading back) with that pass's own total, and counts against a job total that
// is what its passes add up to: a finished job's last figures are its total, and each of
// its passes reached its own.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "core/Settings.h"
#include "NesTestSupport.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "nes/NesCartridge.h"
#include "nes/NesChecksumsAndAdvancedCommands.h"
#include "nes/NesControls.h"
#include "nes/NesSram.h"
#include "worker/VerifyRequest.h"
#include "text/TimeText.h"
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
  int code;
  // The job as its dialog would make it: from the dialog's controls (set up first).
  std::function<Job(FakeHost&)> job;
  std::function<void(FakeHost&, const testing::TempDir&)> setUp;
  // Each pass in the order it first shows, with its own total.
  std::vector<std::pair<std::string, int64_t>> passes;
};

Job NesSramJobOn(int code, int mapper) {
  return NesSramJob(code, mapper, IDC_ADV_FILENAME);
}
Job SnesJob(int code, FakeHost& host) {
  return SnesOperationJob(code, VerifyRequestOf(host));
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
using Passes = std::vector<std::pair<std::string, int64_t>>;
// The battery-RAM operations: the backup (on by default), then their writes and read-back.
Passes Restoring(int64_t bytes) {
  return {{"Backing up", bytes}, {"Restoring", bytes}, {"Reading back", bytes}};
}
Passes Clearing(int64_t bytes) {
  return {{"Backing up", bytes}, {"Clearing", bytes}, {"Reading back", bytes}};
}
// Each pattern (all bits set as far as the RAM holds them, then none) written and verified.
Passes Testing(int64_t bytes, int ones) {
  const std::string all = ones == 0xFF ? "0xFF's" : "0x0F's";
  return {{"Backing up", bytes},
          {"Writing " + all, bytes},
          {"Verifying " + all, bytes},
          {"Writing 0x00's", bytes},
          {"Verifying 0x00's", bytes}};
}

const Case kCases[] = {
    {"nes save, verify", "nes:demo:1,prg=128,chr=64", kNesSaving, [](FakeHost&) { return NesSaveJob(kVerifyOnce); },
     [](FakeHost& h, const testing::TempDir& dir) {
       testing::SetNesBoxes(h, 1);
       h.SetText(IDC_NES_FILENAME, dir.Path("cart"));
     },
     {{"Reading", (128 + 64) * kKb}, {"Verifying", (128 + 64) * kKb}}},
    {"nes save, character RAM, once", "nes:demo:2,prg=64,chr=ram", kNesSaving,
     [](FakeHost&) { return NesSaveJob(kVerifyNone); },
     [](FakeHost& h, const testing::TempDir& dir) {
       testing::SetNesBoxes(h, 2);
       h.SetText(IDC_NES_FILENAME, dir.Path("cart"));
     },
     {{"Reading", 64 * kKb}}},
    {"nes battery RAM save", "nes:demo:69,wram=8", kNesSramSave,
     [](FakeHost&) { return NesSramJobOn(kNesSramSave, 69); }, Field(IDC_ADV_FILENAME, "game"), {{"Reading", 8 * kKb}}},
    {"nes battery RAM restore", "nes:demo:5,wram=8", kNesSramRestore,
     [](FakeHost&) { return NesSramJobOn(kNesSramRestore, 5); }, RestoreFrom(IDC_ADV_FILENAME, "old.sav", 8 * kKb),
     Restoring(8 * kKb)},
    {"nes battery RAM clear", "nes:demo:19,wram=8", kNesSramClear,
     [](FakeHost&) { return NesSramJobOn(kNesSramClear, 19); }, {}, Clearing(8 * kKb)},
    {"nes battery RAM test", "nes:demo:4,wram=8", kNesSramTest,
     [](FakeHost&) { return NesSramJobOn(kNesSramTest, 4); }, {}, Testing(8 * kKb, 0xFF)},
    {"snes save, verify", "snes:demo,rom=512,ram=8", kSnesSave, [](FakeHost& h) { return SnesJob(kSnesSave, h); },
     Field(IDC_SNES_IMAGE_FILE, "game"), {{"Reading", 512 * kKb}, {"Verifying", 512 * kKb}}},
    {"snes save, none", "snes:demo,rom=256,ram=8", kSnesSave, [](FakeHost& h) { return SnesJob(kSnesSave, h); },
     Field(IDC_SNES_IMAGE_FILE, "game", IDC_VERIFY_NONE), {{"Reading", 256 * kKb}}},
    {"snes static RAM save", "snes:demo,rom=256,ram=8", kSnesSaveSram,
     [](FakeHost& h) { return SnesJob(kSnesSaveSram, h); }, Field(IDC_SNES_SRAM_FILE, "game"), {{"Reading", 8 * kKb}}},
    {"snes static RAM restore", "snes:demo,rom=256,ram=8", kSnesRestoreSram,
     [](FakeHost& h) { return SnesJob(kSnesRestoreSram, h); }, RestoreFrom(IDC_SNES_SRAM_FILE, "old.srm", 8 * kKb),
     Restoring(8 * kKb)},
    {"snes static RAM clear", "snes:demo,rom=256,ram=8", kSnesClearSram,
     [](FakeHost& h) { return SnesJob(kSnesClearSram, h); }, {}, Clearing(8 * kKb)},
    {"snes static RAM test", "snes:demo,rom=256,ram=2", kSnesTestSram,
     [](FakeHost& h) { return SnesJob(kSnesTestSram, h); }, {}, Testing(2 * kKb, 0xFF)},
    {"gb save, verify", "gb:demo:mbc1,rom=64,ram=8", kGbSave,
     [](FakeHost& h) { return GbOperationJob(kGbSave, VerifyRequestOf(h)); }, Field(IDC_GB_IMAGE_FILE, "game"), {{"Reading", 64 * kKb}, {"Verifying", 64 * kKb}}},
    {"gb save, none", "gb:demo:mbc1,rom=64,ram=8", kGbSave,
     [](FakeHost& h) { return GbOperationJob(kGbSave, VerifyRequestOf(h)); }, Field(IDC_GB_IMAGE_FILE, "game", IDC_VERIFY_NONE), {{"Reading", 64 * kKb}}},
    {"gb static RAM save", "gb:demo:mbc1,rom=64,ram=32", kGbSaveSram,
     [](FakeHost& h) { return GbOperationJob(kGbSaveSram, VerifyRequestOf(h)); }, Field(IDC_GB_SRAM_FILE, "game"), {{"Reading", 32 * kKb}}},
    {"gb static RAM restore", "gb:demo:mbc1,rom=64,ram=8", kGbRestoreSram,
     [](FakeHost& h) { return GbOperationJob(kGbRestoreSram, VerifyRequestOf(h)); }, RestoreFrom(IDC_GB_SRAM_FILE, "old.grm", 8 * kKb),
     Restoring(8 * kKb)},
    {"gb static RAM clear", "gb:demo:mbc1,rom=64,ram=8", kGbClearSram,
     [](FakeHost& h) { return GbOperationJob(kGbClearSram, VerifyRequestOf(h)); }, {}, Clearing(8 * kKb)},
    // Four banks, each written and read back in turn: each pass goes on where it stood.
    {"gb static RAM restore, four banks", "gb:demo:mbc1,rom=64,ram=32", kGbRestoreSram,
     [](FakeHost& h) { return GbOperationJob(kGbRestoreSram, VerifyRequestOf(h)); }, RestoreFrom(IDC_GB_SRAM_FILE, "old.grm", 32 * kKb),
     Restoring(32 * kKb)},
    // Without a backup there is no backup pass (the next case's bench turns backups on again).
    {"gb static RAM clear, no backup", "gb:demo:mbc1,rom=64,ram=8", kGbClearSram,
     [](FakeHost& h) { return GbOperationJob(kGbClearSram, VerifyRequestOf(h)); }, [](FakeHost&, const testing::TempDir&) { TheSettings().Backups = 0; },
     {{"Clearing", 8 * kKb}, {"Reading back", 8 * kKb}}},
    {"gb static RAM test, MBC2", "gb:demo:mbc2,rom=64", kGbTestSram,
     [](FakeHost& h) { return GbOperationJob(kGbTestSram, VerifyRequestOf(h)); }, {}, Testing(512, 0x0F)},
};

class JobProgress : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { testing::PinTime(); }
  void TearDown() override { SetTimeTextSourceForTesting({}); }
  testing::ScratchDataHome dataHome;
  testing::TempDir dir;
};

TEST_P(JobProgress, EachPassReachesItsOwnTotalAndTheJobTheirSum) {
  const Case& c = kCases[GetParam()];
  SCOPED_TRACE(c.name);
  testing::BenchFixture bench(c.preset);
  SnesForgetCartridge();  // the header held from another case's cartridge
  FakeHost host;
  if (c.setUp) c.setUp(host, dir);
  // On this thread, so that the host sees every figure the job reports (a worker's reach
  // its dialog at most ten times a second; that is OpsProgressTest's).
  JobFile file;
  JobContext ctx{host, file, c.code};
  const Job job = c.job(host);
  ASSERT_TRUE(!job.opening || job.opening(ctx));
  ASSERT_TRUE(job.body(ctx)) << host.Pane(IDC_SNES_STATUS) << host.Pane(IDC_GB_STATUS) << host.Pane(IDC_NES_STATUS);
  EXPECT_TRUE(file.Close());
  const auto& updates = host.ProgressUpdates();
  ASSERT_FALSE(updates.empty());
  int64_t total = 0;
  for (const auto& [name, bytes] : c.passes) total += bytes;
  EXPECT_EQ(updates.back().total, total) << host.Pane(IDC_SNES_STATUS) << host.Pane(IDC_GB_STATUS);
  EXPECT_EQ(updates.back().done, total);
  // The passes in the order they first showed, and where each one's count ended.
  Passes seen;
  std::map<std::string, int64_t> lastDone;
  int64_t known = kUnknownTotal;
  for (size_t i = 0; i < updates.size(); ++i) {
    const auto& u = updates[i];
    // Bytes only add up, and a total once known stays.
    if (i > 0) {
      EXPECT_GE(u.done, updates[i - 1].done);
    }
    if (known != kUnknownTotal) {
      EXPECT_EQ(u.total, known);
    }
    if (u.total != kUnknownTotal) known = u.total;
    if (u.pass.empty()) continue;
    if (!lastDone.count(u.pass)) seen.emplace_back(u.pass, u.passTotal);
    EXPECT_GE(u.passDone, lastDone[u.pass]) << u.pass;  // a pass taken up again goes on
    EXPECT_LE(u.passDone, u.passTotal) << u.pass;
    lastDone[u.pass] = u.passDone;
  }
  EXPECT_EQ(seen, c.passes);
  for (const auto& [name, bytes] : c.passes) EXPECT_EQ(lastDone[name], bytes) << name;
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
  EXPECT_EQ(adv.ProgressUpdates().back().pass, "Reading");
  EXPECT_EQ(adv.ProgressUpdates().back().passDone, 8 * kKb);
  SetTimeTextSourceForTesting({});
}

}  // namespace
}  // namespace ostrel
