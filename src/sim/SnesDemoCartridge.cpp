#include "sim/SnesDemoCartridge.h"

#include <cstring>

#include "sim/SnesRomImage.h"

namespace ostrel::sim {
namespace {

bool PowerOfTwo(size_t v) {
  return v && !(v & (v - 1));
}

int Log2(size_t v) {
  int n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

uint8_t DemoByte(uint32_t offset) {
  uint32_t x = offset * 0x9E3779B1u;
  x ^= x >> 15;
  x *= 0x85EBCA77u;
  x ^= x >> 13;
  return static_cast<uint8_t>(x >> 24);
}

// A power of two, or a power of two and a smaller one (two ROM chips).
bool ChipSize(size_t kb) {
  if (PowerOfTwo(kb)) return true;
  size_t first = 1;
  while (first * 2 <= kb) first *= 2;
  return PowerOfTwo(kb - first);
}

size_t CeilLog2(size_t v) {
  size_t n = 0;
  while ((size_t{1} << n) < v) ++n;
  return n;
}

}  // namespace

bool ValidSnesDemoOptions(const SnesDemoOptions& options) {
  const size_t minRom = options.exHiRom ? 4096 + 512 : options.hiRom ? 64 : 32;
  const size_t maxRom = options.exHiRom ? 8192 : 4096;
  if (!ChipSize(options.romKb) || options.romKb < minRom || options.romKb > maxRom) return false;
  if (options.ramKb != 0 && (!PowerOfTwo(options.ramKb) || options.ramKb > 256)) return false;
  return true;
}

std::vector<uint8_t> MakeSnesDemoRom(const SnesDemoOptions& options) {
  if (!ValidSnesDemoOptions(options)) return {};
  std::vector<uint8_t> rom(options.romKb * 1024);
  for (size_t i = 0; i < rom.size(); ++i) rom[i] = DemoByte(static_cast<uint32_t>(i));
  // Each 32 kB stretch opens with its own number, so even a dump that mixes up
  // banks of equal hash gets caught.
  for (size_t bank = 0; bank * 0x8000 < rom.size(); ++bank) {
    rom[bank * 0x8000] = static_cast<uint8_t>(bank);
    rom[bank * 0x8000 + 1] = static_cast<uint8_t>(bank >> 8);
  }
  const size_t h = options.exHiRom ? 0x40FFC0 : options.hiRom ? 0xFFC0 : 0x7FC0;
  const char* name = options.exHiRom ? "OSTREL DEMO EXHIROM"
                     : options.hiRom ? "OSTREL DEMO HIROM"
                                     : "OSTREL DEMO LOROM";
  std::memset(&rom[h], ' ', 21);
  std::memcpy(&rom[h], name, std::strlen(name));
  // ExHiROM FastROM / HiROM FastROM / LoROM SlowROM
  rom[h + 21] = options.exHiRom ? 0x35 : options.hiRom ? 0x31 : 0x20;
  rom[h + 22] = options.ramKb ? 0x02 : 0x00;  // ROM and Save RAM / ROM only
  // The size code rounds a two-chip ROM up to the next power of two.
  rom[h + 23] = static_cast<uint8_t>(CeilLog2(options.romKb));
  rom[h + 24] = static_cast<uint8_t>(options.ramKb ? Log2(options.ramKb) : 0);
  // The expansion header that licensee 0x33 announces: maker, game code, no
  // expansion RAM, no special version, no chip subtype.
  std::memcpy(&rom[h - 16], "01ODEM", 6);
  std::memset(&rom[h - 10], 0x00, 10);
  rom[h + 25] = 0x01;  // region
  rom[h + 26] = 0x33;  // licensee: extended header
  rom[h + 27] = 0x00;  // version
  rom[h + 60] = 0x00;  // reset vector 0x8000
  rom[h + 61] = 0x80;
  SnesFixChecksum(rom, h);
  return rom;
}

std::unique_ptr<SnesCartridge> MakeSnesDemoCartridge(const SnesDemoOptions& options) {
  std::vector<uint8_t> rom = MakeSnesDemoRom(options);
  if (rom.empty()) return nullptr;
  const SnesBoardMap map = options.exHiRom ? SnesBoardMap::ExHiRom
                           : options.hiRom ? SnesBoardMap::HiRom
                                           : SnesBoardMap::LoRom;
  auto cart = MakeSnesCartridge(map, std::move(rom), options.ramKb * 1024);
  auto& ram = cart->Ram().Bytes();
  for (size_t i = 0; i < ram.size(); ++i)
    ram[i] = static_cast<uint8_t>(DemoByte(static_cast<uint32_t>(i) ^ 0x5A5A5Au) ^ (i >> 10));
  return cart;
}

}  // namespace ostrel::sim
