#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace ostrel {

class StopState;

// Runs functions on the UI thread, in the order they were posted.
class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;
  virtual void Post(std::function<void()> fn) = 0;
  // A call a worker waits for (CallOnUi). A worker that waits for one usually makes the
  // next soon after, so a dispatcher may serve such calls one after another before it
  // turns to its other work; their order among themselves is kept.
  virtual void PostCall(std::function<void()> fn) { Post(std::move(fn)); }
  // A worker was just started and its first calls are on their way: a dispatcher may
  // serve them before its other work (the repaint the start itself caused, say).
  virtual void ExpectCalls() {}
  // Runs `fn` on the UI thread once `delay` has passed (called on the UI thread).
  virtual void PostAfter(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
  virtual bool OnUiThread() const = 0;
};

// Runs `fn` on the UI thread and waits until it has run or `stop` is set. A call
// still queued when the stop comes is dropped when its turn arrives. Throws
// OperationStopped when the run was stopped before or during the call.
// Called on the UI thread itself it just runs `fn`.
void CallOnUi(UiDispatcher& ui, StopState* stop, const std::function<void()>& fn);
// How long CallOnUi looks for the call's end before it sleeps until woken.
inline constexpr std::chrono::microseconds kCallAnswerLook{50};

// A plain event queue for front ends without a toolkit (terminal, tests): the
// thread that creates it is the UI thread and pumps it.
class QueueDispatcher final : public UiDispatcher {
 public:
  QueueDispatcher();
  void Post(std::function<void()> fn) override;
  void PostAfter(std::chrono::milliseconds delay, std::function<void()> fn) override;
  bool OnUiThread() const override;

  // Runs everything queued now (and whatever was posted for a time that has come);
  // returns how many ran.
  int RunPending();
  // Waits up to `timeout` for work, then runs what is queued.
  int RunFor(std::chrono::milliseconds timeout);
  // Pumps until `done` returns true (checked after each batch and every `poll`).
  void RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds poll = std::chrono::milliseconds(20));

 private:
  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> later_;
};

}  // namespace ostrel
