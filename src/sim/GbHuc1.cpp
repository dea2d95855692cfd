#include "sim/GbHuc1.h"

namespace ostrel::sim {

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

namespace {

std::unique_ptr<GbCartridge> Make(std::vector<uint8_t> rom, size_t ramBytes, const GbBenchType& type, std::string&) {
  return std::make_unique<GbHuc1>(std::move(rom), ramBytes, type.battery);
}

[[maybe_unused]] const bool kRegistered =
    RegisterGbBenchBoard({"HuC1", {{0xFF, true, true}}, 32 * 1024, false, "a HuC1 reaches at most 32 kB of RAM",
                          {{"huc1", 0xFF, 512, 32, 1024, 32}}, Make});

}  // namespace

}  // namespace ostrel::sim
