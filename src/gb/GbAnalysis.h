#pragma once
// The Game Boy header analysis: the held copy of the cartridge header, its header
// checksum and title, the size and licensee catalogues, the statistics lines and
// the global checksum verdict. (The cartridge types are the board records':
// gb/GbBoards.h.)
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gb/GbBoards.h"
#include "worker/OperationHost.h"

namespace ostrel {

class RunVerdict;

// Cartridge addresses 0x0100-0x014F; byte 80 stays 0 and ends the game name at
// the latest. Process-wide: it outlives the dialog. Whether it holds the header of
// the cartridge in the slot is kept apart (GbHeaderHeld): every operation reads it
// once at its start and uses that read throughout.
inline constexpr size_t kGbHeaderSize = 81;
inline constexpr size_t kGbHeaderBytesRead = 80;
// The reads of an operation's presence check (each sample read, read again in place
// and read deselected), of its header read, and of the header read again at its end.
inline constexpr int kGbPresenceSamples = 64;
inline constexpr size_t kGbPresenceReads = 3 * kGbPresenceSamples;
inline constexpr size_t kGbHeaderReads = 2 * kGbHeaderBytesRead;
inline constexpr int kGbHeaderAddress = 0x0100;
extern std::array<uint8_t, kGbHeaderSize> GbHeader;

inline constexpr size_t kGbNameOffset = 0x34;
inline constexpr size_t kGbTypeOffset = 0x47;
inline constexpr size_t kGbRomSizeOffset = 0x48;
inline constexpr size_t kGbRamSizeOffset = 0x49;
inline constexpr size_t kGbChecksumHighOffset = 0x4E;
inline constexpr size_t kGbChecksumLowOffset = 0x4F;

inline constexpr size_t kGbCgbFlagOffset = 0x43;
inline constexpr size_t kGbNewLicenseeOffset = 0x44;
inline constexpr size_t kGbSgbFlagOffset = 0x46;
inline constexpr size_t kGbOldLicenseeOffset = 0x4B;
inline constexpr size_t kGbLogoOffset = 0x04;
inline constexpr size_t kGbLogoSize = 48;
// The boot logo every licensed cartridge carries at 0x0104-0x0133.
extern const uint8_t kGbBootLogo[kGbLogoSize];

// The size catalogues; a code past their end gives no size.
std::optional<int> GbRomSizeKb(int code);
std::optional<int> GbRamSizeKb(int code);
// The licensee's name by the old code (0x014B) or, for old code 0x33, by the two
// characters of the new code (0x0144-0x0145); nullptr when not listed.
const char* GbOldLicenseeName(int code);
const char* GbNewLicenseeName(char high, char low);

// The fields of the held header.
std::string GbGameName();
int GbCartridgeTypeCode();
int GbRomSizeCode();
int GbRamSizeCode();
// The board of the held header's cartridge type; nullptr for a type no record lists.
const GbBoardRecord* GbHeaderBoard();

// The title of the held header as a name for the cartridge's files ("OSTREL DEMO" gives
// "OSTREL_DEMO", as the backups name it): its 16 bytes at 0x0134, 15 where 0x0143 holds the
// Color flag, up to the first byte that is not printable. "" when no header is held, the
// header fails its checksum or has no title.
std::string GbTitleFileName();

// Whether the held copy was read from the cartridge (and not forgotten since).
bool GbHeaderHeld();
// The copy no longer stands for the cartridge in the slot (the dialog opens, an
// operation starts).
void GbForgetHeader();
// Takes the bytes now in GbHeader as the cartridge's header (set by hand).
void GbHoldHeader();

// Writes the statistics lines of the held header to the Statistics pane, the card
// set up and the header read first when none is held.
void GbAnalyze(OperationHost& dialog);

inline constexpr size_t kGbHeaderChecksumOffset = 0x4D;
// The header checksum (0x014D) a header's bytes 0x0134-0x014C give: the one sum of
// every Game Boy header the program checks.
uint8_t GbHeaderChecksum(const std::array<uint8_t, kGbHeaderSize>& header);
// The header checksum of the held header is right.
bool GbHeaderChecksumOk();
// A header's title: from 0x0134 up to its first zero byte, at most `maxLength` bytes
// (and no further than the header's end).
inline constexpr size_t kGbTitleSize = 16;
std::string GbTitleOf(const std::array<uint8_t, kGbHeaderSize>& header, size_t maxLength);
// Reads the 80 header bytes twice into the held copy; bytes that differ are
// re-read until three reads agree (each heard of by `verdict` when given). False,
// with a Status line, when one never settles (nothing is held then).
bool GbReadHeaderTwice(OperationHost& dialog, RunVerdict* verdict = nullptr);
// The start of every operation: the card set up, a cartridge that answers (a slow
// contact makes every read of the job a double one), the header read once for the
// whole operation and checked. An operation that writes the cartridge's RAM
// (`writesRam`) refuses to run when the header checksum fails; the others go on
// with a finding. False when the operation must not go on (its line is written).
// `sample` gets the ROM bytes the presence check read (for the data lines' check of
// an operation that reads no image of the ROM).
bool GbBeginOperation(OperationHost& dialog, RunVerdict& verdict, bool writesRam,
                      std::vector<uint8_t>* sample = nullptr);
// The end of every operation: the header read again must still be the one the
// operation used; otherwise the cartridge moved or went, a finding.
void GbCheckHeaderAtEnd(OperationHost& dialog, RunVerdict& verdict);

// Compares the sum of every dumped byte with the header's global checksum and
// writes the verdict to the Status pane (a finding when it does not add up).
void GbVerifyChecksum(uint32_t sum, OperationHost& dialog, RunVerdict& verdict);

}  // namespace ostrel
