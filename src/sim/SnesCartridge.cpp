#include "sim/SnesCartridge.h"

#include "sim/SnesExHiRomBoard.h"
#include "sim/SnesHiRomBoard.h"
#include "sim/SnesLoRomBoard.h"

namespace ostrel::sim {

SnesCartridge::SnesCartridge(std::vector<uint8_t> rom, size_t ramSize)
    : rom_(std::move(rom)), ram_(ramSize) {}

size_t SnesCartridge::MirroredOffset(size_t linear, size_t romSize) {
  size_t base = 0;
  while (romSize != 0) {
    size_t first = 1;
    while (first * 2 <= romSize) first *= 2;
    if (first == romSize) return base + linear % romSize;
    // Two chips: the lower `first` bytes, then the rest repeated over the next `first`.
    linear %= 2 * first;
    if (linear < first) return base + linear;
    linear -= first;
    base += first;
    romSize -= first;
  }
  return 0;
}

void SnesCartridge::AddCoprocessorWindow(uint8_t firstBank, uint8_t lastBank, uint16_t firstLow, uint16_t lastLow,
                                         bool romsel, uint8_t status) {
  windows_.push_back({firstBank, lastBank, firstLow, lastLow, romsel, status});
}

const SnesCartridge::Window* SnesCartridge::CoprocessorAt(uint32_t address, bool romsel) const {
  const uint32_t bank = (address >> 16) & 0xFF;
  const uint32_t low = address & 0xFFFF;
  for (const Window& w : windows_) {
    if (w.romsel == romsel && bank >= w.firstBank && bank <= w.lastBank && low >= w.firstLow && low <= w.lastLow)
      return &w;
  }
  return nullptr;
}

std::optional<uint8_t> SnesCartridge::Read(uint32_t address, bool romsel, bool rame) const {
  if (const Window* w = CoprocessorAt(address & 0xFFFFFF, romsel)) return w->status;
  const Select s = Decode(address & 0xFFFFFF, romsel, rame);
  switch (s.chip) {
    case Chip::Rom: return rom_.empty() ? std::nullopt : std::optional<uint8_t>(rom_[s.offset]);
    case Chip::Ram: return ram_.Read(s.offset);
    case Chip::None:
    case Chip::Coprocessor: break;
  }
  return std::nullopt;
}

bool SnesCartridge::Write(uint32_t address, bool romsel, bool rame, uint8_t value) {
  if (CoprocessorAt(address & 0xFFFFFF, romsel)) return false;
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
  if ((rom_.size() & (rom_.size() - 1)) != 0) text += " (two chips)";
  if (!coprocessor_.empty()) text += ", " + coprocessor_;
  if (HasRam()) text += ", " + std::to_string(ram_.Size() / 1024) + " kB static RAM";
  if (!ram_.SavePath().empty()) text += " (save " + ram_.SavePath() + ")";
  return text;
}

std::unique_ptr<SnesCartridge> MakeSnesCartridge(bool hiRom, std::vector<uint8_t> rom, size_t ramSize) {
  return MakeSnesCartridge(hiRom ? SnesBoardMap::HiRom : SnesBoardMap::LoRom, std::move(rom), ramSize);
}

std::unique_ptr<SnesCartridge> MakeSnesCartridge(SnesBoardMap map, std::vector<uint8_t> rom, size_t ramSize) {
  switch (map) {
    case SnesBoardMap::HiRom: return std::make_unique<SnesHiRomBoard>(std::move(rom), ramSize);
    case SnesBoardMap::ExHiRom: return std::make_unique<SnesExHiRomBoard>(std::move(rom), ramSize);
    case SnesBoardMap::LoRom: break;
  }
  return std::make_unique<SnesLoRomBoard>(std::move(rom), ramSize);
}

}  // namespace ostrel::sim
