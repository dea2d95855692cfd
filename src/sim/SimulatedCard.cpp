// The Ostrel ISA card: two 8255s at base+0..3 and base+4..7 and a 74-series
// octal latch at base+8, address decoding on a jumper (0x300 or 0x310). Lines an
// extension does not drive float high through the card's pull-ups.
#include "sim/SimulatedCard.h"

#include "sim/BusTrace.h"

namespace ostrel::sim {

SimulatedCard::SimulatedCard(uint16_t base) : base_(base) {}

CardLines SimulatedCard::LinesLocked() const {
  CardLines lines;
  const Ppi8255* chips[2] = {&ppiA_, &ppiB_};
  for (int chip = 0; chip < 2; ++chip)
    for (int port = 0; port < 3; ++port) {
      int reg = chip * 4 + port;
      lines.level[reg] = chips[chip]->Latch(port);
      lines.output[reg] = chips[chip]->OutputMask(port);
    }
  lines.level[8] = latch_.Value();
  lines.output[8] = 0xFF;
  return lines;
}

CardLines SimulatedCard::Lines() const {
  std::lock_guard lock(mutex_);
  return LinesLocked();
}

void SimulatedCard::Out(uint16_t port, uint8_t value) {
  std::lock_guard lock(mutex_);
  if (trace_) trace_->Record(true, port, value);
  int reg = port - base_;
  if (reg < 0 || reg > 8) return;
  CardLines before = LinesLocked();
  switch (reg) {
    case 3: ppiA_.WriteControl(value); break;
    case 7: ppiB_.WriteControl(value); break;
    case 8: latch_.Write(value); break;
    default: (reg < 4 ? ppiA_ : ppiB_).WritePort(reg % 4, value); break;
  }
  if (extension_) extension_->LinesChanged(before, LinesLocked());
}

uint8_t SimulatedCard::ReadLocked(int reg) {
  if (reg == 3 || reg == 7 || reg == 8) return 0xFF;  // write-only: nothing answers
  const Ppi8255& chip = reg < 4 ? ppiA_ : ppiB_;
  int port = reg % 4;
  CardLines lines = LinesLocked();
  uint8_t pins = 0xFF;  // pull-ups
  if (extension_) {
    Drive d = extension_->DriveLines(reg, lines);
    pins = static_cast<uint8_t>((d.value & d.mask) | ~d.mask);
  }
  uint8_t value = chip.ReadPort(port, pins);
  uint8_t inputs = static_cast<uint8_t>(~chip.OutputMask(port));
  if (flakyRate_ > 0.0 && inputs != 0) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    if (chance(random_) < flakyRate_) {
      std::uniform_int_distribution<int> bit(0, 7);
      value = static_cast<uint8_t>(value ^ (1u << bit(random_)));
    }
  }
  return value;
}

uint8_t SimulatedCard::In(uint16_t port) {
  std::lock_guard lock(mutex_);
  int reg = port - base_;
  uint8_t value = (reg < 0 || reg > 8) ? 0xFF : ReadLocked(reg);
  if (trace_) trace_->Record(false, port, value);
  return value;
}

void SimulatedCard::Plug(std::shared_ptr<Extension> extension) {
  std::lock_guard lock(mutex_);
  extension_ = std::move(extension);
}

std::shared_ptr<Extension> SimulatedCard::Plugged() const {
  std::lock_guard lock(mutex_);
  return extension_;
}

void SimulatedCard::SetBase(uint16_t base) {
  std::lock_guard lock(mutex_);
  base_ = base;
}

uint16_t SimulatedCard::Base() const {
  std::lock_guard lock(mutex_);
  return base_;
}

void SimulatedCard::SetFlaky(double rate, uint64_t seed) {
  std::lock_guard lock(mutex_);
  flakyRate_ = rate;
  random_.seed(seed);
}

double SimulatedCard::FlakyRate() const {
  std::lock_guard lock(mutex_);
  return flakyRate_;
}

void SimulatedCard::SetTrace(BusTrace* trace) {
  std::lock_guard lock(mutex_);
  trace_ = trace;
}

void SimulatedCard::Reset() {
  std::lock_guard lock(mutex_);
  ppiA_.Reset();
  ppiB_.Reset();
  latch_.Write(0);
}

}  // namespace ostrel::sim
