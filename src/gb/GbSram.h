#pragma once
// Battery RAM of the Game Boy cartridges: its layout by board and RAM size, and
// the test, clear, save and restore operations. The save file (.grm) is the RAM
// bank after bank, each window in rising address order, nothing else.
#include <cstdint>
#include <optional>

#include "gb/GbAnalysis.h"
#include "ops/JobFile.h"
#include "ops/OperationHost.h"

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

  int TotalSize() const { return banks * windowSize; }
};

// The layout for a save-RAM kind and a RAM size code; nullopt for an MBC1 board
// whose RAM size code is not in the catalogue. NoSaveRam gives no banks.
std::optional<GbSramLayout> GbSramLayoutFor(GbSaveRamKind kind, int ramSizeCode);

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
