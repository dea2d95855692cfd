#pragma once
// The Game Boy header analysis: the held copy of the cartridge header, the
// catalogues of cartridge types and sizes, the statistics lines and the global
// checksum verdict.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ops/OperationHost.h"

namespace ostrel {

// Cartridge addresses 0x0100-0x014F; byte 80 stays 0 and ends the game name at
// the latest. Byte 0 at 0 marks the copy as not read yet. Process-wide: it
// outlives the dialog, which clears byte 0 each time it opens.
inline constexpr size_t kGbHeaderSize = 81;
inline constexpr size_t kGbHeaderBytesRead = 80;
inline constexpr int kGbHeaderAddress = 0x0100;
extern std::array<uint8_t, kGbHeaderSize> GbHeader;

inline constexpr size_t kGbNameOffset = 0x34;
inline constexpr size_t kGbTypeOffset = 0x47;
inline constexpr size_t kGbRomSizeOffset = 0x48;
inline constexpr size_t kGbRamSizeOffset = 0x49;
inline constexpr size_t kGbChecksumHighOffset = 0x4E;
inline constexpr size_t kGbChecksumLowOffset = 0x4F;

enum class GbSaveRamKind { NoSaveRam, Mbc1Ram, Mbc2Ram };

// Catalogue lookups; a code past the end of a catalogue gives "UNKNOWN",
// NoSaveRam and no size.
const char* GbCartridgeTypeName(int code);
GbSaveRamKind GbSaveRamKindOf(int code);
std::optional<int> GbRomSizeKb(int code);
std::optional<int> GbRamSizeKb(int code);

// The fields of the held header.
std::string GbGameName();
int GbCartridgeTypeCode();
int GbRomSizeCode();
int GbRamSizeCode();
GbSaveRamKind GbHeaderSaveRamKind();

// Sets up the card, reads the header unless a copy is held, and writes the
// statistics lines to the Statistics pane.
void GbAnalyze(OperationHost& dialog);

inline constexpr size_t kGbHeaderChecksumOffset = 0x4D;
// The header checksum (0x014D) over 0x0134-0x014C of the held header is right.
bool GbHeaderChecksumOk();
// Reads the 80 header bytes twice into the held copy; bytes that differ are
// re-read until three reads agree. False, with a Status line, when one never
// settles (the copy is then marked as not read).
bool GbReadHeaderTwice(OperationHost& dialog);
// The header check at the start of every operation. An operation that writes the
// cartridge's RAM (`writesRam`) reads the header afresh and refuses to run when
// the header checksum fails; the others read it when none is held and only warn.
// False when the operation must not go on (its line is written).
bool GbHeaderGate(OperationHost& dialog, bool writesRam);

// Compares the sum of every dumped byte with the header's global checksum and
// writes the verdict to the Status pane.
void GbVerifyChecksum(uint32_t sum, OperationHost& dialog);

}  // namespace ostrel
