#include "sim/GbDemo.h"

#include <cstring>
#include <string>

#include "sim/GbCartridge.h"

namespace ostrel::sim {

namespace {
constexpr char kTitle[] = "OSTREL DEMO";
}

const uint8_t kGbDemoLogo[48] = {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

std::vector<uint8_t> GbDemoRom(const GbDemoRecipe& recipe) {
  const size_t size = size_t{0x8000} << (recipe.romCode > 8 ? 8 : recipe.romCode);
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
  std::memcpy(&rom[0x104], kGbDemoLogo, sizeof kGbDemoLogo);
  std::memcpy(&rom[0x134], kTitle, sizeof kTitle - 1);
  rom[0x147] = recipe.type;
  rom[0x148] = recipe.romCode;
  rom[0x149] = recipe.ramCode;
  GbFinishHeader(rom);
  return rom;
}

std::vector<uint8_t> GbDemoMulticartRom() {
  std::vector<uint8_t> rom = GbDemoRom({0x01, 0x05, 0x00});
  // Four games of 256 kB, each opening with a header and the boot logo.
  for (size_t game = 0; game < 4; ++game) {
    uint8_t* header = &rom[game * 0x40000 + 0x100];
    std::memset(header, 0, 0x50);
    header[0x01] = 0xC3;
    header[0x02] = 0x50;
    header[0x03] = 0x01;
    std::memcpy(header + 0x04, kGbDemoLogo, sizeof kGbDemoLogo);
    const std::string title = game == 0 ? "OSTREL MENU" : "OSTREL GAME " + std::to_string(game);
    std::memcpy(header + 0x34, title.data(), title.size());
    header[0x47] = 0x01;
    header[0x48] = 0x03;
    header[0x4D] = GbHeaderChecksumAt(rom, game * 0x40000);
  }
  rom[0x148] = 0x05;  // the menu's header describes the whole cartridge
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
  rom[0x14D] = GbHeaderChecksumAt(rom);
  const uint16_t sum = GbGlobalSum(rom);
  rom[0x14E] = static_cast<uint8_t>(sum >> 8);
  rom[0x14F] = static_cast<uint8_t>(sum);
}

}  // namespace ostrel::sim
