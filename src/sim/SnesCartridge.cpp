#include "sim/SnesCartridge.h"

#include "sim/SnesHiRomBoard.h"
#include "sim/SnesLoRomBoard.h"

namespace ostrel::sim {

SnesCartridge::SnesCartridge(std::vector<uint8_t> rom, size_t ramSize)
    : rom_(std::move(rom)), ram_(ramSize) {}

std::optional<uint8_t> SnesCartridge::Read(uint32_t address, bool romsel, bool rame) const {
  const Select s = Decode(address & 0xFFFFFF, romsel, rame);
  switch (s.chip) {
    case Chip::Rom: return rom_.empty() ? std::nullopt : std::optional<uint8_t>(rom_[s.offset]);
    case Chip::Ram: return ram_.Read(s.offset);
    case Chip::None: break;
  }
  return std::nullopt;
}

bool SnesCartridge::Write(uint32_t address, bool romsel, bool rame, uint8_t value) {
  const Select s = Decode(address & 0xFFFFFF, romsel, rame);
  if (s.chip != Chip::Ram) return false;
  ram_.Write(s.offset, value);
  return true;
}

std::string SnesCartridge::Title() const {
  std::string name;
  const size_t at = HeaderOffset();
  for (size_t i = 0; i < 21 && at + i < rom_.size(); ++i) {
    const uint8_t c = rom_[at + i];
    if (c == 0) break;
    name += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string SnesCartridge::Describe() const {
  std::string text = std::string(BoardName()) + " cartridge \"" + Title() + "\", " +
                     std::to_string(rom_.size() / 1024) + " kB ROM";
  if (HasRam()) text += ", " + std::to_string(ram_.Size() / 1024) + " kB static RAM";
  if (!ram_.SavePath().empty()) text += " (save " + ram_.SavePath() + ")";
  return text;
}

std::unique_ptr<SnesCartridge> MakeSnesCartridge(bool hiRom, std::vector<uint8_t> rom, size_t ramSize) {
  if (hiRom) return std::make_unique<SnesHiRomBoard>(std::move(rom), ramSize);
  return std::make_unique<SnesLoRomBoard>(std::move(rom), ramSize);
}

}  // namespace ostrel::sim
