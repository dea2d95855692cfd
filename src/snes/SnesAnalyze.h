#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "worker/OperationHost.h"

namespace ostrel {

class RunVerdict;

// The cartridge's internal header, process-wide: bytes 0-63 are 0x00FFC0-0x00FFFF,
// byte 64 stays 0. Whether it is the header of the cartridge in the slot is kept
// apart (SnesHeaderHeld): every operation reads it once at its start.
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

inline constexpr uint32_t kSnesExHiRomSramBase = 0xA06000;

// The expansion header, 0x00FFB0-0x00FFBF, read with the header (its fields count
// only when the licensee byte at 0x00FFDA is 0x33).
inline constexpr int kSnesExpansionSize = 16;
inline constexpr uint32_t kSnesExpansionAddress = 0x00FFB0;
extern std::array<uint8_t, kSnesExpansionSize> SnesExpansionHeader;
inline constexpr int kSnesLicenseeOffset = 26;
inline constexpr int kSnesResetVectorOffset = 60;

// How the cartridge decodes the bus. The header is always at 0x00FFC0, so the map
// is decided by a score over what the bus shows (see SnesMapFound).
enum class SnesMap { LoRom, HiRom, ExHiRom };
const char* SnesMapName(SnesMap map);

// One mirror probe: two 16-byte blocks of the bus that a map either shows as the
// same bytes, as different ones, or makes no claim about.
inline constexpr int kSnesMapProbes = 6;
inline constexpr int kSnesProbeBytes = 16;
struct SnesMapScore {
  bool probed = false;            // false: no bus probe (the map-mode byte alone counts)
  bool same[kSnesMapProbes] = {};  // what each probe found
  int score[3] = {};              // LoROM, HiROM, ExHiROM
  int common = 0;                 // header plausibility, the same for every map
  SnesMap chosen = SnesMap::LoRom;
};
extern SnesMapScore SnesMapFound;
// Every bus read of a header read: the header and expansion header, then the
// probes, each twice.
inline constexpr size_t kSnesHeaderReads =
    2 * (64 + kSnesExpansionSize + kSnesProbeBytes * (kSnesMapProbes + 2));
// The reads of an operation's presence check (each sample read, read again in place
// and read deselected) and of the header read again at its end.
inline constexpr int kSnesPresenceSamples = 64;
inline constexpr size_t kSnesPresenceReads = 3 * kSnesPresenceSamples;
inline constexpr size_t kSnesEndCheckReads = 2 * 64;

// Forgotten when the dialog opens and when an operation starts, so the operation
// reads the header and each cartridge gets its own static RAM address.
void SnesForgetCartridge();
// Whether the held header was read from the cartridge and not forgotten since.
bool SnesHeaderHeld();
// The title of the held header (21 bytes at 0x00FFC0) as a name for the cartridge's files
// ("OSTREL DEMO LOROM" gives "OSTREL_DEMO_LOROM", as the backups name it; bytes that are not
// ASCII letters, digits, '-', '_' or '.' part words). "" when no header is held, its checksum
// and complement do not add up, or it has no title.
std::string SnesTitleFileName();
// Takes the bytes now in SnesHeader as the cartridge's header (set by hand).
void SnesHoldHeader();

// The map the operations use: the score's choice once the bus was probed, else
// the map-mode byte's (low nibble 1 HiROM, 5 ExHiROM, otherwise LoROM).
SnesMap SnesCurrentMap();
// The map the map-mode byte names, if any (0, 2, 3 LoROM; 1, 0x0A HiROM; 5 ExHiROM).
bool SnesMapOfByte(uint8_t mapMode, SnesMap& map);
// The score and the map-mode byte disagree: the static RAM is not written.
bool SnesMapDisputed();
// Scores the maps from the probes' findings, the header's size code and its
// map-mode byte (exposed for the table of cases).
SnesMapScore SnesScoreMaps(const bool (&same)[kSnesMapProbes], int romSizeCode, uint8_t mapMode, int common);

// True for HiROM and ExHiROM boards: static RAM at 0x6000-0x7FFF where /ROMSEL is
// high, written with POE high.
bool SnesIsHiRom();
int SnesRomSizeCode();
int SnesSramSizeCode();
// The static RAM the operations use: the header's code, or for a Super FX board
// without one the work RAM size of the expansion header.
int SnesStaticRamSizeCode();
// The expansion header's RAM size code (0x00FFBD), 0 when the header has none.
int SnesExpansionRamSizeCode();
uint8_t SnesChipsetSubtype();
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
// The chipset byte (0x00FFD6) as the public table reads it: what the board holds
// besides the ROM, with the coprocessor family of the high nibble (the custom
// family's chip from the subtype at 0x00FFBF).
std::string SnesChipsetText(uint8_t chipset, uint8_t subtype);
// The chip, when it is one that maps the ROM only while it runs (SA-1, S-DD1,
// SPC7110); nullptr otherwise.
const char* SnesChipNeedingClock(uint8_t chipset, uint8_t subtype);
// False, with a Status line, when the held header names such a chip.
bool SnesChipAllowsAccess(OperationHost& dialog);
// The name as the pane shows it (first zero byte or 21 bytes).
std::string SnesCartridgeName();

// Sets up the ports, reads the header unless it is held and writes the eight
// statistics lines to the Statistics pane.
void SnesAnalyze(OperationHost& dialog);

inline constexpr int kSnesComplementOffset = 28;
// Checksum and complement of the held header add up to 0xFFFF.
bool SnesHeaderChecksumPairOk();
// Reads the 64 header bytes twice into the held copy; bytes that differ are
// re-read until three reads agree (each heard of by `verdict` when given). False,
// with a Status line, when one never settles (nothing is held then).
bool SnesReadHeaderTwice(OperationHost& dialog, RunVerdict* verdict = nullptr);
// The start of every operation: the card set up, a cartridge that answers (a slow
// contact makes every read of the job a double one), the header read once for the
// whole operation and checked. An operation that writes the cartridge's RAM
// (`writesRam`) refuses to run when the checksum pair fails; the others go on with
// a finding. False when the operation must not go on (its line is written).
// `sample` gets the ROM bytes the presence check read (for the data lines' check of
// an operation that reads no image of the ROM).
bool SnesBeginOperation(OperationHost& dialog, RunVerdict& verdict, bool writesRam,
                        std::vector<uint8_t>* sample = nullptr);
// The end of every operation: the header read again must still be the one the
// operation used; otherwise the cartridge moved or went, a finding.
void SnesCheckHeaderAtEnd(OperationHost& dialog, RunVerdict& verdict);

}  // namespace ostrel
