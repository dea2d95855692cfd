#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "ops/UiDispatcher.h"

namespace ostrel {

// Runs posted functions on the thread that created the dispatcher (the UI thread), through
// the Qt event loop. Functions still queued when the dispatcher is destroyed are dropped.
class QtDispatcher final : public UiDispatcher {
 public:
  QtDispatcher();
  ~QtDispatcher() override;
  void Post(std::function<void()> fn) override;
  void PostAfter(std::chrono::milliseconds delay, std::function<void()> fn) override;
  bool OnUiThread() const override;

 private:
  std::unique_ptr<QObject> context_;
};

}  // namespace ostrel
