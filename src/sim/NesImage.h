#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::sim {

// A cartridge's contents as an iNES file describes them (iNES 1.0, or NES 2.0 with
// the submapper and the RAM sizes).
struct NesImage {
  int mapper = 0;
  unsigned submapper = 0;          // the board's wiring where a mapper has several
  std::vector<uint8_t> prg;        // a multiple of 16 kB
  std::vector<uint8_t> chr;        // character ROM; empty with character RAM
  uint32_t chrRamBytes = 0;        // the board's RAM (8 kB, CPROM 16 kB) when it has no ROM
  uint32_t prgRamBytes = 0;        // battery-backed work RAM (8 kB with the iNES 1.0 battery
                                   // flag; NES 2.0: the PRG-NVRAM size)
  std::vector<uint8_t> trainer;    // 512 bytes or empty
  bool vertical = false;           // flags 6 bit 0
  bool battery = false;            // bit 1
  bool fourScreen = false;         // bit 3
  uint32_t prgVolatileBytes = 0;   // work RAM without a battery (NES 2.0: the PRG-RAM size)
  uint32_t chrNvramBytes = 0;      // battery-backed character RAM (NES 2.0; no bench board keeps one)
  bool nes2 = false;               // read from (and written as) a NES 2.0 header

  bool ChrRam() const { return chr.empty(); }
};

// The largest file an iNES 1.0 header can describe: header, trainer, 255 x 16 kB
// of program ROM and 255 x 8 kB of character ROM.
inline constexpr size_t kINesMaxFileBytes = 16 + 512 + 255 * size_t{0x4000} + 255 * size_t{0x2000};
// The largest a NES 2.0 header describes in whole units (0xEFF of each).
inline constexpr size_t kNes2MaxFileBytes = 16 + 512 + 0xEFF * size_t{0x4000} + 0xEFF * size_t{0x2000};

// Reads an iNES 1.0 or NES 2.0 image (flags 7 bits 2-3 = 2). False with `error`
// set when it is neither, or when the sizes do not add up.
bool ParseINes(const std::vector<uint8_t>& bytes, NesImage& image, std::string& error);
bool LoadINesFile(const std::string& path, NesImage& image, std::string& error);
// The file of an image: a NES 2.0 header when `nes2` is set, else iNES 1.0
// (header bytes 8 to 15 zero).
std::vector<uint8_t> INesBytes(const NesImage& image);

// A demo cartridge for one of the bench's boards: every bank holds different
// bytes, and the last 16 kB of program ROM open with the bank table 0..255 that
// bus-conflict boards need for their bank writes (boards that switch all 32 kB
// carry it in every 32 kB bank, at 0x8100). `prgKb` 0 and `chrKb` < 0 pick the
// board's usual size; `chrKb` 0 gives the board's character RAM. A `submapper`
// other than 0 makes a NES 2.0 cartridge of that wiring, with the work RAM the
// wiring was made with (SUROM, SOROM, SXROM, MMC6, the LZ93D50's 24C02; mapper 153
// always has its 8 kB, mapper 159 its X24C01, the Taito X1-005 and X1-017 their own
// RAM on a battery).
NesImage MakeNesDemo(int mapper, int prgKb = 0, int chrKb = -1, unsigned submapper = 0);

}  // namespace ostrel::sim
