#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/SnesCartridge.h"

namespace ostrel::sim {

// SNES ROM image files as copiers and dumpers write them (.smc, .sfc): the ROM in
// cartridge order, optionally behind a 512-byte copier header (told apart by the
// file size: 512 bytes over a whole number of kilobytes). The board type is read
// from the internal header at 0x7FC0 (LoROM) or 0xFFC0 (HiROM), whichever is valid.

// The largest image a board holds (8 MB, the ExHiROM limit) behind a copier header.
inline constexpr size_t kSnesMaxImageBytes = 8 * size_t{1024 * 1024} + 512;

// Strips a copier header, if there is one.
std::vector<uint8_t> StripSnesCopierHeader(std::vector<uint8_t> image);
// The most a LoROM or HiROM board decodes.
inline constexpr size_t kSnesMaxBoardBytes = 4 * size_t{1024 * 1024};

// True when the internal header at 0xFFC0 looks better than the one at 0x7FC0.
bool SnesRomLooksHiRom(const std::vector<uint8_t>& rom);
// The board whose header place (0x7FC0, 0xFFC0, 0x40FFC0) holds the best header.
SnesBoardMap SnesRomLooksLike(const std::vector<uint8_t>& rom);
size_t SnesHeaderOffset(SnesBoardMap map);
// Fits the coprocessor the header's chipset byte names (its register windows on
// the cartridge bus), if it is one whose ROM stays on the plain map.
void FitSnesCoprocessor(SnesCartridge& cart);
// Static RAM size the header asks for, in bytes (0 for none or for a code no
// board has).
size_t SnesHeaderRamSize(const std::vector<uint8_t>& rom, size_t headerOffset);
// Sets the complement and checksum fields of the header at `headerOffset` so that
// they match the sum of every byte of the ROM (a two-chip ROM's smaller chip
// counted as often as the board repeats it).
void SnesFixChecksum(std::vector<uint8_t>& rom, size_t headerOffset);
uint16_t SnesRomSum(const std::vector<uint8_t>& rom);

// A cartridge from image bytes (copier header allowed). `hiRom` forces the board.
std::unique_ptr<SnesCartridge> SnesCartridgeFromImage(std::vector<uint8_t> image, std::optional<bool> hiRom,
                                                      std::string& error);
std::unique_ptr<SnesCartridge> LoadSnesImage(const std::string& path, std::optional<bool> hiRom,
                                             std::string& error);
std::unique_ptr<SnesCartridge> SnesBoardFromImage(std::vector<uint8_t> image, std::optional<SnesBoardMap> map,
                                                      std::string& error);
std::unique_ptr<SnesCartridge> LoadSnesBoard(const std::string& path, std::optional<SnesBoardMap> map,
                                             std::string& error);

}  // namespace ostrel::sim
