#include "sim/GbMbc1.h"

#include <algorithm>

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

namespace {

constexpr size_t kMulticartBank = 0x10;
constexpr size_t kMulticartSize = 1024 * 1024;

// The multicart wiring shows itself by a second game's header with the boot logo at
// the start of bank 0x10, where a plain board holds program data.
bool LooksLikeMulticart(const std::vector<uint8_t>& rom) {
  if (rom.size() != kMulticartSize) return false;
  const size_t base = kMulticartBank * GbCartridge::kRomBankSize;
  if (!std::equal(rom.begin() + static_cast<std::ptrdiff_t>(base + 0x104),
                  rom.begin() + static_cast<std::ptrdiff_t>(base + 0x134), rom.begin() + 0x104))
    return false;
  return GbHeaderChecksumAt(rom, base) == rom[base + 0x14D];
}

std::unique_ptr<GbCartridge> Make(std::vector<uint8_t> rom, size_t ramBytes, const GbBenchType& type, std::string&) {
  const bool multicart = LooksLikeMulticart(rom);
  return std::make_unique<GbMbc1>(std::move(rom), ramBytes, type.battery, multicart);
}

[[maybe_unused]] const bool kRegistered =
    RegisterGbBenchBoard({"MBC1",
                          {{0x01}, {0x02, true}, {0x03, true, true}},
                          32 * 1024,
                          false,
                          "an MBC1 reaches at most 32 kB of RAM",
                          {{"mbc1", 0x03, 128, 8, 2048, 32}, {"mbc1m", 0x01, 1024, 0, 1024, 0, true}},
                          Make});

}  // namespace

}  // namespace ostrel::sim
