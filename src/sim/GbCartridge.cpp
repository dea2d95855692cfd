#include "sim/GbCartridge.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "sim/GbMbc1.h"
#include "sim/GbMbc2.h"
#include "sim/GbRomOnly.h"

namespace ostrel::sim {

GbCartridge::GbCartridge(std::vector<uint8_t> rom, size_t ramSize, bool battery)
    : rom_(std::move(rom)), ram_(ramSize, 0x00), battery_(battery) {}

void GbCartridge::LoadRamImage(const std::vector<uint8_t>& image) {
  for (size_t i = 0; i < image.size() && i < ram_.size(); ++i) StoreRam(i, image[i]);
}

void GbCartridge::StoreRam(size_t index, uint8_t value) {
  for (const Wear& w : wear_) {
    if (w.offset == index) value = static_cast<uint8_t>((value & ~w.mask) | w.level);
  }
  ram_[index] = value;
}

bool GbCartridge::WearRamBit(size_t offset, int bit, bool level) {
  if (offset >= ram_.size() || bit < 0 || bit > 7) return false;
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  wear_.push_back({offset, mask, static_cast<uint8_t>(level ? mask : 0)});
  StoreRam(offset, ram_[offset]);
  return true;
}

uint8_t GbCartridge::RomByte(size_t bank, uint16_t offset) const {
  const size_t banks = RomBanks();
  if (banks == 0) return 0xFF;
  return rom_[(bank % banks) * kRomBankSize + (offset & 0x3FFF)];
}

long GbRamBytesForCode(uint8_t code) {
  static constexpr std::array<long, 6> kBytes = {0, 2 * 1024, 8 * 1024, 32 * 1024, 128 * 1024, 64 * 1024};
  return code < kBytes.size() ? kBytes[code] : -1;
}

namespace {

enum class Chip { RomOnly, Mbc1, Mbc2 };

struct BoardEntry {
  uint8_t type;
  Chip chip;
  bool hasRam;
  bool battery;
};

// The boards the bench can build, by header cartridge type.
constexpr BoardEntry kBoards[] = {
    {0x00, Chip::RomOnly, false, false}, {0x01, Chip::Mbc1, false, false}, {0x02, Chip::Mbc1, true, false},
    {0x03, Chip::Mbc1, true, true},      {0x05, Chip::Mbc2, true, false},  {0x06, Chip::Mbc2, true, true},
};

constexpr size_t kTypeOffset = 0x147;
constexpr size_t kRamCodeOffset = 0x149;

}  // namespace

std::unique_ptr<GbCartridge> MakeGbCartridge(std::vector<uint8_t> rom, std::string& error) {
  if (rom.size() < 2 * GbCartridge::kRomBankSize || rom.size() % GbCartridge::kRomBankSize != 0) {
    error = "a Game Boy ROM image is at least 32 kB, in whole banks of 16 kB";
    return nullptr;
  }
  const uint8_t type = rom[kTypeOffset];
  const auto board = std::find_if(std::begin(kBoards), std::end(kBoards),
                                  [type](const BoardEntry& b) { return b.type == type; });
  if (board == std::end(kBoards)) {
    char text[96];
    std::snprintf(text, sizeof text, "cartridge type 0x%02X has no chip on the bench (ROM only, MBC1, MBC2)",
                  type);
    error = text;
    return nullptr;
  }
  switch (board->chip) {
    case Chip::RomOnly: return std::make_unique<GbRomOnly>(std::move(rom));
    case Chip::Mbc1: {
      long ram = 0;
      if (board->hasRam) {
        ram = GbRamBytesForCode(rom[kRamCodeOffset]);
        if (ram < 0 || ram > 32 * 1024) {
          error = "an MBC1 reaches at most 32 kB of RAM; the RAM size code is not one of 0 to 3";
          return nullptr;
        }
      }
      return std::make_unique<GbMbc1>(std::move(rom), static_cast<size_t>(ram), board->battery);
    }
    case Chip::Mbc2: return std::make_unique<GbMbc2>(std::move(rom), board->battery);
  }
  return nullptr;
}

}  // namespace ostrel::sim
