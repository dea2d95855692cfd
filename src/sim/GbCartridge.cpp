#include "sim/GbCartridge.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "sim/GbCamera.h"
#include "sim/GbHuc1.h"
#include "sim/GbMbc1.h"
#include "sim/GbMbc2.h"
#include "sim/GbMbc3.h"
#include "sim/GbMbc5.h"
#include "sim/GbRomOnly.h"
#include "sim/GbRomRam.h"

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

enum class Chip { RomOnly, RomRam, Mbc1, Mbc2, Mbc3, Mbc5, HuC1, Camera };

struct BoardEntry {
  uint8_t type;
  Chip chip;
  bool hasRam;
  bool battery;
  bool extra;  // MBC3: the clock; MBC5: the rumble motor
};

// The boards the bench can build, by header cartridge type.
constexpr BoardEntry kBoards[] = {
    {0x00, Chip::RomOnly, false, false, false}, {0x01, Chip::Mbc1, false, false, false},
    {0x02, Chip::Mbc1, true, false, false},     {0x03, Chip::Mbc1, true, true, false},
    {0x05, Chip::Mbc2, true, false, false},     {0x06, Chip::Mbc2, true, true, false},
    {0x08, Chip::RomRam, true, false, false},   {0x09, Chip::RomRam, true, true, false},
    {0x0F, Chip::Mbc3, false, true, true},      {0x10, Chip::Mbc3, true, true, true},
    {0x11, Chip::Mbc3, false, false, false},    {0x12, Chip::Mbc3, true, false, false},
    {0x13, Chip::Mbc3, true, true, false},      {0x19, Chip::Mbc5, false, false, false},
    {0x1A, Chip::Mbc5, true, false, false},     {0x1B, Chip::Mbc5, true, true, false},
    {0x1C, Chip::Mbc5, false, false, true},     {0x1D, Chip::Mbc5, true, false, true},
    {0x1E, Chip::Mbc5, true, true, true},       {0xFC, Chip::Camera, true, true, false},
    {0xFF, Chip::HuC1, true, true, false},
};

struct RamLimit {
  Chip chip;
  long maxBytes;
  const char* text;
};
constexpr RamLimit kRamLimits[] = {
    {Chip::Mbc1, 32 * 1024, "an MBC1 reaches at most 32 kB of RAM"},
    {Chip::RomRam, 8 * 1024, "a board without a bank controller reaches at most 8 kB of RAM"},
    {Chip::Mbc3, 32 * 1024, "an MBC3 reaches at most 32 kB of RAM"},
    {Chip::Mbc5, 128 * 1024, "an MBC5 reaches at most 128 kB of RAM"},
    {Chip::HuC1, 32 * 1024, "a HuC1 reaches at most 32 kB of RAM"},
    {Chip::Camera, 128 * 1024, "the Pocket Camera has 128 kB of RAM"},
};

constexpr size_t kTypeOffset = 0x147;
constexpr size_t kRamCodeOffset = 0x149;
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
  uint8_t check = 0;
  for (size_t i = base + 0x134; i <= base + 0x14C; ++i) check = static_cast<uint8_t>(check - rom[i] - 1);
  return check == rom[base + 0x14D];
}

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
    char text[160];
    std::snprintf(text, sizeof text,
                  "cartridge type 0x%02X has no chip on the bench (ROM only, ROM+RAM, MBC1, MBC2, MBC3, MBC5, "
                  "HuC1, Pocket Camera)",
                  type);
    error = text;
    return nullptr;
  }
  long ram = 0;
  if (board->hasRam && board->chip != Chip::Mbc2) {
    ram = GbRamBytesForCode(rom[kRamCodeOffset]);
    for (const RamLimit& limit : kRamLimits) {
      if (limit.chip != board->chip) continue;
      if (ram < 0 || ram > limit.maxBytes || (board->chip == Chip::Camera && ram != limit.maxBytes)) {
        error = std::string(limit.text) + "; the RAM size code does not fit";
        return nullptr;
      }
    }
  }
  const size_t ramBytes = static_cast<size_t>(ram);
  switch (board->chip) {
    case Chip::RomOnly: return std::make_unique<GbRomOnly>(std::move(rom));
    case Chip::RomRam: return std::make_unique<GbRomRam>(std::move(rom), ramBytes, board->battery);
    case Chip::Mbc1: {
      const bool multicart = LooksLikeMulticart(rom);
      return std::make_unique<GbMbc1>(std::move(rom), ramBytes, board->battery, multicart);
    }
    case Chip::Mbc2: return std::make_unique<GbMbc2>(std::move(rom), board->battery);
    case Chip::Mbc3: return std::make_unique<GbMbc3>(std::move(rom), ramBytes, board->battery, board->extra);
    case Chip::Mbc5:
      if (board->extra && ram > 64 * 1024) {
        error = "a rumble MBC5 reaches at most 64 kB of RAM (bit 3 of its RAM bank drives the motor)";
        return nullptr;
      }
      return std::make_unique<GbMbc5>(std::move(rom), ramBytes, board->battery, board->extra);
    case Chip::HuC1: return std::make_unique<GbHuc1>(std::move(rom), ramBytes, board->battery);
    case Chip::Camera: return std::make_unique<GbCamera>(std::move(rom), ramBytes);
  }
  return nullptr;
}

}  // namespace ostrel::sim
