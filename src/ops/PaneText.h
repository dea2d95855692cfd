#pragma once
#include <mutex>
#include <string>
#include <string_view>

namespace ostrel {

// The text of one log pane. Text is only ever added at the end, so a line
// written by a job can never land in the middle of what the user looks at.
class PaneText {
 public:
  void Append(std::string_view text) {
    std::lock_guard lock(mutex_);
    text_.append(text);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
  }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace ostrel
