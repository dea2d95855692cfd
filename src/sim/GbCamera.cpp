#include "sim/GbCamera.h"

namespace ostrel::sim {

uint8_t GbCamera::Read(uint16_t address) const {
  if (address < 0x4000) return RomByte(0, address);
  if (address < 0x8000) return RomByte(romBank_, address - 0x4000);
  if (address >= 0xA000 && address < 0xC000) return ReadRam(address).value_or(0xFF);
  return 0xFF;
}

std::optional<uint8_t> GbCamera::ReadRam(uint16_t address) const {
  if (select_ & 0x10) {
    // Captures finish at once on the bench: the busy bit always reads 0.
    return (address & 0x7F) == 0 ? static_cast<uint8_t>(sensor_[0] & 0x06) : uint8_t{0x00};
  }
  if (ram_.empty()) return std::nullopt;
  return ram_[(size_t{select_} * 0x2000 + (address - 0xA000u)) % ram_.size()];
}

bool GbCamera::WriteRam(uint16_t address, uint8_t value) {
  if (select_ & 0x10) {
    const size_t reg = address & 0x7F;
    if (reg < sensor_.size()) sensor_[reg] = value;
    return true;
  }
  if (!writeEnabled_ || ram_.empty()) return false;
  StoreRam((size_t{select_} * 0x2000 + (address - 0xA000u)) % ram_.size(), value);
  return true;
}

bool GbCamera::LatchRegister(uint16_t address, uint8_t value) {
  switch (address >> 13) {
    case 0: writeEnabled_ = (value & 0x0F) == 0x0A; return true;
    case 1: romBank_ = value & 0x3F; return true;
    case 2: select_ = value & 0x1F; return true;
    default: return false;
  }
}

void GbCamera::Write(uint16_t address, uint8_t value) {
  if (address >= 0xA000 && address < 0xC000)
    WriteRam(address, value);
  else
    LatchRegister(address, value);
}

}  // namespace ostrel::sim
