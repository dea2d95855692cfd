#include "diag/DebugTestSteps.h"

#include "card/CardIo.h"
#include "card/Ppi8255Words.h"
#include "text/Format.h"

namespace ostrel {

namespace {

constexpr uint8_t kAllOutputs = ppi::kModeAllOut;

// One group of eight pins: its instruction, the view that shows it and, for an
// 8255 group, the chip and which of its ports (0 A, 1 B, 2 C) carries the pins.
struct PinGroup {
  const char* format;
  DebugTestView view;
  const PortGroupRegisters* chip;  // nullptr: the output latch
  int port;
};

constexpr PinGroup kPinGroups[] = {
    {"\nData on pins 1..8 should be 0x%02X.", DebugTestView::OutputBuffer, nullptr, 0},
    {"\nData on pins 9..16 should be 0x%02X.", DebugTestView::SecondPpi, &kSecondPpiRegisters, 0},
    {"\nData on pins 17..24 should be 0x%02X.", DebugTestView::SecondPpi, &kSecondPpiRegisters, 1},
    {"\nData on pins 25..32 should be 0x%02X.", DebugTestView::SecondPpi, &kSecondPpiRegisters, 2},
    {"\nData on pins 33..40 should be 0x%02X.", DebugTestView::FirstPpi, &kFirstPpiRegisters, 0},
    {"\nData on pins 41..48 should be 0x%02X.", DebugTestView::FirstPpi, &kFirstPpiRegisters, 1},
    {"\nData on pins 49..56 should be 0x%02X.", DebugTestView::FirstPpi, &kFirstPpiRegisters, 2},
};

// Latch first, then the chip's A, B and C with only `port` carrying `value`.
void ChipWrites(DebugTestStep& step, const PortGroupRegisters& chip, int port, unsigned value) {
  const unsigned values[3] = {port == 0 ? value : 0, port == 1 ? value : 0, port == 2 ? value : 0};
  step.ports = PortValues{values[0], values[1], values[2], 0, 0};
  step.writes = {{OUTPUT_BUFFER, 0},
                 {chip.portA, static_cast<uint8_t>(values[0])},
                 {chip.portB, static_cast<uint8_t>(values[1])},
                 {chip.portC, static_cast<uint8_t>(values[2])}};
}

}  // namespace

DebugTestStep DebugTestStepAt(int number) {
  DebugTestStep step;
  step.number = number;
  step.backEnabled = number > kDebugTestIntroStep;
  step.nextEnabled = number < kDebugTestCompletionStep;
  if (number <= kDebugTestIntroStep) {
    step.number = kDebugTestIntroStep;
    step.instruction = kDebugTestIntro;
    step.view = DebugTestView::OutputBuffer;
    step.writes = {{OUTPUT_BUFFER, 0}};
    return step;
  }
  if (number >= kDebugTestCompletionStep) {
    step.number = kDebugTestCompletionStep;
    step.instruction = kDebugTestCompleted;
    step.view = DebugTestView::FirstPpi;
    ChipWrites(step, kFirstPpiRegisters, 0, 0);
    return step;
  }
  const int index = number - kDebugTestFirstPinStep;
  const PinGroup& group = kPinGroups[index / 8];
  step.value = 1u << (index % 8);
  step.instruction = Format(group.format, step.value);
  step.view = group.view;
  if (group.chip == nullptr) {
    step.latch = step.value;
    step.writes = {{OUTPUT_BUFFER, static_cast<uint8_t>(step.value)}};
  } else {
    ChipWrites(step, *group.chip, group.port, step.value);
  }
  return step;
}

std::vector<RegisterWrite> DebugTestOpeningWrites() {
  return {{PPI_B_CONTROL, kAllOutputs}, {PPI_A_CONTROL, kAllOutputs}};
}

void PerformWrites(const std::vector<RegisterWrite>& writes) {
  for (const RegisterWrite& w : writes) CardWrite(w.reg, w.value);
}

}  // namespace ostrel
