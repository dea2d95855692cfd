#pragma once
#include <cstdint>

namespace ostrel::sim {

// The card's 8-bit output latch: write-only, drives its eight lines with the last
// value written until the next write. Powers up at 0.
class OutputLatch {
 public:
  void Write(uint8_t value) { value_ = value; }
  uint8_t Value() const { return value_; }

 private:
  uint8_t value_ = 0;
};

}  // namespace ostrel::sim
