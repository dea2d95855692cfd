#include "sim/GbMbc5.h"

namespace ostrel::sim {

long GbMbc5::RamIndex(uint16_t address) const {
  if (!ramEnabled_ || ram_.empty()) return -1;
  return static_cast<long>((size_t{ramBank_} * 0x2000 + (address - 0xA000u)) % ram_.size());
}

uint8_t GbMbc5::Read(uint16_t address) const {
  if (address < 0x4000) return RomByte(0, address);
  if (address < 0x8000) return RomByte(romBank_, address - 0x4000);
  if (address >= 0xA000 && address < 0xC000) return ReadRam(address).value_or(0xFF);
  return 0xFF;
}

std::optional<uint8_t> GbMbc5::ReadRam(uint16_t address) const {
  const long index = RamIndex(address);
  if (index < 0) return std::nullopt;
  return ram_[static_cast<size_t>(index)];
}

bool GbMbc5::WriteRam(uint16_t address, uint8_t value) {
  const long index = RamIndex(address);
  if (index < 0) return false;
  StoreRam(static_cast<size_t>(index), value);
  return true;
}

bool GbMbc5::LatchRegister(uint16_t address, uint8_t value) {
  if (address < 0x2000) {
    ramEnabled_ = value == 0x0A;
  } else if (address < 0x3000) {
    romBank_ = static_cast<uint16_t>((romBank_ & 0x100) | value);
  } else if (address < 0x4000) {
    romBank_ = static_cast<uint16_t>((romBank_ & 0xFF) | (value & 0x01) << 8);
  } else if (address < 0x6000) {
    if (rumble_) {
      motor_ = (value & 0x08) != 0;
      ramBank_ = value & 0x07;
    } else {
      ramBank_ = value & 0x0F;
    }
  } else {
    return false;  // 0x6000-0x7FFF decodes nothing
  }
  return true;
}

void GbMbc5::Write(uint16_t address, uint8_t value) {
  if (address >= 0xA000 && address < 0xC000)
    WriteRam(address, value);
  else
    LatchRegister(address, value);
}

}  // namespace ostrel::sim
