#include "sim/GbMbc5.h"

namespace ostrel::sim {

long GbMbc5::RamIndex(uint16_t address) const {
  if (!ramEnabled_ || ram_.empty()) return -1;
  return static_cast<long>((size_t{ramBank_} * 0x2000 + (address - 0xA000u)) % ram_.size());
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

namespace {

std::unique_ptr<GbCartridge> Make(std::vector<uint8_t> rom, size_t ramBytes, const GbBenchType& type,
                                  std::string& error) {
  if (type.extra && ramBytes > 64 * 1024) {
    error = "a rumble MBC5 reaches at most 64 kB of RAM (bit 3 of its RAM bank drives the motor)";
    return nullptr;
  }
  return std::make_unique<GbMbc5>(std::move(rom), ramBytes, type.battery, type.extra);
}

[[maybe_unused]] const bool kRegistered = RegisterGbBenchBoard({"MBC5",
                                                                {{0x19},
                                                                 {0x1A, true},
                                                                 {0x1B, true, true},
                                                                 {0x1C, false, false, true},
                                                                 {0x1D, true, false, true},
                                                                 {0x1E, true, true, true}},
                                                                128 * 1024,
                                                                false,
                                                                "an MBC5 reaches at most 128 kB of RAM",
                                                                {{"mbc5", 0x1B, 1024, 128, 8192, 128},
                                                                 {"mbc5rumble", 0x1E, 1024, 64, 8192, 64}},
                                                                Make});

}  // namespace

}  // namespace ostrel::sim
