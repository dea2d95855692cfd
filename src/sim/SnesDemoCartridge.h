#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/SnesCartridge.h"

namespace ostrel::sim {

// Demo cartridges for the bench: every byte of the ROM depends on its offset (so
// no two banks are alike and a wrong bank or line shows in a dump), with a valid
// internal header and checksum, and static RAM holding a recognisable "save".
struct SnesDemoOptions {
  bool hiRom = false;
  // A power of two from 32 (LoROM) or 64 (HiROM) kB, or a two-chip size (a power of
  // two plus a smaller one, such as 1536 or 3072); up to 4096 kB, the most a
  // LoROM or HiROM board decodes. ExHiROM boards take more than 4096 up to 8192.
  size_t romKb = 512;
  size_t ramKb = 8;    // 0 or a power of two up to 256
  bool exHiRom = false;  // an ExHiROM board (hiRom is then ignored)
};

// Empty when no cartridge could be built that way.
std::vector<uint8_t> MakeSnesDemoRom(const SnesDemoOptions& options);
std::unique_ptr<SnesCartridge> MakeSnesDemoCartridge(const SnesDemoOptions& options);
bool ValidSnesDemoOptions(const SnesDemoOptions& options);

}  // namespace ostrel::sim
