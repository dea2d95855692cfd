#include "sim/GbMbc1.h"

namespace ostrel::sim {

long GbMbc1::RamIndex(uint16_t address) const {
  if (!ramEnabled_ || ram_.empty()) return -1;
  const size_t bank = mode_ == 1 ? bank2_ : 0;
  // A RAM smaller than the window repeats through it (its upper address pins are
  // not connected), so the index wraps at its size.
  return static_cast<long>((bank * 0x2000 + (address - 0xA000u)) % ram_.size());
}

size_t GbMbc1::Bank(uint8_t high, uint8_t low) const {
  if (multicart_) return static_cast<size_t>(high << 4 | (low & 0x0F));
  return static_cast<size_t>(high << 5 | low);
}

uint8_t GbMbc1::Read(uint16_t address) const {
  if (address < 0x4000) return RomByte(mode_ == 1 ? Bank(bank2_, 0) : 0, address);
  if (address < 0x8000) return RomByte(Bank(bank2_, bank1_), address - 0x4000);
  if (address >= 0xA000 && address < 0xC000) return ReadRam(address).value_or(0xFF);
  return 0xFF;
}

std::optional<uint8_t> GbMbc1::ReadRam(uint16_t address) const {
  const long index = RamIndex(address);
  if (index < 0) return std::nullopt;
  return ram_[static_cast<size_t>(index)];
}

bool GbMbc1::WriteRam(uint16_t address, uint8_t value) {
  const long index = RamIndex(address);
  if (index < 0) return false;
  StoreRam(static_cast<size_t>(index), value);
  return true;
}

bool GbMbc1::LatchRegister(uint16_t address, uint8_t value) {
  switch (address >> 13) {
    case 0:  // 0x0000-0x1FFF
      ramEnabled_ = (value & 0x0F) == 0x0A;
      return true;
    case 1:  // 0x2000-0x3FFF
      bank1_ = value & 0x1F;
      if (bank1_ == 0) bank1_ = 1;
      return true;
    case 2:  // 0x4000-0x5FFF
      bank2_ = value & 0x03;
      return true;
    case 3:  // 0x6000-0x7FFF
      mode_ = value & 0x01;
      return true;
    default: return false;
  }
}

void GbMbc1::Write(uint16_t address, uint8_t value) {
  if (address >= 0xA000 && address < 0xC000)
    WriteRam(address, value);
  else
    LatchRegister(address, value);
}

}  // namespace ostrel::sim
