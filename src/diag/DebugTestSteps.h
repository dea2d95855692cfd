#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "diag/PortGroup.h"

namespace ostrel {

// The multimeter walk over the card's 56 lines: step 1 the introduction, steps 2
// to 57 one line at 1 each (eight steps per group of eight pins, from pins 1..8
// to 49..56), step 58 the completion.
inline constexpr int kDebugTestIntroStep = 1;
inline constexpr int kDebugTestFirstPinStep = 2;
inline constexpr int kDebugTestLastPinStep = 57;
inline constexpr int kDebugTestCompletionStep = 58;

inline constexpr const char* kDebugTestIntro =
    "\nPlease remove all extensions from the Ostrel card, and\nclick next. Use a multimeter to "
    "check for the correct output.";
inline constexpr const char* kDebugTestCompleted = "\nOstrel Debug Test Completed.";
inline constexpr const char* kDebugTestWarningText =
    "Before performing the Debug Test,\nplease remove any attached extension!\n\nDo you wish to "
    "continue?";
inline constexpr const char* kDebugTestWarningCaption = "Ostrel Debug Test Warning!";

// Which of the dialog's three views a step shows.
enum class DebugTestView { OutputBuffer, SecondPpi, FirstPpi };

struct RegisterWrite {
  int reg;
  uint8_t value;
  bool operator==(const RegisterWrite&) const = default;
};

struct DebugTestStep {
  int number = 0;
  std::string instruction;
  DebugTestView view = DebugTestView::OutputBuffer;
  // The line's value on a pin step (0x01 .. 0x80); 0 on the introduction and completion.
  unsigned value = 0;
  // What the shown view displays: `latch` in the output view, A, B, C (C high and
  // C low 0) in a port view.
  unsigned latch = 0;
  PortValues ports;
  std::vector<RegisterWrite> writes;  // in this order
  bool backEnabled = false;
  bool nextEnabled = true;
};

// Step `number` (1 to 58) in full.
DebugTestStep DebugTestStepAt(int number);

// Written once when the walk opens, before step 1: every port of both 8255s an
// output (second chip first).
std::vector<RegisterWrite> DebugTestOpeningWrites();

void PerformWrites(const std::vector<RegisterWrite>& writes);

}  // namespace ostrel
