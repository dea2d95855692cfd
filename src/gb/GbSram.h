#pragma once
// Battery RAM of the Game Boy cartridges: its layout by board and RAM size, and
// the test, clear, save and restore operations. The save file (.grm or .sav) is the
// RAM bank after bank, each window in rising address order; for an MBC3 with a
// clock, the clock footer emulators use follows.
#include <cstdint>
#include <optional>
#include <string>

#include "gb/GbAnalysis.h"
#include "files/JobFile.h"
#include "worker/OperationHost.h"

namespace ostrel {

struct GbSramLayout {
  GbSaveRamKind kind = GbSaveRamKind::NoSaveRam;
  int banks = 0;
  int start = 0xA000;
  int windowSize = 0;        // bytes per bank
  uint8_t dataMask = 0xFF;   // MBC2 cells hold bits 0 to 3
  bool selectBanks = false;  // write the RAM bank register before each bank
  // MBC1 with more than one bank: the banking mode must be switched to RAM banking
  // first, or every bank number reaches bank 0.
  bool ramBankingMode = false;
  // An MBC3 with its clock: Save appends the clock footer, Restore sets the clock
  // from one.
  bool clock = false;

  int TotalSize() const { return banks * windowSize; }
};

// The layout for a save-RAM kind and a RAM size code; nullopt for an MBC1 board
// whose RAM size code is not in the catalogue. NoSaveRam gives no banks.
std::optional<GbSramLayout> GbSramLayoutFor(GbSaveRamKind kind, int ramSizeCode);
// The layout for a header's cartridge type and RAM size code, every board included:
// RAM banks through the RAM bank register on MBC3, MBC5, HuC1 and the Pocket Camera,
// one unbanked window on ROM+RAM. nullopt with `why` (a whole Status line) for a
// RAM size the catalogue does not know or the board cannot reach, and for a board
// the adapter cannot serve.
std::optional<GbSramLayout> GbSramLayoutForType(int type, int ramSizeCode, std::string& why);

// Reads the cartridge's clock and shows it in the Status pane (the terminal's
// clock command). A board without a clock gets a line saying so.
bool GbShowClock(OperationHost& dialog);

// Each runs the analysis first and ends normally with the no-save-RAM line on a
// board without battery RAM. False when the operation stopped on a failure (file
// error, short file, test mismatch, unknown RAM size), already reported.
bool GbTestSram(OperationHost& dialog);
bool GbClearSram(OperationHost& dialog);
// Writes the RAM into `file` (open for writing) and closes it.
bool GbSaveSram(OperationHost& dialog, JobFile& file);
// Writes `file` (open for reading) into the RAM. The file must hold at least the
// whole RAM; it is checked before anything is written.
bool GbRestoreSram(OperationHost& dialog, JobFile& file);

}  // namespace ostrel
