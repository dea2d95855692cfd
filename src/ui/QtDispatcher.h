#pragma once
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "worker/UiDispatcher.h"

namespace ostrel {

// Runs posted functions on the thread that created the dispatcher (the UI thread), through
// the Qt event loop. Functions still queued when the dispatcher is destroyed are dropped.
//
// Calls a worker waits for (PostCall) go ahead of the event loop's other work and are served
// in bursts: once one has run, the UI thread waits a moment for the worker's next call before
// it goes back to its event loop. A job starting up makes a few dozen such calls in a row
// (its fields, its first lines), microseconds of work apart; served one event-loop turn each,
// every one of them could wait behind a repaint of the dialog, and the job with it.
class QtDispatcher final : public UiDispatcher {
 public:
  QtDispatcher();
  ~QtDispatcher() override;
  void Post(std::function<void()> fn) override;
  void PostCall(std::function<void()> fn) override;
  void ExpectCalls() override;
  void PostAfter(std::chrono::milliseconds delay, std::function<void()> fn) override;
  bool OnUiThread() const override;

  // How long a burst waits for a worker's next call after serving one (the first part of it
  // looking for the call without sleeping), how long it waits for the first call of a worker
  // just started (which makes one at once, unless the machine is very busy), and how long
  // serving calls may keep the UI thread from its event loop at a stretch.
  static constexpr std::chrono::microseconds kNextCallWait{300};
  static constexpr std::chrono::microseconds kNextCallLook{50};
  static constexpr std::chrono::microseconds kFirstCallWait{8000};
  static constexpr std::chrono::microseconds kBurstLimit{4000};

  // Shared with the events that serve it: a call may end the dispatcher's life (its box's
  // event loop closing the window), and the burst serving it must not touch it after that.
  struct Calls;

 private:
  void PostBurst(std::chrono::microseconds firstWait);

  std::unique_ptr<QObject> context_;
  std::shared_ptr<Calls> calls_;
};

}  // namespace ostrel
