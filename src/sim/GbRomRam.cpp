#include "sim/GbRomRam.h"

namespace ostrel::sim {

std::optional<uint8_t> GbRomRam::ReadRam(uint16_t address) const {
  if (ram_.empty()) return std::nullopt;
  return ram_[(address - 0xA000u) % ram_.size()];
}

bool GbRomRam::WriteRam(uint16_t address, uint8_t value) {
  if (ram_.empty()) return false;
  StoreRam((address - 0xA000u) % ram_.size(), value);
  return true;
}

namespace {

std::unique_ptr<GbCartridge> Make(std::vector<uint8_t> rom, size_t ramBytes, const GbBenchType& type, std::string&) {
  return std::make_unique<GbRomRam>(std::move(rom), ramBytes, type.battery);
}

[[maybe_unused]] const bool kRegistered = RegisterGbBenchBoard(
    {"ROM+RAM", {{0x08, true}, {0x09, true, true}}, 8 * 1024, false,
     "a board without a bank controller reaches at most 8 kB of RAM", {{"romram", 0x09, 32, 8, 32, 8}}, Make});

}  // namespace

}  // namespace ostrel::sim
