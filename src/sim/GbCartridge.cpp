#include "sim/GbCartridge.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>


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

uint8_t GbCartridge::Read(uint16_t address) const {
  if (address < 0x4000) return RomByte(LowBank(), address);
  if (address < 0x8000) return RomByte(HighBank(), static_cast<uint16_t>(address - 0x4000));
  if (IsRamWindow(address)) return ReadRam(address).value_or(0xFF);
  return 0xFF;
}

void GbCartridge::Write(uint16_t address, uint8_t value) {
  if (IsRamWindow(address))
    WriteRam(address, value);
  else
    LatchRegister(address, value);
}

std::string GbCartridge::RamText() const {
  return ", " + std::to_string(RamSize() / 1024) + " kB RAM";
}

uint8_t GbHeaderChecksumAt(const std::vector<uint8_t>& rom, size_t base) {
  uint8_t check = 0;
  for (size_t i = base + 0x134; i <= base + 0x14C; ++i) check = static_cast<uint8_t>(check - rom[i] - 1);
  return check;
}

namespace {

std::vector<GbBenchBoard>& Catalogue() {
  static std::vector<GbBenchBoard> boards;
  return boards;
}

uint8_t LowestType(const GbBenchBoard& b) {
  uint8_t lowest = 0xFF;
  for (const GbBenchType& t : b.types) lowest = std::min(lowest, t.code);
  return lowest;
}

constexpr size_t kTypeOffset = 0x147;
constexpr size_t kRamCodeOffset = 0x149;

}  // namespace

bool RegisterGbBenchBoard(GbBenchBoard board) {
  Catalogue().push_back(std::move(board));
  return true;
}

std::vector<GbBenchBoard> GbBenchBoards() {
  std::vector<GbBenchBoard> boards = Catalogue();
  std::stable_sort(boards.begin(), boards.end(),
                   [](const GbBenchBoard& a, const GbBenchBoard& b) { return LowestType(a) < LowestType(b); });
  return boards;
}

std::unique_ptr<GbCartridge> MakeGbCartridge(std::vector<uint8_t> rom, std::string& error) {
  if (rom.size() < 2 * GbCartridge::kRomBankSize || rom.size() % GbCartridge::kRomBankSize != 0) {
    error = "a Game Boy ROM image is at least 32 kB, in whole banks of 16 kB";
    return nullptr;
  }
  const uint8_t code = rom[kTypeOffset];
  const std::vector<GbBenchBoard> boards = GbBenchBoards();
  // The first board of the type whose reach fits the image; the last one's reason
  // (the largest reach) when none does.
  bool listed = false;
  for (const GbBenchBoard& board : boards) {
    for (const GbBenchType& type : board.types) {
      if (type.code != code) continue;
      listed = true;
      long ram = 0;
      if (type.ram) {
        ram = GbRamBytesForCode(rom[kRamCodeOffset]);
        if (ram < 0 || ram > board.maxRamBytes || (board.exactRam && ram != board.maxRamBytes)) {
          error = std::string(board.ramLimit) + "; the RAM size code does not fit";
          break;
        }
      }
      if (board.maxRomBytes != 0 && static_cast<long>(rom.size()) > board.maxRomBytes) {
        error = "the " + std::string(board.name) + " reaches at most " + std::to_string(board.maxRomBytes / 1024) +
                " kB of ROM; the image is larger";
        break;
      }
      return board.make(std::move(rom), static_cast<size_t>(ram), type, error);
    }
  }
  if (listed) return nullptr;
  std::string names;
  for (const GbBenchBoard& board : boards) names += (names.empty() ? "" : ", ") + std::string(board.name);
  char text[200];
  std::snprintf(text, sizeof text, "cartridge type 0x%02X has no chip on the bench (%s)", code, names.c_str());
  error = text;
  return nullptr;
}

}  // namespace ostrel::sim
