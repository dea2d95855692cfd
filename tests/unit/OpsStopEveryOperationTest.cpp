// Stop for every running operation at once: what the desktop does on SIGTERM and
// SIGHUP before it closes its dialogs.
#include <gtest/gtest.h>

#include <atomic>

#include "FakeHost.h"
#include "ops/Stop.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;

TEST(StopEveryOperation, EndsEachRunningJobWithItsTerminatedLineAndLeavesIdleOnesAlone) {
  FakeHost busyHost, idleHost;
  OperationHarness busy(busyHost, QuickTestFamily());
  OperationHarness idle(idleHost, QuickTestFamily());
  std::atomic<bool> inside{false};
  std::atomic<int> delays{0};
  ASSERT_TRUE(busy.Press(7, [&](JobContext&) {
    inside = true;
    for (;;) {  // a job that would never end by itself
      OpDelay(1);
      ++delays;
    }
    return true;
  }));
  while (!inside) busy.Ui().RunFor(std::chrono::milliseconds(1));
  BackgroundOperation::StopEveryOperation();
  busy.WaitForEnd();
  const int after = delays.load();
  EXPECT_FALSE(busy.Op().AnyRunning());
  ASSERT_FALSE(busyHost.Events().empty());
  EXPECT_EQ(busyHost.Events().back(), "finished 1 7");
  EXPECT_NE(busyHost.Pane(QuickTestFamily().headerPane).find("terminated"), std::string::npos);
  EXPECT_EQ(delays.load(), after);  // the worker is gone, not merely told
  EXPECT_TRUE(idleHost.Events().empty());
}

}  // namespace
}  // namespace ostrel
