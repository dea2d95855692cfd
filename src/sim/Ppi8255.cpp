// Intel 8255 programmable peripheral interface, mode 0 only (the card never uses
// the strobed modes). Control word bit 7 = 1: mode set; bit 4 port A input, bit 3
// port C upper input, bit 1 port B input, bit 0 port C lower input. A mode set
// clears all output latches. Bit 7 = 0: set/reset port C bit (bits 3..1) to bit 0.
#include "sim/Ppi8255.h"

#include "card/Ppi8255Words.h"

namespace ostrel::sim {

void Ppi8255::Reset() {
  mode_ = ppi::kModeAllIn;
  latch_[0] = latch_[1] = latch_[2] = 0;
}

void Ppi8255::WriteControl(uint8_t word) {
  if (word & ppi::kModeSet) {
    mode_ = word;
    latch_[0] = latch_[1] = latch_[2] = 0;
  } else {
    int bit = (word & ppi::kBitLineMask) >> ppi::kBitLineShift;
    if (word & ppi::kBitLevel)
      latch_[2] = static_cast<uint8_t>(latch_[2] | (1u << bit));
    else
      latch_[2] = static_cast<uint8_t>(latch_[2] & ~(1u << bit));
  }
}

void Ppi8255::WritePort(int port, uint8_t value) {
  // The latch takes the value even on an input port; it shows once the port is
  // an output. Port C writes only reach its output half on the pins.
  latch_[port] = value;
}

uint8_t Ppi8255::OutputMask(int port) const {
  switch (port) {
    case 0: return (mode_ & ppi::kPortAInput) ? 0x00 : 0xFF;
    case 1: return (mode_ & ppi::kPortBInput) ? 0x00 : 0xFF;
    default:
      return static_cast<uint8_t>(((mode_ & ppi::kPortCUpperInput) ? 0x00 : 0xF0) |
                                  ((mode_ & ppi::kPortCLowerInput) ? 0x00 : 0x0F));
  }
}

uint8_t Ppi8255::ReadPort(int port, uint8_t pins) const {
  uint8_t out = OutputMask(port);
  return static_cast<uint8_t>((latch_[port] & out) | (pins & ~out));
}

}  // namespace ostrel::sim
