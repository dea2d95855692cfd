#include "sim/GbCamera.h"

namespace ostrel::sim {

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

namespace {

std::unique_ptr<GbCartridge> Make(std::vector<uint8_t> rom, size_t ramBytes, const GbBenchType&, std::string&) {
  return std::make_unique<GbCamera>(std::move(rom), ramBytes);
}

[[maybe_unused]] const bool kRegistered =
    RegisterGbBenchBoard({"Pocket Camera", {{0xFC, true, true}}, 128 * 1024, true, "the Pocket Camera has 128 kB of RAM",
                          {{"camera", 0xFC, 1024, 128, 1024, 128}}, Make});

}  // namespace

}  // namespace ostrel::sim
