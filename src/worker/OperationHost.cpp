#include "worker/OperationHost.h"

#include "core/Settings.h"

namespace ostrel {

bool ConfirmWarning(OperationHost& owner, std::string_view text, std::string_view caption) {
  if (TheSettings().Warnings.load() == 0) return true;
  return owner.MessageBox(text, caption, BoxKind::Warning) == BoxAnswer::Yes;
}

void OperationHost::SetProgressTotal(int64_t total) {
  report_.total = total;
  if (report_.pass.empty()) report_.passTotal = total;
  // Before anything was counted the job's first pass shows it (a bare total would
  // only flash before the pass's own figures).
  if (report_.done > 0 || !report_.pass.empty()) ShowProgress();
}

void OperationHost::ProgressPass(std::string_view name, int64_t total) {
  // The pass left keeps its count for when the job comes back to it.
  for (PassCount& p : passes_)
    if (p.name == report_.pass) p.done = report_.passDone;
  report_.pass = std::string(name);
  report_.passTotal = total;
  report_.passDone = 0;
  bool known = false;
  for (const PassCount& p : passes_) {
    if (p.name != name) continue;
    report_.passDone = p.done;
    known = true;
  }
  if (!known) passes_.push_back({report_.pass, 0});
  ShowProgress();
}

void OperationHost::ResetProgress() {
  report_ = ProgressReport{};
  progressShown_ = 0;
  passes_.clear();
}

void OperationHost::ShowProgress() {
  progressShown_ = report_.done;
  Progress(report_);
}

}  // namespace ostrel
