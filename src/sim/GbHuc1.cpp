#include "sim/GbHuc1.h"

namespace ostrel::sim {

uint8_t GbHuc1::Read(uint16_t address) const {
  if (address < 0x4000) return RomByte(0, address);
  if (address < 0x8000) return RomByte(romBank_, address - 0x4000);
  if (address >= 0xA000 && address < 0xC000) return ReadRam(address).value_or(0xFF);
  return 0xFF;
}

std::optional<uint8_t> GbHuc1::ReadRam(uint16_t address) const {
  if (infrared_) return static_cast<uint8_t>(0xC0);
  if (ram_.empty()) return std::nullopt;
  return ram_[(size_t{ramBank_} * 0x2000 + (address - 0xA000u)) % ram_.size()];
}

bool GbHuc1::WriteRam(uint16_t address, uint8_t value) {
  if (infrared_) {
    led_ = (value & 0x01) != 0;
    return true;
  }
  if (ram_.empty()) return false;
  StoreRam((size_t{ramBank_} * 0x2000 + (address - 0xA000u)) % ram_.size(), value);
  return true;
}

bool GbHuc1::LatchRegister(uint16_t address, uint8_t value) {
  switch (address >> 13) {
    case 0: infrared_ = value == 0x0E; return true;
    case 1:
      romBank_ = value & 0x3F;
      if (romBank_ == 0) romBank_ = 1;
      return true;
    case 2: ramBank_ = value & 0x03; return true;
    default: return false;
  }
}

void GbHuc1::Write(uint16_t address, uint8_t value) {
  if (address >= 0xA000 && address < 0xC000)
    WriteRam(address, value);
  else
    LatchRegister(address, value);
}

}  // namespace ostrel::sim
