#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/SnesBatteryRam.h"

namespace ostrel::sim {

// The board families the bench builds; they differ in the address decoder.
enum class SnesBoardMap { LoRom, HiRom, ExHiRom };

// A SNES cartridge: a mask ROM, optionally a battery-backed static RAM, and the
// board's address decoder that picks which of them answers a bus cycle. The
// boards (LoROM, HiROM, ExHiROM) differ only in that decoder. A ROM of two chips
// (1.5, 2.5, 3, 5 or 6 MB) is the larger chip followed by the smaller one, which
// the decoder repeats up to the next power of two, as real boards wire them.
class SnesCartridge {
 public:
  enum class Chip { None, Rom, Ram, Coprocessor };
  struct Select {
    Chip chip = Chip::None;
    size_t offset = 0;
  };

  SnesCartridge(std::vector<uint8_t> rom, size_t ramSize);
  virtual ~SnesCartridge() = default;

  virtual const char* BoardName() const = 0;
  virtual bool IsHiRom() const = 0;
  virtual SnesBoardMap Map() const { return IsHiRom() ? SnesBoardMap::HiRom : SnesBoardMap::LoRom; }
  // Where the internal header sits in the ROM (0x7FC0 LoROM, 0xFFC0 HiROM,
  // 0x40FFC0 ExHiROM).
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

  // A coprocessor's registers on the board (DSP, OBC1, Cx4, S-RTC, Super FX): reads
  // in banks [firstBank, lastBank] at [firstLow, lastLow] with /ROMSEL at `romsel`
  // answer with the chip's status byte instead of ROM or RAM, writes go to the
  // chip. A dump that strays into such a window gets those bytes.
  void AddCoprocessorWindow(uint8_t firstBank, uint8_t lastBank, uint16_t firstLow, uint16_t lastLow, bool romsel,
                            uint8_t status);
  const char* CoprocessorName() const { return coprocessor_.c_str(); }
  void SetCoprocessorName(std::string name) { coprocessor_ = std::move(name); }

  // The ROM offset a linear chip address selects: below the largest power of two
  // the first chip, above it the second chip, repeated (and the whole again above
  // twice that).
  static size_t MirroredOffset(size_t linear, size_t romSize);

 protected:
  size_t RomOffset(size_t linear) const { return MirroredOffset(linear, rom_.size()); }
  size_t RamOffset(size_t linear) const { return ram_.Size() ? linear % ram_.Size() : 0; }
  bool HasRam() const { return ram_.Size() != 0; }

 private:
  struct Window {
    uint8_t firstBank, lastBank;
    uint16_t firstLow, lastLow;
    bool romsel;
    uint8_t status;
  };
  const Window* CoprocessorAt(uint32_t address, bool romsel) const;

  std::vector<uint8_t> rom_;
  SnesBatteryRam ram_;
  std::vector<Window> windows_;
  std::string coprocessor_;
};

// Builds the board for a map mode.
std::unique_ptr<SnesCartridge> MakeSnesCartridge(bool hiRom, std::vector<uint8_t> rom, size_t ramSize);
std::unique_ptr<SnesCartridge> MakeSnesCartridge(SnesBoardMap map, std::vector<uint8_t> rom, size_t ramSize);

}  // namespace ostrel::sim
