#include "ops/OperationHost.h"

#include "core/Settings.h"

namespace ostrel {

bool ConfirmWarning(OperationHost& owner, std::string_view text, std::string_view caption) {
  if (TheSettings().Warnings.load() == 0) return true;
  return owner.MessageBox(text, caption, BoxKind::Warning) == BoxAnswer::Yes;
}

void OperationHost::SetProgressTotal(int64_t total) {
  progressTotal_ = total;
  ShowProgress();
}

void OperationHost::ShowProgress() {
  progressShown_ = progressDone_;
  Progress(progressDone_, progressTotal_);
}

}  // namespace ostrel
