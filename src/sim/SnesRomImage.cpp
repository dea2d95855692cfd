#include "sim/SnesRomImage.h"

#include "ops/InputFile.h"

namespace ostrel::sim {
namespace {

constexpr size_t kLoHeader = 0x7FC0;
constexpr size_t kHiHeader = 0xFFC0;
constexpr size_t kCopierHeader = 512;

int HeaderScore(const std::vector<uint8_t>& rom, size_t at, bool hiRom) {
  if (rom.size() < at + 64) return -1;
  int score = 0;
  const unsigned complement = rom[at + 28] | (rom[at + 29] << 8);
  const unsigned checksum = rom[at + 30] | (rom[at + 31] << 8);
  if ((complement ^ checksum) == 0xFFFF) score += 4;
  const uint8_t map = rom[at + 21];
  if ((map & 0x0F) == (hiRom ? 1 : 0)) score += 2;
  if ((map & 0xE0) == 0x20) score += 1;
  bool printable = true;
  for (size_t i = 0; i < 21; ++i) {
    if (rom[at + i] < 0x20 || rom[at + i] > 0x7E) printable = false;
  }
  if (printable) score += 1;
  return score;
}

}  // namespace

std::vector<uint8_t> StripSnesCopierHeader(std::vector<uint8_t> image) {
  if (image.size() % 1024 == kCopierHeader) image.erase(image.begin(), image.begin() + kCopierHeader);
  return image;
}

bool SnesRomLooksHiRom(const std::vector<uint8_t>& rom) {
  return HeaderScore(rom, kHiHeader, true) > HeaderScore(rom, kLoHeader, false);
}

size_t SnesHeaderRamSize(const std::vector<uint8_t>& rom, size_t headerOffset) {
  if (rom.size() < headerOffset + 64) return 0;
  const unsigned code = rom[headerOffset + 24];
  if (code == 0 || code > 8) return 0;
  return size_t{1024} << code;
}

uint16_t SnesRomSum(const std::vector<uint8_t>& rom) {
  unsigned sum = 0;
  for (uint8_t b : rom) sum += b;
  return static_cast<uint16_t>(sum);
}

void SnesFixChecksum(std::vector<uint8_t>& rom, size_t headerOffset) {
  // Complement and checksum always add up to 0xFF + 0xFF whatever they hold, so
  // seeding them with a matching pair and summing gives the final sum.
  rom[headerOffset + 28] = 0xFF;
  rom[headerOffset + 29] = 0xFF;
  rom[headerOffset + 30] = 0x00;
  rom[headerOffset + 31] = 0x00;
  const uint16_t sum = SnesRomSum(rom);
  const uint16_t complement = static_cast<uint16_t>(~sum);
  rom[headerOffset + 28] = static_cast<uint8_t>(complement & 0xFF);
  rom[headerOffset + 29] = static_cast<uint8_t>(complement >> 8);
  rom[headerOffset + 30] = static_cast<uint8_t>(sum & 0xFF);
  rom[headerOffset + 31] = static_cast<uint8_t>(sum >> 8);
}

std::unique_ptr<SnesCartridge> SnesCartridgeFromImage(std::vector<uint8_t> image, std::optional<bool> hiRom,
                                                      std::string& error) {
  if (image.size() > kSnesMaxImageBytes) {
    error = "SNES image too large (" + std::to_string(image.size()) + " bytes): no board holds more than 8 MB";
    return nullptr;
  }
  std::vector<uint8_t> rom = StripSnesCopierHeader(std::move(image));
  if (rom.size() < kLoHeader + 64) {
    error = "SNES image too small (" + std::to_string(rom.size()) + " bytes): no internal header";
    return nullptr;
  }
  const bool hi = hiRom ? *hiRom : SnesRomLooksHiRom(rom);
  if (hi && rom.size() < kHiHeader + 64) {
    error = "SNES image too small for a HiROM board";
    return nullptr;
  }
  const size_t ram = SnesHeaderRamSize(rom, hi ? kHiHeader : kLoHeader);
  return MakeSnesCartridge(hi, std::move(rom), ram);
}

std::unique_ptr<SnesCartridge> LoadSnesImage(const std::string& path, std::optional<bool> hiRom,
                                             std::string& error) {
  std::vector<uint8_t> image;
  std::string why;
  if (!ReadInputFile(path, kSnesMaxImageBytes, image, why)) {
    error = "the SNES image " + path + " " + why;
    return nullptr;
  }
  return SnesCartridgeFromImage(std::move(image), hiRom, error);
}

}  // namespace ostrel::sim
