#include "ui/QtDispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

namespace ostrel {

struct QtDispatcher::Calls {
  std::mutex mutex;
  std::condition_variable came;
  std::deque<std::function<void()>> queued;
  std::atomic<size_t> count{0};  // queued.size(), for a look without the lock
  // A burst will take what is queued: one is posted, or one is running.
  bool covered = false;
  bool closed = false;       // the dispatcher is gone: what is queued is dropped
};

namespace {
using Clock = std::chrono::steady_clock;

// Serves the queued calls, and those that follow within the waits (see the class).
void ServeBurst(const std::shared_ptr<QtDispatcher::Calls>& calls, std::chrono::microseconds firstWait,
                const std::function<void()>& postAgain) {
  std::unique_lock lock(calls->mutex);
  calls->covered = true;
  if (!calls->came.wait_for(lock, firstWait, [&] { return !calls->queued.empty() || calls->closed; })) {
    calls->covered = false;
    return;
  }
  const auto start = Clock::now();
  for (;;) {
    if (calls->closed) return;
    while (!calls->queued.empty()) {
      std::function<void()> fn = std::move(calls->queued.front());
      calls->queued.pop_front();
      calls->count.store(calls->queued.size(), std::memory_order_release);
      lock.unlock();
      {
        // A call may open an event loop of its own (a box): calls that come meanwhile, from
        // other workers, are served from there, a burst each time this timer comes round.
        QTimer nested;
        nested.setInterval(std::chrono::milliseconds(1));
        QObject::connect(&nested, &QTimer::timeout, [&] { ServeBurst(calls, std::chrono::microseconds(0), postAgain); });
        nested.start();
        fn();
      }
      lock.lock();
      if (calls->closed) return;
      calls->covered = true;
    }
    const auto now = Clock::now();
    if (now - start >= QtDispatcher::kBurstLimit) break;
    const auto wait = std::min<Clock::duration>(QtDispatcher::kNextCallWait, start + QtDispatcher::kBurstLimit - now);
    // The worker's next call usually comes within microseconds: a look for it before
    // sleeping saves both threads a wake-up.
    lock.unlock();
    const auto lookUntil = now + std::min<Clock::duration>(wait, QtDispatcher::kNextCallLook);
    while (calls->count.load(std::memory_order_acquire) == 0 && Clock::now() < lookUntil)
      std::this_thread::yield();
    lock.lock();
    if (!calls->came.wait_for(lock, wait, [&] { return !calls->queued.empty() || calls->closed; })) break;
  }
  calls->covered = false;
  // Past the limit with calls still queued: they wait for the event loop's next turn, and
  // its repaints and input get theirs first.
  if (!calls->queued.empty() && !calls->closed) {
    calls->covered = true;
    lock.unlock();
    postAgain();
  }
}

// The event that runs a burst, ahead of the event loop's ordinary work (the toolkit's own
// repaints are posted at low priority).
class BurstEvent final : public QEvent {
 public:
  static QEvent::Type Kind() {
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  explicit BurstEvent(std::function<void()> run) : QEvent(Kind()), run_(std::move(run)) {}
  void Run() const { run_(); }

 private:
  std::function<void()> run_;
};

class BurstReceiver final : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != BurstEvent::Kind()) return QObject::event(e);
    static_cast<BurstEvent*>(e)->Run();
    return true;
  }
};
// Posts a burst for the queue, ahead of the event loop's ordinary work. A burst past its
// limit sets the next one on a timer: a posted event would be served in the same pass over the
// posted events, and the event loop's timers and input would wait for as long as the calls
// keep coming. That happens when the dispatcher may be gone: only the shared queue and the
// checked receiver are used.
void PostBurstEvent(const std::shared_ptr<QtDispatcher::Calls>& calls, QObject* receiver,
                    std::chrono::microseconds firstWait, bool later = false) {
  auto run = [calls, firstWait, alive = QPointer<QObject>(receiver)] {
    ServeBurst(calls, firstWait, [&] {
      if (alive) PostBurstEvent(calls, alive.data(), std::chrono::microseconds(0), true);
    });
  };
  if (later) {
    QTimer::singleShot(std::chrono::milliseconds(1), receiver, std::move(run));
    return;
  }
  QCoreApplication::postEvent(receiver, new BurstEvent(std::move(run)), Qt::HighEventPriority);
}
}  // namespace

QtDispatcher::QtDispatcher() : context_(std::make_unique<BurstReceiver>()), calls_(std::make_shared<Calls>()) {}

QtDispatcher::~QtDispatcher() {
  std::lock_guard lock(calls_->mutex);
  calls_->closed = true;
  calls_->queued.clear();
  calls_->count.store(0);
}

void QtDispatcher::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(context_.get(), std::move(fn), Qt::QueuedConnection);
}

void QtDispatcher::PostBurst(std::chrono::microseconds firstWait) {
  PostBurstEvent(calls_, context_.get(), firstWait);
}

void QtDispatcher::PostCall(std::function<void()> fn) {
  bool post = false;
  {
    std::lock_guard lock(calls_->mutex);
    if (calls_->closed) return;
    calls_->queued.push_back(std::move(fn));
    calls_->count.store(calls_->queued.size(), std::memory_order_release);
    post = !calls_->covered;
    calls_->covered = true;
  }
  calls_->came.notify_one();  // a burst waiting for it takes it at once
  if (post) PostBurst(std::chrono::microseconds(0));
}

void QtDispatcher::ExpectCalls() {
  {
    std::lock_guard lock(calls_->mutex);
    if (calls_->closed) return;
    calls_->covered = true;
  }
  PostBurst(kFirstCallWait);
}

void QtDispatcher::PostAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
  QTimer::singleShot(delay, context_.get(), std::move(fn));
}

bool QtDispatcher::OnUiThread() const {
  return QThread::currentThread() == context_->thread();
}

}  // namespace ostrel
