#pragma once
#include <cstdint>

#include "worker/BackgroundOperation.h"

namespace ostrel {

// The static RAM test values, ended by a negative entry.
inline constexpr int SramTestPatterns[] = {0xFF, 0x00, -1};
// The largest static RAM size code a board decodes (256 kB).
inline constexpr int kSnesMaxSramSizeCode = 8;

// Address of static RAM byte `offset`, walked in the board's windows from
// SramBase: 32 kB a bank on LoROM boards, 8 kB (at 0x6000) on HiROM boards.
uint32_t SnesSramAddress(uint32_t offset, bool hiRom);

// The four static RAM operations. Each analyses first; false after a reported
// failure (the job then ends through the stop path).
bool SnesSaveSram(OperationHost& dialog, JobFile& file);
bool SnesRestoreSram(OperationHost& dialog, JobFile& file);
bool SnesClearSram(OperationHost& dialog);
bool SnesTestSram(OperationHost& dialog);

// Operations 3 to 6 as jobs (5 and 6 open the file named in field 1259).
bool SnesTestSramJob(JobContext& ctx);
bool SnesClearSramJob(JobContext& ctx);
bool SnesSaveSramOpening(JobContext& ctx);  // asks before an existing file is replaced
bool SnesSaveSramJob(JobContext& ctx);
bool SnesRestoreSramJob(JobContext& ctx);

}  // namespace ostrel
