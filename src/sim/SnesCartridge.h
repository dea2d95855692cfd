#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/SnesBatteryRam.h"

namespace ostrel::sim {

// A SNES cartridge: a mask ROM, optionally a battery-backed static RAM, and the
// board's address decoder that picks which of them answers a bus cycle. The two
// boards (LoROM, HiROM) differ only in that decoder.
class SnesCartridge {
 public:
  enum class Chip { None, Rom, Ram };
  struct Select {
    Chip chip = Chip::None;
    size_t offset = 0;
  };

  SnesCartridge(std::vector<uint8_t> rom, size_t ramSize);
  virtual ~SnesCartridge() = default;

  virtual const char* BoardName() const = 0;
  virtual bool IsHiRom() const = 0;
  // Where the internal header sits in the ROM (0x7FC0 LoROM, 0xFFC0 HiROM).
  virtual size_t HeaderOffset() const = 0;
  // The board's decoder for the cartridge bus state: 24 address lines, /ROMSEL
  // (true = high) and the adapter's RAM enable (true = high).
  virtual Select Decode(uint32_t address, bool romsel, bool rame) const = 0;

  // A read cycle (/RD low): the byte the selected chip drives, nullopt when
  // nothing on the board is selected and the data lines float.
  std::optional<uint8_t> Read(uint32_t address, bool romsel, bool rame) const;
  // /WR low: the static RAM takes the byte when selected (it is level-sensitive,
  // so it keeps taking what the lines show for as long as /WR stays low); the mask
  // ROM ignores it. True when a RAM cell was written.
  bool Write(uint32_t address, bool romsel, bool rame, uint8_t value);

  const std::vector<uint8_t>& Rom() const { return rom_; }
  SnesBatteryRam& Ram() { return ram_; }
  const SnesBatteryRam& Ram() const { return ram_; }
  // Name from the internal header, trailing blanks removed.
  std::string Title() const;
  std::string Describe() const;

 protected:
  // ROM chips smaller than the decoded window repeat (upper address lines unused).
  size_t RomOffset(size_t linear) const { return rom_.empty() ? 0 : linear % rom_.size(); }
  size_t RamOffset(size_t linear) const { return ram_.Size() ? linear % ram_.Size() : 0; }
  bool HasRam() const { return ram_.Size() != 0; }

 private:
  std::vector<uint8_t> rom_;
  SnesBatteryRam ram_;
};

// Builds the board for a map mode.
std::unique_ptr<SnesCartridge> MakeSnesCartridge(bool hiRom, std::vector<uint8_t> rom, size_t ramSize);

}  // namespace ostrel::sim
