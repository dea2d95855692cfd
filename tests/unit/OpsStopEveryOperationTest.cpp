// Stop for every running operation at once: what the desktop does on SIGTERM and
// SIGHUP before it closes its dialogs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FakeHost.h"
#include "worker/Stop.h"

namespace ostrel {
namespace {

using testing::FakeHost;
using testing::OperationHarness;

TEST(StopEveryOperation, EndsEachRunningJobWithItsTerminatedLineAndLeavesIdleOnesAlone) {
  FakeHost hostA, hostB, idleHost;
  OperationHarness busyA(hostA, QuickTestFamily());
  OperationHarness busyB(hostB, QuickTestFamily());
  OperationHarness idle(idleHost, QuickTestFamily());
  std::atomic<int> inside{0};
  std::atomic<int> delays{0};
  auto endless = [&](JobContext&) {
    ++inside;
    for (;;) {  // a job that would never end by itself
      OpDelay(1);
      ++delays;
    }
    return true;
  };
  ASSERT_TRUE(busyA.Press(7, endless));
  ASSERT_TRUE(busyB.Press(7, endless));
  while (inside < 2) {  // each worker's start is served by its own dialog's thread
    busyA.Ui().RunFor(std::chrono::milliseconds(1));
    busyB.Ui().RunFor(std::chrono::milliseconds(1));
  }
  BackgroundOperation::StopEveryOperation();
  // The one call ended both: nothing runs, and no worker is left counting.
  EXPECT_FALSE(busyA.Op().AnyRunning());
  EXPECT_FALSE(busyB.Op().AnyRunning());
  const int after = delays.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(delays.load(), after);
  for (FakeHost* host : {&hostA, &hostB}) {
    ASSERT_FALSE(host->Events().empty());
    EXPECT_EQ(host->Events().back(), "finished 1 7");
    EXPECT_NE(host->Pane(QuickTestFamily().headerPane).find("terminated"), std::string::npos);
  }
  busyA.WaitForEnd();
  busyB.WaitForEnd();
  EXPECT_TRUE(idleHost.Events().empty());
}

}  // namespace
}  // namespace ostrel
