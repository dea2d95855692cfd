#pragma once
#include "worker/BackgroundOperation.h"

namespace ostrel {

// Quick Test dialog (161) controls.
inline constexpr int IDC_QUICKTEST_PANE = 1190;
inline constexpr int IDC_QUICKTEST_START = 1015;

inline constexpr const char* kQuickTestWarningText =
    "Before performing a Quick Test,\nplease attach the Test extension!\n\nDo you wish to continue?";
inline constexpr const char* kQuickTestWarningCaption = "Ostrel Quick Test Warning!";
inline constexpr const char* kQuickTestIntro =
    "---------------------------\r\nOstrel Quick Test\r\n---------------------------\r\n\r\n"
    "After attaching the Test connector, click\r\nthe Start button to begin the Quick Test.\r\n\r\n";

// The ten loopback tests with the Test connector: banners and error lines go to
// the pane as they happen, the result lines are collected into `summary` and shown
// at the end. Pauses PulsateDelay ms after every step.
class QuickTest {
 public:
  bool Run(JobContext& ctx);
  // Emptied when the operation starts.
  void ClearSummary() { summary_.clear(); }
  const std::string& Summary() const { return summary_; }

 private:
  std::string summary_;
};

uint8_t Reverse8(uint8_t v);
uint8_t Reverse4(uint8_t v);

}  // namespace ostrel
