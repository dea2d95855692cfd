#pragma once
// The Game Boy ROM dump: every 16 kB bank in turn, bank 0 from 0x0000 and every
// other bank through the 0x4000-0x7FFF window, then the global checksum verdict.
#include "worker/CartridgeOperation.h"
#include "files/JobFile.h"
#include "worker/OperationHost.h"

namespace ostrel {

inline constexpr int kGbBankSize = 0x4000;
inline constexpr int kGbDotEvery = 256;

// Runs the analysis, then writes the ROM into `file` and closes it. False when
// the dump stopped on a failure (already reported). Reads as `verify` asks.
bool GbDumpRom(OperationHost& dialog, JobFile& file, VerifyRequest verify);

}  // namespace ostrel
