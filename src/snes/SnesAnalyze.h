#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "ops/OperationHost.h"

namespace ostrel {

// The cartridge's internal header, process-wide: bytes 0-63 are 0x00FFC0-0x00FFFF,
// byte 64 stays 0. Byte 0 is also the "not read yet" mark.
inline constexpr int kSnesHeaderSize = 65;
extern std::array<uint8_t, kSnesHeaderSize> SnesHeader;
// Address of the first static RAM byte; 0 until an analysis finds static RAM.
extern uint32_t SramBase;

// Header fields.
inline constexpr int kSnesNameOffset = 0;
inline constexpr int kSnesNameLength = 21;
inline constexpr int kSnesMapModeOffset = 21;
inline constexpr int kSnesRomTypeOffset = 22;
inline constexpr int kSnesRomSizeOffset = 23;
inline constexpr int kSnesSramSizeOffset = 24;
inline constexpr int kSnesChecksumOffset = 30;
inline constexpr uint32_t kSnesHeaderAddress = 0x00FFC0;
inline constexpr uint32_t kSnesLoRomSramBase = 0x700000;
inline constexpr uint32_t kSnesHiRomSramBase = 0x206000;

// Both forgotten when the dialog opens, so the next operation reads the header
// and each cartridge gets its own static RAM address.
void SnesForgetCartridge();

bool SnesIsHiRom();
int SnesRomSizeCode();
int SnesSramSizeCode();
uint16_t SnesHeaderChecksum();
// 2 to the power `code`, as a 32-bit shift by code modulo 32. Callers keep the
// code within a cartridge's sizes first.
uint32_t SnesPowerKb(int code);
// True when 2 to the power `code` kB fits the size lines' number. A code of 31 or
// more (an empty slot reads 255) has no such size: the line says "Unknown" instead
// of a wrapped-around shift.
bool SnesSizeCodeHasKb(int code);

const char* SnesMapModeText(uint8_t mapMode);
const char* SnesRomSpeedText(uint8_t mapMode);
const char* SnesRomTypeText(uint8_t code);
// The name as the pane shows it (first zero byte or 21 bytes).
std::string SnesCartridgeName();

// Sets up the ports, reads the header unless it is held and writes the eight
// statistics lines to the Statistics pane.
void SnesAnalyze(OperationHost& dialog);

inline constexpr int kSnesComplementOffset = 28;
// Checksum and complement of the held header add up to 0xFFFF.
bool SnesHeaderChecksumPairOk();
// Reads the 64 header bytes twice into the held copy; bytes that differ are
// re-read until three reads agree. False, with a Status line, when one never
// settles (the copy is then marked as not read).
bool SnesReadHeaderTwice(OperationHost& dialog);
// The header check at the start of every operation. An operation that writes the
// cartridge's RAM (`writesRam`) reads the header afresh and refuses to run when
// the checksum pair fails; the others read it when none is held and only warn.
// False when the operation must not go on (its line is written).
bool SnesHeaderGate(OperationHost& dialog, bool writesRam);

}  // namespace ostrel
