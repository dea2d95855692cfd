#pragma once
#include <cstdint>

#include "card/Ppi8255Words.h"

namespace ostrel::sim {

// One 8255 PPI in mode 0. A mode-set word (bit 7 = 1) sets the directions of A,
// B and the two halves of C and clears every output latch; a bit set/reset word
// (bit 7 = 0) changes one port C latch bit. An output port reads back its latch,
// an input port reads the pins. After reset all ports are inputs.
class Ppi8255 {
 public:
  void Reset();
  void WriteControl(uint8_t word);
  void WritePort(int port, uint8_t value);  // port 0 = A, 1 = B, 2 = C
  // `pins` is the level on the port's pins for the bits that are inputs.
  uint8_t ReadPort(int port, uint8_t pins) const;
  uint8_t OutputMask(int port) const;  // 1 bits are outputs
  uint8_t Latch(int port) const { return latch_[port]; }
  uint8_t ModeWord() const { return mode_; }

 private:
  uint8_t mode_ = ppi::kModeAllIn;
  uint8_t latch_[3] = {0, 0, 0};
};

}  // namespace ostrel::sim
