#include <gtest/gtest.h>

#include <filesystem>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "FakeHost.h"
#include "core/Settings.h"
#include "card/CardIo.h"
#include "worker/BackgroundOperation.h"
#include "worker/Stop.h"
#include "text/TimeText.h"

namespace ostrel {
namespace {

using testing::BenchFixture;
using testing::FakeHost;
using testing::OperationHarness;

constexpr int kStats = 1243, kStatus = 1244;

class BackgroundOperationTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::PinTime(); }
  void TearDown() override { SetTimeTextSourceForTesting({}); }
  BenchFixture bench{"test"};
  FakeHost host;
};

// Waits (a bounded time, so a worker that blocks fails the test instead of hanging it)
// for a flag the worker sets while this thread serves nothing.
bool Reached(const std::atomic<bool>& flag) {
  for (int i = 0; i < 10000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(BackgroundOperationTest, CompletedRunWritesStartAndFinishedHeaders) {
  host.SetText(kStats, "old statistics");
  host.SetText(kStatus, "old status");
  int buttonUpdates = 0;
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true), {[&] { ++buttonUpdates; }, {}, {}});
  EXPECT_TRUE(run.Run(2, [](JobContext& ctx) {
    ctx.host.AppendToPane(kStatus, "work\r\n");
    return true;
  }));
  EXPECT_EQ(host.Pane(kStats), "");
  EXPECT_EQ(host.Pane(kStatus),
            "-------- Saving started at 12:00:00 --------\r\n\r\nwork\r\n"
            "\r\n-------- Saving finished at 12:00:00 --------\r\n");
  EXPECT_FALSE(run.Op().AnyRunning());
  EXPECT_GE(buttonUpdates, 3);  // press, start, finish
}

TEST_F(BackgroundOperationTest, HeaderTextsOfEveryFamily) {
  OperationFamily quick = QuickTestFamily();
  EXPECT_EQ(quick.StartedLine(0, "01:02:03"), "-------- Quick Test started at 01:02:03 --------\r\n\r\n");
  EXPECT_EQ(quick.TerminatedLine(7, "01:02:03"),
            "\r\n\r\n-------- Quick Test terminated at 01:02:03 --------\r\n\r\n");
  OperationFamily bank = BankSaveFamily(kStatus);
  EXPECT_EQ(bank.StartedLine(1, "01:02:03"), "\r\n-------- Saving started at 01:02:03 --------\r\n\r\n");
  EXPECT_EQ(bank.FinishedLine(1, "01:02:03"), "\r\n-------- Saving finished at 01:02:03 --------\r\n");
  OperationFamily snes = CartridgeFamily(1279, 1280, false);
  EXPECT_EQ(snes.Name(6), "Restoring Static RAM");
  EXPECT_EQ(snes.Name(5), "Saving Static RAM");
  EXPECT_EQ(CartridgeFamily(kStats, kStatus, true).Name(3), "");  // outside the NES table
  EXPECT_EQ(snes.StartedLine(9, "x"), "--------  started at x --------\r\n\r\n");
}

TEST_F(BackgroundOperationTest, FailedJobEndsWithTerminatedAfterItsBox) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  EXPECT_FALSE(run.Run(2, [](JobContext& ctx) {
    if (!ctx.file.Open("/nonexistent-dir/x.nes", "wb")) {
      ctx.host.MessageBox("cannot create", "Ostrel", BoxKind::Error);
      return false;
    }
    return true;
  }));
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
  EXPECT_EQ(host.Pane(kStatus).find("finished"), std::string::npos);
}

TEST_F(BackgroundOperationTest, TwoQuickPressesStartOneWorkerAndStopIt) {
  std::atomic<int> starts{0};
  OperationHarness run(host, QuickTestFamily());
  Job job = [&](JobContext& ctx) {
    ++starts;
    for (;;) {
      CardWrite(OUTPUT_BUFFER, 1);
      ctx.host.AppendToPane(1190, ".");
    }
    return true;
  };
  EXPECT_TRUE(run.Press(0, job));
  EXPECT_FALSE(run.Press(0, job));  // the second press is Stop
  run.WaitForEnd();
  EXPECT_LE(starts.load(), 1);
  EXPECT_FALSE(run.Op().AnyRunning());
  ASSERT_FALSE(host.Events().empty());
  EXPECT_EQ(host.Events().back(), "finished 1 0");
  // Stopped once it had started: its terminated line; stopped before its start (the
  // press came first): the pane as it was, nothing to end.
  if (host.Events().front() == "started 0")
    EXPECT_TRUE(EndsWith(host.Pane(1190), "-------- Quick Test terminated at 12:00:00 --------\r\n\r\n"));
  else
    EXPECT_EQ(host.Pane(1190), "");
}

// A job's opening comes before its start: answered No, nothing starts and the panes keep
// the last run's text; answered Yes, the start empties them and the body runs.
TEST_F(BackgroundOperationTest, TheOpeningComesBeforeTheStartAndItsNoLeavesThePanes) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  host.SetText(kStats, "the last report's figures");
  host.SetText(kStatus, "the last report");
  std::vector<std::string> order;
  const auto job = [&](bool answer) {
    return Job{[&, answer](JobContext&) {
                 order.push_back("asked, panes " + std::string(host.Pane(kStatus).empty() ? "empty" : "kept"));
                 return answer;
               },
               [&](JobContext&) {
                 order.push_back("body");
                 return true;
               }};
  };
  EXPECT_FALSE(run.Run(2, job(false)));
  EXPECT_EQ(order, std::vector<std::string>{"asked, panes kept"});
  EXPECT_EQ(host.Pane(kStats), "the last report's figures");
  EXPECT_EQ(host.Pane(kStatus), "the last report");
  EXPECT_EQ(host.Events(), std::vector<std::string>{"finished 1 2"});
  EXPECT_FALSE(run.Op().LastRunStarted());
  EXPECT_FALSE(run.Op().AnyRunning());

  order.clear();
  EXPECT_TRUE(run.Run(2, job(true)));
  EXPECT_EQ(order, (std::vector<std::string>{"asked, panes kept", "body"}));
  EXPECT_EQ(host.Pane(kStats), "");
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "-------- Saving finished at 12:00:00 --------\r\n"));
  EXPECT_EQ(host.Pane(kStatus).find("the last report"), std::string::npos);
  EXPECT_TRUE(run.Op().LastRunStarted());
}

TEST_F(BackgroundOperationTest, NothingHappensAfterStop) {
  testing::TempDir dir;
  std::string path = dir.Path("partial.bin");
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  ASSERT_TRUE(run.Press(2, [&](JobContext& ctx) {
    if (!ctx.file.Open(path, "wb")) return false;
    for (uint8_t i = 0;; ++i) {
      CardWrite(OUTPUT_BUFFER, i);
      ctx.file.WriteByte(i);
      ctx.host.AppendToPane(kStatus, ".");
    }
    return true;
  }));
  run.Ui().RunUntil([&] { return host.Pane(kStatus).size() > 200; }, std::chrono::milliseconds(1));
  run.PressStop(2);
  const std::string pane = host.Pane(kStatus);
  const size_t accesses = bench.trace.Size();
  EXPECT_TRUE(EndsWith(pane, "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
  EXPECT_FALSE(run.File().IsOpen());  // closed by the finish handling
  EXPECT_FALSE(std::filesystem::exists(path));  // a stopped job puts nothing in the target's place
  const auto fileNow = testing::ReadFileBytes(path + ".partial");
  EXPECT_GT(fileNow.size(), 0u);
  for (size_t i = 0; i < fileNow.size(); ++i) ASSERT_EQ(fileNow[i], static_cast<uint8_t>(i));

  // Let anything still queued run: it must all be dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  run.WaitForEnd();
  EXPECT_EQ(host.Pane(kStatus), pane);
  EXPECT_EQ(bench.trace.Size(), accesses);
  EXPECT_EQ(testing::ReadFileBytes(path + ".partial"), fileNow);
}

// The job's last lines (its report) come after its file is complete: a Stop there is
// still a Stop, and the target must stay as it was, with the whole file kept beside it.
TEST_F(BackgroundOperationTest, AStopAfterTheJobSealedItsFileLeavesTheTarget) {
  testing::TempDir dir;
  const std::string path = dir.Path("sealed.bin");
  const std::vector<uint8_t> old{'o', 'l', 'd'};
  ASSERT_TRUE(testing::WriteFileBytes(path, old));
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  std::atomic<bool> sealed{false};
  ASSERT_TRUE(run.Press(2, [&](JobContext& ctx) {
    if (!ctx.file.Open(path, "wb")) return false;
    for (int i = 0; i < 100; ++i) ctx.file.WriteByte(static_cast<uint8_t>(i));
    if (!ctx.file.Seal()) return false;
    sealed = true;
    for (;;) ctx.host.AppendToPane(kStatus, "report line\r\n");
    return true;
  }));
  run.Ui().RunUntil([&] { return sealed.load(); }, std::chrono::milliseconds(1));
  run.PressStop(2);
  run.WaitForEnd();
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
  EXPECT_EQ(testing::ReadFileBytes(path), old);
  EXPECT_EQ(testing::ReadFileBytes(path + ".partial").size(), 100u);
  EXPECT_EQ(run.File().Committed(), "");
}

// Without a Stop, the sealed file takes the target's place when the job finishes.
TEST_F(BackgroundOperationTest, ASealedFileReplacesTheTargetWhenTheJobFinishes) {
  testing::TempDir dir;
  const std::string path = dir.Path("sealed.bin");
  ASSERT_TRUE(testing::WriteFileBytes(path, std::vector<uint8_t>{'o', 'l', 'd'}));
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  EXPECT_TRUE(run.Run(2, [&](JobContext& ctx) {
    if (!ctx.file.Open(path, "wb", OnExisting::Replace) || !ctx.file.Write("new!", 4) || !ctx.file.Seal())
      return false;
    EXPECT_EQ(testing::ReadFileBytes(path).size(), 3u);  // not yet in place
    return true;
  }));
  EXPECT_EQ(testing::ReadFileBytes(path), (std::vector<uint8_t>{'n', 'e', 'w', '!'}));
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST_F(BackgroundOperationTest, JobsOwnStopRequestEndsItThere) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  std::atomic<bool> reachedAfter{false};
  run.Press(1, [&](JobContext& ctx) {
    ctx.host.AppendToPane(kStatus, "before\r\n");
    ctx.host.SendFinished(true, ctx.code);
    reachedAfter = true;
    ctx.host.AppendToPane(kStatus, "after\r\n");
    CardWrite(OUTPUT_BUFFER, 0x55);
    return true;
  });
  run.WaitForEnd();
  EXPECT_FALSE(reachedAfter.load());
  EXPECT_EQ(host.Pane(kStatus),
            "-------- Analyzing started at 12:00:00 --------\r\n\r\nbefore\r\n"
            "\r\n\r\n-------- Analyzing terminated at 12:00:00 --------\r\n\r\n");
  EXPECT_TRUE(bench.trace.Writes().empty());
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"started 1", "finished 1 1"}));
}

TEST_F(BackgroundOperationTest, StopWhileTheWorkerWaitsOnTheUiThreadDoesNotDeadlock) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  std::atomic<bool> asking{false};
  run.Press(2, [&](JobContext& ctx) {
    asking = true;
    ctx.host.MessageBox("Continue?", "Ostrel", BoxKind::Warning);  // waits on the UI thread
    CardWrite(OUTPUT_BUFFER, 0x55);
    return true;
  });
  // Serve the start message, then leave the box's call queued and press Stop.
  while (host.Events().empty()) run.Ui().RunFor(std::chrono::milliseconds(1));
  while (!asking) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  run.PressStop(2);  // joins the worker: it must not wait for the queued call
  run.WaitForEnd();
  EXPECT_TRUE(host.Boxes().empty());  // the cancelled call was dropped
  EXPECT_TRUE(bench.trace.Writes().empty());
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
}

TEST_F(BackgroundOperationTest, StopPressedDuringAWorkersCallLetsTheCallFinish) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  int appends = 0;
  host.onAppend = [&](int, std::string_view text) {
    if (text == "tick" && ++appends == 3) run.PressStop(2);  // e.g. Stop from a nested event loop
  };
  run.Press(2, [&](JobContext& ctx) {
    for (;;) ctx.host.AppendToPane(kStatus, "tick");
    return true;
  });
  run.WaitForEnd();
  host.onAppend = nullptr;
  EXPECT_EQ(appends, 3);
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "ticktick\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
}

TEST_F(BackgroundOperationTest, CallsLeftQueuedByStopOutliveTheNextStart) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  std::atomic<bool> looping{false};
  run.Press(2, [&](JobContext& ctx) {
    for (;;) {
      looping = true;
      ctx.host.AppendToPane(kStatus, ".");
    }
    return true;
  });
  while (host.Events().empty()) run.Ui().RunFor(std::chrono::milliseconds(1));
  while (!looping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // its next call is queued now
  run.PressStop(2);
  // A new run replaces the worker record before the old call's turn comes.
  ASSERT_TRUE(run.Press(1, [](JobContext& ctx) {
    ctx.host.AppendToPane(kStatus, "second\r\n");
    return true;
  }));
  run.WaitForEnd();
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "second\r\n\r\n-------- Analyzing finished at 12:00:00 --------\r\n"));
  EXPECT_EQ(host.Pane(kStatus).find(".-"), std::string::npos);  // the dropped call never ran
}

TEST_F(BackgroundOperationTest, StartPressedWhileAStoppedWorkerIsStillInItsCallWaitsForIt) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  bool secondStarted = true;
  host.onAppend = [&](int, std::string_view text) {
    if (text != "tick") return;
    run.PressStop(2);  // from a nested event loop, inside the worker's call
    secondStarted = run.Press(1, [](JobContext&) { return true; });
  };
  run.Press(2, [&](JobContext& ctx) {
    for (;;) ctx.host.AppendToPane(kStatus, "tick");
    return true;
  });
  run.WaitForEnd();
  host.onAppend = nullptr;
  EXPECT_FALSE(secondStarted);  // the old worker was still inside the call
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "tick\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
  // Once it has left, the next press starts normally.
  EXPECT_TRUE(run.Run(1, [](JobContext& ctx) {
    ctx.host.AppendToPane(kStatus, "again\r\n");
    return true;
  }));
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "again\r\n\r\n-------- Analyzing finished at 12:00:00 --------\r\n"));
}

TEST_F(BackgroundOperationTest, ACallThatFailsOnTheUiThreadFailsTheJobInsteadOfHangingIt) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  host.onAppend = [](int, std::string_view text) {
    if (text == "boom") throw std::runtime_error("The pane could not take the text.");
  };
  run.Press(2, [](JobContext& ctx) {
    ctx.host.AppendToPane(kStatus, "boom");
    CardWrite(OUTPUT_BUFFER, 0x55);  // never reached
    return true;
  });
  run.WaitForEnd();
  host.onAppend = nullptr;
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text, "The pane could not take the text.");
  EXPECT_TRUE(bench.trace.Writes().empty());
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
}

TEST_F(BackgroundOperationTest, StopEndsALongDelayAtOnce) {
  TheSettings().PulsateDelay = 3600 * 1000;
  OperationHarness run(host, QuickTestFamily());
  std::atomic<bool> waiting{false};
  run.Press(0, [&](JobContext&) {
    waiting = true;
    OpDelay(TheSettings().PulsateDelay);
    CardWrite(OUTPUT_BUFFER, 1);
    return true;
  });
  while (!waiting) run.Ui().RunFor(std::chrono::milliseconds(1));
  run.PressStop(0);
  run.WaitForEnd();
  TheSettings().PulsateDelay = 0;
  EXPECT_TRUE(bench.trace.Writes().empty());
}

TEST_F(BackgroundOperationTest, AppendsGoWithoutWaitingInOneTurnAndComeBeforeALaterCall) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  std::atomic<bool> appended{false}, answered{false};
  std::string expected, seen;
  for (int i = 0; i < 200; ++i) expected += std::to_string(i) + ",";
  run.Press(2, [&](JobContext& ctx) {
    for (int i = 0; i < 200; ++i) ctx.host.AppendToPane(kStatus, std::to_string(i) + ",");
    appended = true;
    seen = ctx.host.ControlText(kStatus);  // synchronous: after every append before it
    answered = true;
    ctx.host.SetControlText(kStats, "stats");
    ctx.host.AppendToPane(kStatus, "end\r\n");
    return true;
  });
  while (host.Events().empty()) run.Ui().RunFor(std::chrono::milliseconds(1));
  // The worker gets through its appends while this thread serves nothing.
  ASSERT_TRUE(Reached(appended));
  // A turn for the 200 appends and the call (and at most one later turn that finds
  // nothing), not a turn each.
  int ran = 0;
  while (!answered) ran += run.Ui().RunFor(std::chrono::milliseconds(1));
  EXPECT_GE(ran, 2);
  EXPECT_LE(ran, 3);
  run.WaitForEnd();
  const std::string header = "-------- Saving started at 12:00:00 --------\r\n\r\n";
  EXPECT_EQ(seen, header + expected);
  EXPECT_EQ(host.Pane(kStats), "stats");
  EXPECT_EQ(host.Pane(kStatus),
            header + expected + "end\r\n\r\n-------- Saving finished at 12:00:00 --------\r\n");
}

TEST_F(BackgroundOperationTest, StopShowsTheAppendsMadeBeforeItThenTheTerminatedLine) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  std::atomic<bool> appended{false};
  run.Press(2, [&](JobContext& ctx) {
    for (int i = 0; i < 100; ++i) ctx.host.AppendToPane(kStatus, ".");
    appended = true;
    for (;;) CardWrite(OUTPUT_BUFFER, 1);
    return true;
  });
  while (host.Events().empty()) run.Ui().RunFor(std::chrono::milliseconds(1));
  ASSERT_TRUE(Reached(appended));
  run.PressStop(2);
  run.WaitForEnd();
  // The card was written after the dots, so the pane shows them, as it did when every
  // append waited for the UI thread; nothing comes after the terminated line.
  EXPECT_EQ(host.Pane(kStatus),
            "-------- Saving started at 12:00:00 --------\r\n\r\n" + std::string(100, '.') +
                "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n");
}

TEST_F(BackgroundOperationTest, AWorkerFarAheadWaitsForTheUiThread) {
  OperationHarness run(host, QuickTestFamily());
  std::atomic<int> appended{0};
  run.Press(0, [&](JobContext& ctx) {
    for (int i = 0; i < 100000; ++i) {
      ctx.host.AppendToPane(1190, ".");
      ++appended;
    }
    return true;
  });
  while (host.Events().empty()) run.Ui().RunFor(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LT(appended.load(), 100000);  // held back, not queueing without end
  run.WaitForEnd();
  EXPECT_EQ(appended.load(), 100000);
  EXPECT_TRUE(EndsWith(host.Pane(1190), std::string(100, '.') + "\r\n-------- Quick Test finished at 12:00:00 --------\r\n"));
}

// A dialog whose appends are queued and whose pane cannot take one text.
class FailingPaneHost final : public OperationHost {
 public:
  explicit FailingPaneHost(FakeHost& inner) : inner_(inner) {}
  void AppendToPane(int pane, std::string_view text) override {
    if (text == "boom") throw std::runtime_error("The pane could not take the text.");
    inner_.AppendToPane(pane, text);
  }
  std::string ControlText(int id) override { return inner_.ControlText(id); }
  bool IsChecked(int id) override { return inner_.IsChecked(id); }
  void SetControlText(int id, std::string_view text) override { inner_.SetControlText(id, text); }
  BoxAnswer MessageBox(std::string_view text, std::string_view caption, BoxKind kind) override {
    return inner_.MessageBox(text, caption, kind);
  }
  void SendStarted(int code) override { op->HandleStarted(code); }
  void SendFinished(bool stopped, int code) override {
    inner_.SendFinished(stopped, code);  // recorded
    op->HandleFinished(stopped, code);
  }
  bool AppendsMayBeQueued() const override { return true; }
  BackgroundOperation* op = nullptr;

 private:
  FakeHost& inner_;
};

TEST_F(BackgroundOperationTest, AQueuedAppendThatFailsEndsTheJobAtItsNextCall) {
  FailingPaneHost dialog(host);
  QueueDispatcher ui;
  BackgroundOperation op(dialog, ui, CartridgeFamily(kStats, kStatus, true));
  dialog.op = &op;
  std::atomic<bool> reachedAfter{false};
  ASSERT_TRUE(op.StartOrStop(2, [&](JobContext& ctx) {
    // Two panes in turn, so the three texts stay three appends.
    ctx.host.AppendToPane(kStatus, "one\r\n");
    ctx.host.AppendToPane(kStats, "boom");
    ctx.host.AppendToPane(kStatus, "lost\r\n");  // queued behind it: dropped
    ctx.host.IsChecked(1);                        // the failure surfaces here
    reachedAfter = true;
    return true;
  }));
  ui.RunUntil([&] { return !op.AnyRunning(); }, std::chrono::milliseconds(1));
  op.JoinFinished();
  ui.RunPending();
  EXPECT_FALSE(reachedAfter.load());
  ASSERT_EQ(host.Boxes().size(), 1u);
  EXPECT_EQ(host.Boxes()[0].text, "The pane could not take the text.");
  EXPECT_EQ(host.Events(), std::vector<std::string>{"finished 1 2"});
  EXPECT_EQ(host.Pane(kStatus),
            "-------- Saving started at 12:00:00 --------\r\n\r\none\r\n"
            "\r\n\r\n-------- Saving terminated at 12:00:00 --------\r\n\r\n");
  EXPECT_EQ(host.Pane(kStats), "");
}

TEST_F(BackgroundOperationTest, DialogRefusesToCloseWhileRunning) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, false));
  std::atomic<bool> go{false};
  run.Press(3, [&](JobContext& ctx) {
    while (!go) ctx.host.IsChecked(1);
    return true;
  });
  EXPECT_FALSE(run.Op().MayClose());
  EXPECT_TRUE(run.Op().IsRunning(3));
  EXPECT_FALSE(run.Op().IsRunning(2));
  EXPECT_FALSE(run.Press(2, [](JobContext&) { return true; }));  // one operation at a time
  go = true;
  run.WaitForEnd();
  EXPECT_TRUE(run.Op().MayClose());
}

TEST_F(BackgroundOperationTest, ChecksThatFailStartNothing) {
  OperationHarness run(host, CartridgeFamily(kStats, kStatus, true));
  EXPECT_FALSE(run.Press(2, [](JobContext&) { return true; }, [] { return false; }));
  EXPECT_FALSE(run.Op().AnyRunning());
  EXPECT_TRUE(host.Events().empty());
}

TEST(JobFile, FullDiskIsAWriteFailure) {
  testing::TempDir dir;
  const std::string path = dir.Path("full.bin");
  const std::vector<uint8_t> old(50, 0x11);
  ASSERT_TRUE(testing::WriteFileBytes(path, old));
  JobFile file;
  testing::FullDisk full;
  ASSERT_TRUE(file.Open(path, "wb"));
  std::vector<uint8_t> block(100, 0xAA);
  bool ok = true;
  for (int i = 0; i < 10 && ok; ++i) ok = file.Write(block.data(), block.size());
  // Buffered writes may all seem to succeed; the final flush must not.
  EXPECT_FALSE(ok && file.Close());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(testing::ReadFileBytes(path), old);
}

TEST(JobFile, ReadsBackWhatWasWritten) {
  testing::TempDir dir;
  JobFile file;
  ASSERT_TRUE(file.Open(dir.Path("a.bin"), "wb"));
  EXPECT_TRUE(file.WriteByte(7));
  EXPECT_TRUE(file.Write("xy", 2));
  EXPECT_TRUE(file.Close());
  ASSERT_TRUE(file.Open(dir.Path("a.bin"), "rb"));
  EXPECT_EQ(file.Size(), 3);
  EXPECT_EQ(file.ReadByte(), 7);
  char two[2];
  EXPECT_EQ(file.Read(two, 2), 2u);
  EXPECT_EQ(file.ReadByte(), -1);
  EXPECT_TRUE(file.Close());
}


// A dialog that can take neither an error box nor the worker's two finish messages
// (the job's and the one after the failed box), as when memory runs out: the worker
// ends without the dialog learning of it, and the front end's loop finishes it as
// stopped.
class LostFinishHost final : public OperationHost {
 public:
  explicit LostFinishHost(FakeHost& inner) : inner_(inner) {}
  void AppendToPane(int pane, std::string_view text) override { inner_.AppendToPane(pane, text); }
  std::string ControlText(int id) override { return inner_.ControlText(id); }
  bool IsChecked(int id) override { return inner_.IsChecked(id); }
  void SetControlText(int id, std::string_view text) override { inner_.SetControlText(id, text); }
  BoxAnswer MessageBox(std::string_view, std::string_view, BoxKind) override { throw std::bad_alloc(); }
  void SendStarted(int code) override { op->HandleStarted(code); }
  void SendFinished(bool stopped, int code) override {
    if (refused_ < 2) {
      ++refused_;
      throw std::bad_alloc();
    }
    inner_.SendFinished(stopped, code);  // recorded
    op->HandleFinished(stopped, code);
  }
  BackgroundOperation* op = nullptr;

 private:
  FakeHost& inner_;
  int refused_ = 0;
};

TEST_F(BackgroundOperationTest, AWorkerWhoseFinishNeverArrivedIsFinishedAsStopped) {
  LostFinishHost dialog(host);
  QueueDispatcher ui;
  BackgroundOperation op(dialog, ui, CartridgeFamily(kStats, kStatus, true));
  dialog.op = &op;
  EXPECT_FALSE(op.FinishLostWorker());  // nothing runs
  ASSERT_TRUE(op.StartOrStop(2, [](JobContext&) { return true; }));
  // The worker's finish fails on the UI thread; the worker ends on its own.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);  // only a hang guard
  bool finished = false;
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    ui.RunFor(std::chrono::milliseconds(2));
    finished = op.FinishLostWorker();
  }
  ASSERT_TRUE(finished);
  EXPECT_FALSE(op.AnyRunning());
  op.JoinFinished();
  EXPECT_EQ(host.Events(), std::vector<std::string>{"finished 1 2"});
  EXPECT_TRUE(EndsWith(host.Pane(kStatus), "-------- Saving terminated at 12:00:00 --------\r\n\r\n"));
  EXPECT_FALSE(op.FinishLostWorker());  // once
}

}  // namespace
}  // namespace ostrel
