#include "sim/SnesRomImage.h"

#include "files/InputFile.h"

namespace ostrel::sim {
namespace {

constexpr size_t kLoHeader = 0x7FC0;
constexpr size_t kHiHeader = 0xFFC0;
constexpr size_t kExHiHeader = 0x40FFC0;
constexpr size_t kCopierHeader = 512;

int HeaderScore(const std::vector<uint8_t>& rom, size_t at, unsigned mapNibble) {
  if (rom.size() < at + 64) return -1;
  int score = 0;
  const unsigned complement = rom[at + 28] | (rom[at + 29] << 8);
  const unsigned checksum = rom[at + 30] | (rom[at + 31] << 8);
  if ((complement ^ checksum) == 0xFFFF) score += 4;
  const uint8_t map = rom[at + 21];
  if ((map & 0x0F) == mapNibble) score += 2;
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
  return HeaderScore(rom, kHiHeader, 1) > HeaderScore(rom, kLoHeader, 0);
}

SnesBoardMap SnesRomLooksLike(const std::vector<uint8_t>& rom) {
  const int lo = HeaderScore(rom, kLoHeader, 0);
  const int hi = HeaderScore(rom, kHiHeader, 1);
  const int exHi = HeaderScore(rom, kExHiHeader, 5);
  if (exHi > hi && exHi > lo) return SnesBoardMap::ExHiRom;
  return hi > lo ? SnesBoardMap::HiRom : SnesBoardMap::LoRom;
}

size_t SnesHeaderOffset(SnesBoardMap map) {
  switch (map) {
    case SnesBoardMap::HiRom: return kHiHeader;
    case SnesBoardMap::ExHiRom: return kExHiHeader;
    case SnesBoardMap::LoRom: break;
  }
  return kLoHeader;
}

size_t SnesHeaderRamSize(const std::vector<uint8_t>& rom, size_t headerOffset) {
  if (rom.size() < headerOffset + 64) return 0;
  unsigned code = rom[headerOffset + 24];
  // Super FX boards give the size of the chip's work RAM in the expansion header
  // (0x00FFBD, there when the licensee byte is 0x33).
  if (code == 0 && (rom[headerOffset + 22] >> 4) == 0x1 && rom[headerOffset + 26] == 0x33 && headerOffset >= 16)
    code = rom[headerOffset - 3];
  if (code == 0 || code > 8) return 0;
  return size_t{1024} << code;
}

uint16_t SnesRomSum(const std::vector<uint8_t>& rom) {
  unsigned sum = 0;
  for (uint8_t b : rom) sum += b;
  // Two chips: the header's sum covers the smaller chip as often as the board
  // repeats it up to the next power of two.
  size_t window = 1;
  while (window < rom.size()) window *= 2;
  for (size_t linear = rom.size(); linear < window; ++linear)
    sum += rom[SnesCartridge::MirroredOffset(linear, rom.size())];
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
  std::optional<SnesBoardMap> map;
  if (hiRom) map = *hiRom ? SnesBoardMap::HiRom : SnesBoardMap::LoRom;
  return SnesBoardFromImage(std::move(image), map, error);
}

std::unique_ptr<SnesCartridge> SnesBoardFromImage(std::vector<uint8_t> image, std::optional<SnesBoardMap> map,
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
  const SnesBoardMap board = map ? *map : SnesRomLooksLike(rom);
  const size_t header = SnesHeaderOffset(board);
  if (rom.size() < header + 64) {
    error = board == SnesBoardMap::ExHiRom ? "SNES image too small for an ExHiROM board"
                                           : "SNES image too small for a HiROM board";
    return nullptr;
  }
  if (board != SnesBoardMap::ExHiRom && rom.size() > kSnesMaxBoardBytes) {
    error = "SNES image of " + std::to_string(rom.size()) +
            " bytes: a LoROM or HiROM board decodes no more than 4 MB (map=exhirom for larger boards)";
    return nullptr;
  }
  const size_t ram = SnesHeaderRamSize(rom, header);
  auto cart = MakeSnesCartridge(board, std::move(rom), ram);
  FitSnesCoprocessor(*cart);
  return cart;
}

std::unique_ptr<SnesCartridge> LoadSnesImage(const std::string& path, std::optional<bool> hiRom,
                                             std::string& error) {
  std::optional<SnesBoardMap> map;
  if (hiRom) map = *hiRom ? SnesBoardMap::HiRom : SnesBoardMap::LoRom;
  return LoadSnesBoard(path, map, error);
}

std::unique_ptr<SnesCartridge> LoadSnesBoard(const std::string& path, std::optional<SnesBoardMap> map,
                                             std::string& error) {
  std::vector<uint8_t> image;
  std::string why;
  if (!ReadInputFile(path, kSnesMaxImageBytes, image, why)) {
    error = "the SNES image " + path + " " + why;
    return nullptr;
  }
  return SnesBoardFromImage(std::move(image), map, error);
}

void FitSnesCoprocessor(SnesCartridge& cart) {
  const size_t h = cart.HeaderOffset();
  const auto& rom = cart.Rom();
  if (rom.size() < h + 64 || h < 16) return;
  const uint8_t chipset = rom[h + 22];
  const uint8_t subtype = rom[h - 1];
  // Low nibble 3-6 a chip with or without RAM and battery, 9 with the RTC-4513 as
  // well, 0xA overclocked; the others no coprocessor.
  const unsigned parts = chipset & 0x0F;
  if ((parts < 3 || parts > 6) && parts != 0x9 && parts != 0xA) return;
  const bool hiRom = cart.IsHiRom();
  switch (chipset >> 4) {
    case 0x0:  // DSP-n: data and status registers
      cart.SetCoprocessorName("DSP");
      if (hiRom) {
        cart.AddCoprocessorWindow(0x00, 0x1F, 0x6000, 0x7FFF, true, 0x80);
        cart.AddCoprocessorWindow(0x80, 0x9F, 0x6000, 0x7FFF, true, 0x80);
      } else if (rom.size() <= 0x100000) {
        cart.AddCoprocessorWindow(0x30, 0x3F, 0x8000, 0xFFFF, false, 0x80);
        cart.AddCoprocessorWindow(0xB0, 0xBF, 0x8000, 0xFFFF, false, 0x80);
      } else {
        cart.AddCoprocessorWindow(0x60, 0x6F, 0x0000, 0x7FFF, false, 0x80);
        cart.AddCoprocessorWindow(0xE0, 0xEF, 0x0000, 0x7FFF, false, 0x80);
      }
      break;
    case 0x1:  // Super FX: GSU registers and cache
      cart.SetCoprocessorName("Super FX");
      cart.AddCoprocessorWindow(0x00, 0x3F, 0x3000, 0x34FF, true, 0x00);
      cart.AddCoprocessorWindow(0x80, 0xBF, 0x3000, 0x34FF, true, 0x00);
      break;
    case 0x2:  // OBC1: its RAM and registers
      cart.SetCoprocessorName("OBC1");
      cart.AddCoprocessorWindow(0x00, 0x3F, 0x6000, 0x7FFF, true, 0x00);
      cart.AddCoprocessorWindow(0x80, 0xBF, 0x6000, 0x7FFF, true, 0x00);
      break;
    case 0x5:  // S-RTC: the clock's two ports
      cart.SetCoprocessorName("S-RTC");
      cart.AddCoprocessorWindow(0x00, 0x3F, 0x2800, 0x2801, true, 0x0F);
      cart.AddCoprocessorWindow(0x80, 0xBF, 0x2800, 0x2801, true, 0x0F);
      break;
    case 0xF:
      if (subtype == 0x10) {  // Cx4: registers and its RAM
        cart.SetCoprocessorName("Cx4");
        cart.AddCoprocessorWindow(0x00, 0x3F, 0x6000, 0x7FFF, true, 0x00);
        cart.AddCoprocessorWindow(0x80, 0xBF, 0x6000, 0x7FFF, true, 0x00);
      } else if (subtype == 0x01) {  // ST010/ST011
        cart.SetCoprocessorName("ST010/ST011");
        cart.AddCoprocessorWindow(0x60, 0x67, 0x0000, 0x0FFF, false, 0x80);
        cart.AddCoprocessorWindow(0xE0, 0xE7, 0x0000, 0x0FFF, false, 0x80);
      } else if (subtype == 0x02) {  // ST018
        cart.SetCoprocessorName("ST018");
        cart.AddCoprocessorWindow(0x00, 0x3F, 0x3800, 0x3804, true, 0x00);
        cart.AddCoprocessorWindow(0x80, 0xBF, 0x3800, 0x3804, true, 0x00);
      }
      break;
    default: break;
  }
}

}  // namespace ostrel::sim
