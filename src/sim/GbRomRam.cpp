#include "sim/GbRomRam.h"

namespace ostrel::sim {

uint8_t GbRomRam::Read(uint16_t address) const {
  if (address < 0x8000) return RomByte(address >> 14, address & 0x3FFF);
  if (address >= 0xA000 && address < 0xC000) return ReadRam(address).value_or(0xFF);
  return 0xFF;
}

std::optional<uint8_t> GbRomRam::ReadRam(uint16_t address) const {
  if (ram_.empty()) return std::nullopt;
  return ram_[(address - 0xA000u) % ram_.size()];
}

bool GbRomRam::WriteRam(uint16_t address, uint8_t value) {
  if (ram_.empty()) return false;
  StoreRam((address - 0xA000u) % ram_.size(), value);
  return true;
}

void GbRomRam::Write(uint16_t address, uint8_t value) {
  if (address >= 0xA000 && address < 0xC000) WriteRam(address, value);
}

}  // namespace ostrel::sim
