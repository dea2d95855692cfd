#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <chrono>

#include "FakeHost.h"
#include "core/Settings.h"
#include "card/CardIo.h"
#include "card/Registers.h"
#include "diag/QuickTest.h"
#include "text/TimeText.h"

namespace ostrel {
namespace {

using testing::BenchFixture;
using testing::FakeHost;
using testing::OperationHarness;

// The Quick Test dialog's job: the summary of a run before cleared, then the tests.
Job QuickTestJob(QuickTest& test) {
  return [&test](JobContext& ctx) {
    test.ClearSummary();
    return test.Run(ctx);
  };
}

std::string RunQuickTest(const std::string& preset, std::vector<std::string>* events = nullptr) {
  BenchFixture bench(preset);
  FakeHost host;
  QuickTest test;
  OperationHarness run(host, QuickTestFamily());
  EXPECT_TRUE(run.Run(0, QuickTestJob(test)));
  if (events) *events = host.Events();
  return host.Pane(IDC_QUICKTEST_PANE);
}

std::string Summary(const std::string& pane) {
  auto at = pane.find("Summary...\r\n------------------\r\n");
  return at == std::string::npos ? std::string() : pane.substr(at + 32);
}

class QuickTestRun : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinTime(); }
  void TearDown() override { SetTimeTextSourceForTesting({}); }
};

TEST_F(QuickTestRun, CorrectConnectorPassesAllTen) {
  std::vector<std::string> events;
  std::string pane = RunQuickTest("test", &events);
  EXPECT_EQ(events, (std::vector<std::string>{"started 0", "finished 0 0"}));
  EXPECT_EQ(pane.find("ERROR"), std::string::npos);
  std::string expected;
  for (int i = 1; i <= 10; ++i) expected += "Test " + std::to_string(i) + " passed!\r\n";
  // One line for the whole run, as a failed run has its own.
  expected += "\r\nThe card passed the Quick Test: every line of both 8255s and the latch answered.\r\n";
  expected += "\r\n-------- Quick Test finished at 12:00:00 --------\r\n";
  EXPECT_EQ(Summary(pane), expected);
  EXPECT_EQ(pane.rfind("-------- Quick Test started at 12:00:00 --------\r\n\r\n"
                       "--------------------------------\r\nPerforming Test 1...\r\n"
                       "--------------------------------\r\n",
                       0),
            0u);
  EXPECT_NE(pane.find("---------------------------------\r\nPerforming Test 10...\r\n"
                      "---------------------------------\r\n"),
            std::string::npos);
}

TEST_F(QuickTestRun, StrapShortedToGroundFailsTestsThreeAndEight) {
  std::vector<std::string> events;
  std::string pane = RunQuickTest("test,stuck0=PPI_A_PORT_A.0", &events);
  // Errors end the run with a closing line and a doubtful result, not a plain finish.
  EXPECT_EQ(events, (std::vector<std::string>{"started 0", "doubtful", "finished 0 0"}));
  EXPECT_NE(pane.find("Test 10 passed!\r\n\r\nThe card failed the Quick Test with 2 errors (is the Test "
                      "connector attached?).\r\n\r\n-------- Quick Test finished"),
            std::string::npos)
      << pane;
  EXPECT_EQ(pane.find("The card passed"), std::string::npos);
  EXPECT_NE(pane.find("Performing Test 3...\r\n--------------------------------\r\n"
                      "ERROR --> Expected: 0x01 - Got: 0x00\r\n--------------------------------\r\n"
                      "Performing Test 4"),
            std::string::npos);
  EXPECT_NE(pane.find("Performing Test 8...\r\n--------------------------------\r\n"
                      "ERROR --> Expected: 0x80 - Got: 0x00\r\n--------------------------------\r\n"),
            std::string::npos);
  std::string summary = Summary(pane);
  EXPECT_NE(summary.find("Test 3 had 1 error.\r\n"), std::string::npos);
  EXPECT_NE(summary.find("Test 8 had 1 error.\r\n"), std::string::npos);
  for (int i : {1, 2, 4, 5, 6, 7, 9, 10})
    EXPECT_NE(summary.find("Test " + std::to_string(i) + " passed!"), std::string::npos) << i;
  size_t errors = 0;
  for (size_t at = 0; (at = pane.find("ERROR", at)) != std::string::npos; ++at) ++errors;
  EXPECT_EQ(errors, 2u);
}

TEST_F(QuickTestRun, UpperHalfOfPortCStuckHighGivesFourErrorsInTestFour) {
  std::string pane = RunQuickTest(
      "test,stuck1=PPI_A_PORT_C.4,stuck1=PPI_A_PORT_C.5,stuck1=PPI_A_PORT_C.6,stuck1=PPI_A_PORT_C.7");
  auto t4 = pane.find("Performing Test 4...");
  auto t5 = pane.find("Performing Test 5...");
  std::string test4 = pane.substr(t4, t5 - t4);
  for (int v : {1, 2, 4, 8})
    EXPECT_NE(test4.find("ERROR --> Expected: 0x0" + std::to_string(v) + " - Got: 0x0F"), std::string::npos);
  EXPECT_NE(Summary(pane).find("Test 4 had 4 errors.\r\n"), std::string::npos);
}

TEST_F(QuickTestRun, NothingPluggedFailsEveryTestButFinishes) {
  std::string pane = RunQuickTest("none");
  std::string summary = Summary(pane);
  for (int i = 1; i <= 10; ++i)
    EXPECT_NE(summary.find("Test " + std::to_string(i) + " had "), std::string::npos) << i;
  EXPECT_NE(pane.find("Quick Test finished"), std::string::npos);
}

TEST_F(QuickTestRun, CardAtTheOtherAddressFailsEveryTest) {
  TheSettings().CardAddress = 1;  // the bench stays jumpered at 0x300
  BenchFixture bench("test");
  TheSettings().CardAddress = 1;
  FakeHost host;
  QuickTest test;
  OperationHarness run(host, QuickTestFamily());
  run.Run(0, [&](JobContext& ctx) { return test.Run(ctx); });
  TheSettings().CardAddress = 0;
  for (const auto& a : bench.trace.Accesses()) {
    EXPECT_GE(a.port, 0x310);
    EXPECT_LE(a.port, 0x318);
  }
  bool latch = false;
  for (const auto& a : bench.trace.Writes()) latch |= a.port == 0x318;
  EXPECT_TRUE(latch);
  for (int i = 1; i <= 10; ++i)
    EXPECT_NE(test.Summary().find("Test " + std::to_string(i) + " had "), std::string::npos) << i;
}

TEST_F(QuickTestRun, RegisterSequenceOfTheFirstTestsAndTheDirectionChange) {
  BenchFixture bench("test");
  FakeHost host;
  QuickTest test;
  OperationHarness run(host, QuickTestFamily());
  run.Run(0, [&](JobContext& ctx) { return test.Run(ctx); });
  auto writes = bench.trace.Writes();
  using sim::W;
  std::vector<sim::BusAccess> head(writes.begin(), writes.begin() + 4);
  EXPECT_EQ(head, (std::vector<sim::BusAccess>{W(0x307, 0x99), W(0x303, 0x8A), W(0x308, 0x01), W(0x308, 0x02)}));
  // Test 5: port C cleared, then each line set and reset with bit set/reset words.
  std::vector<sim::BusAccess> test5 = {W(0x302, 0x00), W(0x303, 0x01), W(0x303, 0x00), W(0x303, 0x03),
                                       W(0x303, 0x02), W(0x303, 0x05), W(0x303, 0x04), W(0x303, 0x07),
                                       W(0x303, 0x06), W(0x307, 0x92), W(0x303, 0x91), W(0x302, 0x00)};
  EXPECT_NE(std::search(writes.begin(), writes.end(), test5.begin(), test5.end()), writes.end());
  // The card is left as the run left it: 0x92 / 0x91, latch at 0x80.
  uint8_t lastLatch = 0;
  for (const auto& w : writes)
    if (w.port == 0x308) lastLatch = w.value;
  EXPECT_EQ(lastLatch, 0x80);
  EXPECT_EQ(bench.Card().Lines().output[PPI_A_PORT_C], 0xF0);  // 0x91: C upper out, lower in
  // Every step reads once: 64 reads in all.
  size_t reads = bench.trace.Accesses().size() - writes.size();
  EXPECT_EQ(reads, 64u);
}

// Lets the run go at full speed until the first bit set word of Test 5, then makes
// every pause an hour long, so the worker stops dead in the first pause after it.
class PauseFromTestFive final : public PortBus {
 public:
  explicit PauseFromTestFive(PortBus& inner) : inner_(inner) {}
  void Out(uint16_t port, uint8_t value) override {
    if (port == 0x303 && value == 0x01) TheSettings().PulsateDelay = 3600 * 1000;
    inner_.Out(port, value);
  }
  uint8_t In(uint16_t port) override { return inner_.In(port); }

 private:
  PortBus& inner_;
};

TEST_F(QuickTestRun, BitSetStepPausesAfterItsResetWordAndStopShowsNoSummary) {
  BenchFixture bench("test");
  PauseFromTestFive slow(bench.Card());
  SetPortBus(&slow);
  FakeHost host;
  QuickTest test;
  OperationHarness run(host, QuickTestFamily());
  ASSERT_TRUE(run.Press(0, QuickTestJob(test)));
  using sim::R;
  using sim::W;
  // Test 5's first step: line 0 high, the read, line 0 low again, then the pause.
  const std::vector<sim::BusAccess> step = {W(0x303, 0x01), R(0x302, 0x81), W(0x303, 0x00)};
  // The worker's pane appends reach the pane on the UI thread's turns: Stop goes in
  // once test 5's heading has arrived there too.
  auto reached = [&] {
    auto all = bench.trace.Accesses();
    return std::search(all.begin(), all.end(), step.begin(), step.end()) != all.end() &&
           host.Pane(IDC_QUICKTEST_PANE).find("Performing Test 5...") != std::string::npos;
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);  // only a hang guard
  while (!reached() && std::chrono::steady_clock::now() < deadline)
    run.Ui().RunFor(std::chrono::milliseconds(2));
  ASSERT_TRUE(reached());
  run.PressStop(0);
  run.WaitForEnd();
  TheSettings().PulsateDelay = 0;
  SetPortBus(nullptr);
  auto all = bench.trace.Accesses();
  ASSERT_GE(all.size(), step.size());
  EXPECT_TRUE(std::equal(step.begin(), step.end(), all.end() - 3));  // nothing after the reset word
  std::string pane = host.Pane(IDC_QUICKTEST_PANE);
  EXPECT_EQ(pane.find("Summary"), std::string::npos);
  const std::string tail =
      "Performing Test 5...\r\n--------------------------------\r\n"
      "\r\n\r\n-------- Quick Test terminated at 12:00:00 --------\r\n\r\n";
  ASSERT_GE(pane.size(), tail.size());
  EXPECT_EQ(pane.substr(pane.size() - tail.size()), tail);
  // The summary of the stopped run is gone at the next start.
  bench.trace.Clear();
  SetPortBus(&bench.Card());
  EXPECT_TRUE(run.Run(0, QuickTestJob(test)));
  std::string expected;
  for (int i = 1; i <= 10; ++i) expected += "Test " + std::to_string(i) + " passed!\r\n";
  EXPECT_EQ(test.Summary(), expected);
}

TEST(BitReversal, MirrorsTheStraps) {
  EXPECT_EQ(Reverse8(0x01), 0x80);
  EXPECT_EQ(Reverse8(0x02), 0x40);
  EXPECT_EQ(Reverse8(0x04), 0x20);
  EXPECT_EQ(Reverse8(0x08), 0x10);
  EXPECT_EQ(Reverse8(0xF0), 0x0F);
  EXPECT_EQ(Reverse4(0x1), 0x8);
  EXPECT_EQ(Reverse4(0x2), 0x4);
  EXPECT_EQ(Reverse4(0xF1), 0x8);  // only the low four bits count
}

}  // namespace
}  // namespace ostrel
