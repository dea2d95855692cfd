#pragma once
// A Game Boy cartridge as the adapter's slot sees it: a ROM, perhaps a static RAM
// (kept alive by a battery on some boards) and the bank controller that maps both
// into the 16-bit address space. The controllers themselves live in their own files,
// one board each, and each file registers its board in the bench's catalogue: the
// cartridge types it is built for and its demo cartridges.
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
  // The RAM as the bench's description names it: ", 8 kB RAM".
  virtual std::string RamText() const;
  // The cartridge as the console reaches it (the RAM window with its select low):
  // what it puts on the data lines for `address` while its read enable is low: ROM
  // bank LowBank() at 0x0000-0x3FFF, HighBank() at 0x4000-0x7FFF, the RAM (ReadRam)
  // at 0xA000-0xBFFF; where nothing answers, the lines float high: 0xFF.
  uint8_t Read(uint16_t address) const;
  // A whole console write cycle with `value`: a RAM cell in the window (WriteRam),
  // a controller register elsewhere (LatchRegister).
  void Write(uint16_t address, uint8_t value);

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
  static bool IsRamWindow(uint16_t address) { return address >= 0xA000 && address < 0xC000; }

 protected:
  // The ROM banks the pins show below 0x4000 and at 0x4000-0x7FFF; a board without
  // a controller shows banks 0 and 1.
  virtual size_t LowBank() const { return 0; }
  virtual size_t HighBank() const { return 1; }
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

// One cartridge type a bench board is built for.
struct GbBenchType {
  uint8_t code;
  bool ram = false;      // a RAM chip of the size the header's RAM size code gives
  bool battery = false;  // the RAM (or clock) is kept
  bool extra = false;    // the board's option: an MBC3's clock, an MBC5's rumble motor
};

// A demo cartridge of a bench board: "gb:demo:NAME" with its default sizes and the
// most its registers reach.
struct GbBenchDemo {
  const char* name;
  uint8_t type;
  int romKb, ramKb;
  int maxRomKb, maxRamKb;
  bool multicart = false;  // the four-game image of the multicart wiring
};

// A board of the bench: its name (its ChipName without options), the types it is
// built for, the most RAM and ROM its bank registers reach (`exactRam`: the only
// RAM size made) and why no more fits, its demo cartridges and how it is made. Of
// the boards built for one type, an image gets the first whose reach fits it.
struct GbBenchBoard {
  using Make = std::unique_ptr<GbCartridge> (*)(std::vector<uint8_t> rom, size_t ramBytes, const GbBenchType& type,
                                                std::string& error);
  const char* name = nullptr;
  std::vector<GbBenchType> types;
  long maxRamBytes = 0;
  bool exactRam = false;
  const char* ramLimit = "";
  std::vector<GbBenchDemo> demos;
  Make make = nullptr;
  long maxRomBytes = 0;  // the most ROM its bank register reaches (0: any image)
};

// Adds a board to the catalogue: each board's file registers its own at start-up.
bool RegisterGbBenchBoard(GbBenchBoard board);
// Every bench board, by its lowest cartridge type.
std::vector<GbBenchBoard> GbBenchBoards();

// The cartridge a ROM image describes: the board of its header's cartridge type, with
// the RAM its RAM size code gives. nullptr with `error` set for a type the bench has
// no board for, a RAM the board cannot reach, or an image that is not whole 16 kB
// banks.
std::unique_ptr<GbCartridge> MakeGbCartridge(std::vector<uint8_t> rom, std::string& error);

// Bytes of RAM behind a header RAM size code; -1 for a code not known.
long GbRamBytesForCode(uint8_t code);

// The header checksum (0x014D) of the header at `base` + 0x0100 of `rom`: bytes
// 0x0134-0x014C.
uint8_t GbHeaderChecksumAt(const std::vector<uint8_t>& rom, size_t base = 0);

}  // namespace ostrel::sim
