// Progress on its way from a job to its display: the counting, the figures shown,
// and the worker's updates (without waiting, at most ten a second, the last always).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FakeHost.h"
#include "worker/BackgroundOperation.h"
#include "worker/ProgressText.h"
#include "text/TimeText.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;

constexpr int kStats = 1243, kStatus = 1244;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ProgressText, FiguresAsTheDisplaysShowThem) {
  constexpr int64_t kMb = 1 << 20;
  struct Case {
    ProgressReport report;
    double seconds;
    ProgressEnd end;
    const char* detail;
    const char* line;
  };
  const Case cases[] = {
      // Too early for a rate: no rate and no time left.
      {{0, 8 * kMb, "", 0, 8 * kMb}, 0.0, ProgressEnd::Running, "0 of 8192 KB", "  0 %  0 of 8192 KB"},
      {{kMb, 4 * kMb, "", kMb, 4 * kMb}, 2.0, ProgressEnd::Running, "1024 of 4096 KB, 512.0 KB/s, 0:06 left",
       " 25 %  1024 of 4096 KB, 512.0 KB/s, 0:06 left"},
      // A pass's own figures; the share, the rate and the time left are the whole job's.
      {{3 * kMb, 4 * kMb, "Verifying", kMb, 2 * kMb}, 0.5, ProgressEnd::Running,
       "Verifying 1024 of 2048 KB, 6144.0 KB/s, 0:00 left", " 75 %  Verifying 1024 of 2048 KB, 6144.0 KB/s, 0:00 left"},
      {{kMb, 4 * kMb, "Reading", kMb / 2, 2 * kMb}, 2.0, ProgressEnd::Running,
       "Reading 512 of 2048 KB, 512.0 KB/s, 0:06 left", " 25 %  Reading 512 of 2048 KB, 512.0 KB/s, 0:06 left"},
      {{4 * kMb, 4 * kMb, "Verifying", 2 * kMb, 2 * kMb}, 8.0, ProgressEnd::Finished,
       "Verifying 2048 of 2048 KB, 512.0 KB/s, done in 0:08", "100 %  Verifying 2048 of 2048 KB, 512.0 KB/s, done in 0:08"},
      // Stopped: the figures as they stood, no time left.
      {{kMb, 4 * kMb, "Reading back", kMb / 4, kMb}, 2.0, ProgressEnd::Stopped, "Reading back 256 of 1024 KB, 512.0 KB/s, stopped",
       " 25 %  Reading back 256 of 1024 KB, 512.0 KB/s, stopped"},
      {{kMb, kUnknownTotal, "", kMb, kUnknownTotal}, 2.0, ProgressEnd::Stopped, "1024 KB, 512.0 KB/s, stopped",
       "  |    1024 KB, 512.0 KB/s, stopped"},
      // Finished: 100 % whatever was counted.
      {{0, kUnknownTotal, "", 0, kUnknownTotal}, 0.0, ProgressEnd::Finished, "0 bytes, done in 0:00",
       "100 %  0 bytes, done in 0:00"},
      // Small pass totals in bytes.
      {{6144, 24576, "Backing up", 6144, 8192}, 1.0, ProgressEnd::Running, "Backing up 6144 of 8192 bytes, 6.0 KB/s, 0:03 left",
       " 25 %  Backing up 6144 of 8192 bytes, 6.0 KB/s, 0:03 left"},
      // Hours.
      {{1024, 4 * kMb, "", 1024, 4 * kMb}, 1.0, ProgressEnd::Running, "1 of 4096 KB, 1.0 KB/s, 1:08:15 left",
       "  0 %  1 of 4096 KB, 1.0 KB/s, 1:08:15 left"},
      // Total not known yet: activity instead of a share, no time left.
      {{300 << 10, kUnknownTotal, "", 300 << 10, kUnknownTotal}, 1.0, ProgressEnd::Running, "300 KB, 300.0 KB/s",
       "  |    300 KB, 300.0 KB/s"},
      {{512, kUnknownTotal, "", 512, kUnknownTotal}, 1.0, ProgressEnd::Running, "512 bytes, 0.5 KB/s",
       "  |    512 bytes, 0.5 KB/s"},
      // Nothing to do is done.
      {{0, 0, "", 0, 0}, 0.0, ProgressEnd::Running, "0 of 0 bytes, done in 0:00", "100 %  0 of 0 bytes, done in 0:00"},
  };
  for (const Case& c : cases) {
    ProgressFigures f{c.report, c.seconds, c.end};
    EXPECT_EQ(ProgressDetailText(f), c.detail);
    EXPECT_EQ(ProgressLineText(f, 0), c.line);
  }
  ProgressFigures unknown{{1, kUnknownTotal, "", 1, kUnknownTotal}, 0, ProgressEnd::Running};
  EXPECT_EQ(ProgressLineText(unknown, 1).substr(0, 3), "  /");
  EXPECT_EQ(ProgressLineText(unknown, 3).substr(0, 3), "  \\");
}

TEST(ProgressCounting, ByteByByteReachesTheHostEveryStepAndAtTheEnd) {
  FakeHost host;
  host.SetProgressTotal(1000);
  for (int i = 0; i < 1000; ++i) host.AdvanceProgress(1);
  std::vector<std::pair<int64_t, int64_t>> got;
  for (const auto& u : host.ProgressUpdates()) got.emplace_back(u.done, u.total);
  // (The total alone, before anything was counted, waits for the first figures.)
  const std::vector<std::pair<int64_t, int64_t>> want = {{256, 1000}, {512, 1000}, {768, 1000}, {1000, 1000}};
  EXPECT_EQ(got, want);

  FakeHost probing;
  probing.AdvanceProgress(100);  // below a step: nothing yet
  EXPECT_TRUE(probing.ProgressUpdates().empty());
  probing.AdvanceProgress(200);
  ASSERT_EQ(probing.ProgressUpdates().size(), 1u);
  EXPECT_EQ(probing.ProgressUpdates()[0].done, 300);
  EXPECT_EQ(probing.ProgressUpdates()[0].total, kUnknownTotal);
  probing.SetProgressTotal(600);  // found: shown at once
  EXPECT_EQ(probing.ProgressUpdates().back().total, 600);
}

// Passes taken in turns (a bank read, then verified, then the next bank): each named
// pass goes on from where it stood, and the whole job's count runs through them all.
TEST(ProgressCounting, PassesTakenInTurnsKeepTheirOwnCounts) {
  FakeHost host;
  host.SetProgressTotal(4000);
  for (int bank = 0; bank < 2; ++bank) {
    host.ProgressPass("Reading", 2000);
    host.AdvanceProgress(1000);
    host.ProgressPass("Verifying", 2000);
    host.AdvanceProgress(1000);
  }
  struct Want {
    const char* pass;
    int64_t passDone, done;
  };
  // Shown at each pass change and each time a pass or the job is done (the steps of
  // 256 bytes come with them here: the job counts a bank at a time).
  const Want want[] = {{"Reading", 0, 0},        {"Reading", 1000, 1000}, {"Verifying", 0, 1000},
                       {"Verifying", 1000, 2000}, {"Reading", 1000, 2000}, {"Reading", 2000, 3000},
                       {"Verifying", 1000, 3000}, {"Verifying", 2000, 4000}};
  const auto& got = host.ProgressUpdates();
  // The total set before anything was counted comes with the first pass.
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].pass, want[i].pass);
    EXPECT_EQ(got[i].passDone, want[i].passDone);
    EXPECT_EQ(got[i].passTotal, 2000);
    EXPECT_EQ(got[i].done, want[i].done);
    EXPECT_EQ(got[i].total, 4000);
  }
  // A new run starts every count afresh.
  host.ResetProgress();
  host.ProgressPass("Reading", 10);
  EXPECT_EQ(host.ProgressUpdates().back().passDone, 0);
  EXPECT_EQ(host.ProgressUpdates().back().done, 0);
}

class WorkerProgress : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinTime(); }
  void TearDown() override { SetTimeTextSourceForTesting({}); }
  FakeHost host;
};

TEST_F(WorkerProgress, AtMostTenUpdatesASecondAndTheLastBeforeTheFinish) {
  constexpr int64_t kSteps = 400;
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(run.Run(2, [](JobContext& ctx) {
    ctx.host.SetProgressTotal(kSteps * 1024);
    for (int64_t i = 0; i < kSteps; ++i) {
      ctx.host.AdvanceProgress(1024);
      if (i % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const auto& updates = host.ProgressUpdates();
  ASSERT_FALSE(updates.empty());
  // One at once, then one per 100 ms at most, and the last figures with the finish.
  EXPECT_LE(updates.size(), static_cast<size_t>(ms / 100) + 2) << ms << " ms";
  EXPECT_LT(updates.size(), static_cast<size_t>(kSteps) / 4);
  EXPECT_EQ(updates.back().done, kSteps * 1024);
  EXPECT_EQ(updates.back().total, kSteps * 1024);
  const std::vector<std::string> events = host.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(updates.back().events, 1u) << "the last figures come before the finish";
  for (size_t i = 1; i < updates.size(); ++i) EXPECT_GE(updates[i].done, updates[i - 1].done);
}

TEST_F(WorkerProgress, UpdatesDoNotWaitForTheUiThread) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  std::atomic<bool> begun{false}, reported{false};
  ASSERT_TRUE(run.Press(2, [&](JobContext& ctx) {
    begun = true;
    ctx.host.SetProgressTotal(1 << 20);
    for (int i = 0; i < 4096; ++i) ctx.host.AdvanceProgress(256);
    reported = true;
    return true;
  }));
  run.Ui().RunUntil([&] { return begun.load(); });
  // The UI thread serves nothing now; the worker still gets through every update.
  for (int i = 0; i < 10000 && !reported; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(reported);
  run.WaitForEnd();
  ASSERT_FALSE(host.ProgressUpdates().empty());
  EXPECT_EQ(host.ProgressUpdates().back().done, 1 << 20);
}

TEST_F(WorkerProgress, NothingReachesTheDialogAfterStop) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  std::atomic<int64_t> counted{0};
  ASSERT_TRUE(run.Press(2, [&](JobContext& ctx) {
    ctx.host.SetProgressTotal(kUnknownTotal);
    for (;;) {  // until stopped: each update is a stop point
      ctx.host.AdvanceProgress(256);
      counted += 256;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }));
  run.Ui().RunUntil([&] { return host.ProgressUpdates().size() >= 2; });
  run.PressStop(2);
  run.WaitForEnd();
  const size_t atStop = host.ProgressUpdates().size();
  run.Ui().RunFor(std::chrono::milliseconds(250));
  run.Ui().RunPending();
  EXPECT_EQ(host.ProgressUpdates().size(), atStop);
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "terminated at 12:00:00 --------\r\n\r\n"));
  for (const auto& u : host.ProgressUpdates()) EXPECT_LE(u.events, 1u);  // all before the stop's end
}

}  // namespace
}  // namespace ostrel
