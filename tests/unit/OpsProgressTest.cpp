// Progress on its way from a job to its display: the counting, the figures shown,
// and the worker's updates (without waiting, at most ten a second, the last always).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FakeHost.h"
#include "ops/BackgroundOperation.h"
#include "ops/ProgressText.h"
#include "ops/TimeText.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;

constexpr int kStats = 1243, kStatus = 1244;

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ProgressText, FiguresAsTheDisplaysShowThem) {
  struct Case {
    int64_t done, total;
    double seconds;
    const char* detail;
    const char* line;
  };
  const Case cases[] = {
      // Too early for a rate: no rate and no time left.
      {0, 8 << 20, 0.0, "0 of 8192 KB", "  0 %  0 of 8192 KB"},
      {1 << 20, 4 << 20, 2.0, "1024 of 4096 KB, 512.0 KB/s, 0:06 left", " 25 %  1024 of 4096 KB, 512.0 KB/s, 0:06 left"},
      {3 << 20, 4 << 20, 0.5, "3072 of 4096 KB, 6144.0 KB/s, 0:00 left", " 75 %  3072 of 4096 KB, 6144.0 KB/s, 0:00 left"},
      {4 << 20, 4 << 20, 8.0, "4096 of 4096 KB, 512.0 KB/s, done in 0:08", "100 %  4096 of 4096 KB, 512.0 KB/s, done in 0:08"},
      // Small totals in bytes.
      {2048, 8192, 1.0, "2048 of 8192 bytes, 2.0 KB/s, 0:03 left", " 25 %  2048 of 8192 bytes, 2.0 KB/s, 0:03 left"},
      // Hours.
      {1024, 4 << 20, 1.0, "1 of 4096 KB, 1.0 KB/s, 1:08:15 left", "  0 %  1 of 4096 KB, 1.0 KB/s, 1:08:15 left"},
      // Total not known yet: activity instead of a share, no time left.
      {300 << 10, kUnknownTotal, 1.0, "300 KB, 300.0 KB/s", "  |    300 KB, 300.0 KB/s"},
      {512, kUnknownTotal, 1.0, "512 bytes, 0.5 KB/s", "  |    512 bytes, 0.5 KB/s"},
      // Nothing to do is done.
      {0, 0, 0.0, "0 of 0 bytes, done in 0:00", "100 %  0 of 0 bytes, done in 0:00"},
  };
  for (const Case& c : cases) {
    ProgressFigures f{c.done, c.total, c.seconds};
    EXPECT_EQ(ProgressDetailText(f), c.detail);
    EXPECT_EQ(ProgressLineText(f, 0), c.line);
  }
  ProgressFigures unknown{1, kUnknownTotal, 0};
  EXPECT_EQ(ProgressLineText(unknown, 1).substr(0, 3), "  /");
  EXPECT_EQ(ProgressLineText(unknown, 3).substr(0, 3), "  \\");
}

TEST(ProgressCounting, ByteByByteReachesTheHostEveryStepAndAtTheEnd) {
  FakeHost host;
  host.SetProgressTotal(1000);
  for (int i = 0; i < 1000; ++i) host.AdvanceProgress(1);
  std::vector<std::pair<int64_t, int64_t>> got;
  for (const auto& u : host.ProgressUpdates()) got.emplace_back(u.done, u.total);
  const std::vector<std::pair<int64_t, int64_t>> want = {{0, 1000}, {256, 1000}, {512, 1000}, {768, 1000}, {1000, 1000}};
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
