#pragma once
// A Game Boy cartridge as the adapter's slot sees it: a ROM, perhaps a static RAM
// (kept alive by a battery on some boards) and the bank controller that maps both
// into the 16-bit address space. The controllers themselves live in their own files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::sim {

class GbCartridge {
 public:
  GbCartridge(std::vector<uint8_t> rom, size_t ramSize, bool battery);
  virtual ~GbCartridge() = default;
  GbCartridge(const GbCartridge&) = delete;
  GbCartridge& operator=(const GbCartridge&) = delete;

  // "ROM only", "MBC1", "MBC2", "MBC3", "MBC5", ...
  virtual std::string ChipName() const = 0;
  // The cartridge as the console reaches it (the RAM window with its select low):
  // what it puts on the data lines for `address` while its read enable is low;
  // where nothing answers, the lines float high: 0xFF.
  virtual uint8_t Read(uint16_t address) const = 0;
  // A whole console write cycle with `value`: a controller register below 0x8000,
  // a RAM cell in the window.
  virtual void Write(uint16_t address, uint8_t value) = 0;

  // The pins one at a time, as the slot sees them. The bank controller's registers
  // latch address and data on the rising write strobe: true when a register took
  // the write (nothing below 0x8000 answers on a board without a controller).
  virtual bool LatchRegister(uint16_t address, uint8_t value) {
    (void)address;
    (void)value;
    return false;
  }
  // The static RAM behind a window address (0xA000-0xBFFF) with the RAM select low:
  // the byte it drives, or nullopt while the controller keeps it disabled (or there
  // is none).
  virtual std::optional<uint8_t> ReadRam(uint16_t address) const {
    (void)address;
    return std::nullopt;
  }
  // A static RAM is level-sensitive: it takes `value` whenever write strobe and
  // select are both low. True when a RAM cell was written.
  virtual bool WriteRam(uint16_t address, uint8_t value) {
    (void)address;
    (void)value;
    return false;
  }

  // The battery RAM as a save file holds it (one byte per cell, as the cell reads)
  // and back. A shorter image fills the start of the RAM only.
  virtual std::vector<uint8_t> RamImage() const { return ram_; }
  virtual void LoadRamImage(const std::vector<uint8_t>& image);

  // A board with a battery-kept clock (an MBC3 with its crystal): its save file
  // carries the clock as the 48-byte footer emulators write behind the RAM.
  virtual bool KeepsClock() const { return false; }
  // The footer for the clock as it runs at `now` (UNIX time).
  virtual std::vector<uint8_t> ClockFooter(int64_t now) const {
    (void)now;
    return {};
  }
  // Sets the clock from a footer (48 or 44 bytes) written at its own timestamp,
  // advanced to `now` unless it was halted. False for a footer of another size.
  virtual bool LoadClockFooter(const std::vector<uint8_t>& footer, int64_t now) {
    (void)footer;
    (void)now;
    return false;
  }

  // A worn RAM cell: bit `bit` of RAM byte `offset` (as the save file counts) holds
  // `level` whatever is written. False when there is no such byte or bit.
  bool WearRamBit(size_t offset, int bit, bool level);

  const std::vector<uint8_t>& Rom() const { return rom_; }
  size_t RomBanks() const { return rom_.size() / kRomBankSize; }
  bool HasBattery() const { return battery_; }
  size_t RamSize() const { return ram_.size(); }

  static constexpr size_t kRomBankSize = 0x4000;

 protected:
  // Byte `offset` (0..0x3FFF) of ROM bank `bank`; bank numbers past the chip wrap,
  // as the unconnected upper address lines of a smaller ROM make them.
  uint8_t RomByte(size_t bank, uint16_t offset) const;
  // Stores a RAM byte as the cell keeps it (worn bits included).
  void StoreRam(size_t index, uint8_t value);

  std::vector<uint8_t> rom_;
  std::vector<uint8_t> ram_;
  bool battery_;

 private:
  struct Wear {
    size_t offset;
    uint8_t mask;
    uint8_t level;
  };
  std::vector<Wear> wear_;
};

// The cartridge a ROM image describes: the bank controller, RAM size and battery
// from its header (ROM only, ROM+RAM, MBC1 and its multicart wiring, MBC2, MBC3
// with or without clock, MBC5 with or without rumble, HuC1, Pocket Camera). nullptr with `error` set for
// a type the bench has no chip for or an image that is not whole 16 kB banks.
std::unique_ptr<GbCartridge> MakeGbCartridge(std::vector<uint8_t> rom, std::string& error);

// Bytes of RAM behind a header RAM size code; -1 for a code not known.
long GbRamBytesForCode(uint8_t code);

}  // namespace ostrel::sim
