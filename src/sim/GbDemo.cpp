#include "sim/GbDemo.h"

#include <cstring>

namespace ostrel::sim {

namespace {
constexpr char kTitle[] = "OSTREL DEMO";
}

std::vector<uint8_t> GbDemoRom(const GbDemoRecipe& recipe) {
  const size_t size = size_t{0x8000} << (recipe.romCode > 6 ? 6 : recipe.romCode);
  std::vector<uint8_t> rom(size);
  for (size_t i = 0; i < size; ++i) {
    const size_t bank = i / 0x4000;
    const size_t offset = i % 0x4000;
    rom[i] = static_cast<uint8_t>(offset * 7 + (offset >> 8) * 13 + bank * 0x55 + (bank >> 2));
  }
  // Each bank opens with its own number, so a wrong bank shows at a glance.
  for (size_t bank = 1; bank < size / 0x4000; ++bank) {
    rom[bank * 0x4000] = static_cast<uint8_t>(bank);
    rom[bank * 0x4000 + 1] = static_cast<uint8_t>(~bank);
  }
  std::memset(&rom[0x100], 0, 0x50);
  rom[0x100] = 0x00;  // nop; jp 0x0150
  rom[0x101] = 0xC3;
  rom[0x102] = 0x50;
  rom[0x103] = 0x01;
  std::memcpy(&rom[0x134], kTitle, sizeof kTitle - 1);
  rom[0x147] = recipe.type;
  rom[0x148] = recipe.romCode;
  rom[0x149] = recipe.ramCode;
  GbFinishHeader(rom);
  return rom;
}

uint16_t GbGlobalSum(const std::vector<uint8_t>& rom) {
  uint32_t sum = 0;
  for (size_t i = 0; i < rom.size(); ++i) {
    if (i != 0x14E && i != 0x14F) sum += rom[i];
  }
  return static_cast<uint16_t>(sum);
}

void GbFinishHeader(std::vector<uint8_t>& rom) {
  if (rom.size() < 0x150) return;
  uint8_t check = 0;
  for (size_t i = 0x134; i <= 0x14C; ++i) check = static_cast<uint8_t>(check - rom[i] - 1);
  rom[0x14D] = check;
  const uint16_t sum = GbGlobalSum(rom);
  rom[0x14E] = static_cast<uint8_t>(sum >> 8);
  rom[0x14F] = static_cast<uint8_t>(sum);
}

}  // namespace ostrel::sim
