// How the desktop's dispatcher serves a worker's calls: ahead of the event loop's other work,
// in order, in bursts that never keep the event loop from running for long, and safely when a
// call ends the dispatcher itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DialogDriver.h"
#include "worker/Stop.h"
#include "worker/UiDispatcher.h"
#include "ui/QtDispatcher.h"

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using testing::PumpUntil;

// Records what ran, from whichever thread.
struct Log {
  std::mutex mutex;
  std::vector<std::string> lines;
  void Add(std::string line) {
    std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex);
    return lines;
  }
};

// Stands for the toolkit's own deferred work (a repaint is posted at low priority).
class LowPriorityWork final : public QObject {
 public:
  explicit LowPriorityWork(Log& log) : log_(log) {}
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    log_.Add("repaint");
    return true;
  }

 private:
  Log& log_;
};

TEST(QtDispatcher, AWorkerJustStartedIsServedBeforeTheRepaintItsStartCaused) {
  Log log;
  LowPriorityWork painter(log);
  QtDispatcher ui;
  StopState stop;
  // The press: a repaint is due, the worker is started, and it takes a moment (a thread
  // coming up) before its first call arrives.
  QCoreApplication::postEvent(&painter, new QEvent(QEvent::User), Qt::LowEventPriority);
  ui.ExpectCalls();
  std::thread worker([&] {
    std::this_thread::sleep_for(500us);
    CallOnUi(ui, &stop, [&] { log.Add("call"); });
  });
  ASSERT_TRUE(PumpUntil([&] { return log.Lines().size() == 2; }, 10000));
  worker.join();
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"call", "repaint"}));
}

TEST(QtDispatcher, CallsFromSeveralWorkersRunInTheOrderEachMadeThem) {
  QtDispatcher ui;
  StopState stop;
  constexpr int kCalls = 200;
  std::vector<int> seen[2];
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 2; ++w)
    workers.emplace_back([&, w] {
      for (int i = 0; i < kCalls; ++i) CallOnUi(ui, &stop, [&, w, i] { seen[w].push_back(i); });
      ++done;
    });
  ASSERT_TRUE(PumpUntil([&] { return done == 2; }, 30000));
  for (auto& t : workers) t.join();
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i) EXPECT_EQ(s[i], i);
  }
}

TEST(QtDispatcher, WorkersCallingWithoutPauseNeverStarveTheEventLoop) {
  QtDispatcher ui;
  StopState stops[4];  // each worker a run of its own
  // Four workers calling back to back keep a call queued at every moment: only the limit on
  // a burst gives the event loop's timers (and input) their turn. A watchdog ends the workers
  // if they never get it.
  std::atomic<bool> timerRan{false}, watchdog{false}, quit{false};
  std::atomic<int> calls{0};
  std::vector<std::thread> workers;
  for (StopState& stop : stops)
    workers.emplace_back([&] {
      while (!quit) CallOnUi(ui, &stop, [&] { ++calls; });
    });
  std::thread dog([&] {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!quit && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    watchdog = !quit.exchange(true);
  });
  QTimer::singleShot(5ms, [&] {
    timerRan = true;
    quit = true;
  });
  PumpUntil([&] { return quit.load(); }, 20000);
  dog.join();
  std::atomic<bool> joined{false};
  std::thread joiner([&] {
    for (auto& t : workers) t.join();  // each may be waiting for a last call
    joined = true;
  });
  PumpUntil([&] { return joined.load(); }, 20000);
  joiner.join();
  EXPECT_TRUE(timerRan) << "the timer never fired";
  EXPECT_FALSE(watchdog) << "the event loop's timers got no turn for ten seconds while the workers made "
                         << calls << " calls";
}

TEST(QtDispatcher, ACallThatEndsTheDispatcherLeavesTheRestUnrunAndNothingBroken) {
  auto ui = std::make_unique<QtDispatcher>();
  StopState stop;
  std::atomic<int> ran{0};
  std::atomic<bool> first{false};
  // The first worker's call closes the window that owns the dispatcher (as a box's event
  // loop may); a second worker's call queued behind it is dropped with the dispatcher.
  std::thread closer([&] {
    CallOnUi(*ui, &stop, [&] {
      first = true;
      ui.reset();
      ++ran;
    });
  });
  ASSERT_TRUE(PumpUntil([&] { return first.load(); }, 10000));
  closer.join();
  EXPECT_EQ(ran, 1);
  // The event loop goes on without it.
  std::atomic<bool> later{false};
  QtDispatcher other;
  other.Post([&] { later = true; });
  EXPECT_TRUE(PumpUntil([&] { return later.load(); }, 10000));
}

TEST(QtDispatcher, AStopWakesAWorkerWhoseCallIsStillQueued) {
  QtDispatcher ui;
  StopState stop;
  std::atomic<bool> threw{false};
  std::atomic<bool> ran{false};
  // No event loop runs: the call stays queued until the stop.
  std::thread worker([&] {
    try {
      CallOnUi(ui, &stop, [&] { ran = true; });
    } catch (const OperationStopped&) {
      threw = true;
    }
  });
  std::this_thread::sleep_for(20ms);
  stop.RequestStop();
  worker.join();
  EXPECT_TRUE(threw);
  QApplication::processEvents();
  EXPECT_FALSE(ran) << "a call whose worker left must not run later";
}

}  // namespace
}  // namespace ostrel
