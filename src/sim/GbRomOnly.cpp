#include "sim/GbRomOnly.h"

namespace ostrel::sim {

uint8_t GbRomOnly::Read(uint16_t address) const {
  if (address >= 0x8000) return 0xFF;
  return RomByte(address >> 14, address & 0x3FFF);
}

void GbRomOnly::Write(uint16_t address, uint8_t value) {
  // The ROM's outputs are the only pins; a write strobe changes nothing.
  (void)address;
  (void)value;
}

}  // namespace ostrel::sim
