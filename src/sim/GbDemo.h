#pragma once
// Demo Game Boy ROM images for the bench: every byte of every bank depends on the
// bank number, the header names the board, and both header checksums are right.
#include <cstdint>
#include <vector>

namespace ostrel::sim {

struct GbDemoRecipe {
  uint8_t type = 0x03;     // header cartridge type
  uint8_t romCode = 0x02;  // header ROM size code: 32 kB << code
  uint8_t ramCode = 0x02;  // header RAM size code
};

// An image of 32 kB << romCode bytes (romCode up to 8: 8 MB).
std::vector<uint8_t> GbDemoRom(const GbDemoRecipe& recipe);

// The boot logo a cartridge header carries at 0x0104-0x0133.
extern const uint8_t kGbDemoLogo[48];

// A 1 MB MBC1 multicart: four games of 16 banks, each with its own header and the
// boot logo at the start of its first bank (0x00, 0x10, 0x20, 0x30).
std::vector<uint8_t> GbDemoMulticartRom();

// Recomputes the header checksum (0x014D) and the global checksum (0x014E, 0x014F,
// high byte first: the 16-bit sum of every other byte) after an image was changed.
void GbFinishHeader(std::vector<uint8_t>& rom);

// The global checksum the header of `rom` should hold.
uint16_t GbGlobalSum(const std::vector<uint8_t>& rom);

}  // namespace ostrel::sim
