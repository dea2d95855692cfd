#pragma once
// Battery-backed RAM of the NES boards: work RAM at CPU 0x6000-0x7FFF (8 kB, or
// pages of it: SXROM 32 kB, MMC5 up to 64 kB), the MMC6's 1 kB at 0x7000, the Namco
// 163's 128 bytes behind its ports, the Bandai LZ93D50's serial EEPROM (nes/NesEeprom);
// turned on, unprotected and off again through each board's own registers. The save file (.sav) is the RAM in address (and page)
// order, nothing else.
#include <cstdint>
#include <span>

#include "worker/BackgroundOperation.h"

namespace ostrel {

inline constexpr uint32_t kNesSramStart = 0x6000;
inline constexpr uint32_t kNesSramBytes = 0x2000;

// The four operations (operation codes of the NES dialog's battery RAM tools).
inline constexpr int kNesSramSave = 3;
inline constexpr int kNesSramRestore = 4;
inline constexpr int kNesSramTest = 5;
inline constexpr int kNesSramClear = 6;

inline constexpr const char* kNesSramRestoreWarning =
    "Restoring a NES cartridge's battery RAM\nwill overwrite its current battery RAM!\n\nDo you wish to continue?";
inline constexpr const char* kNesSramTestWarning =
    "Testing a NES cartridge's battery RAM\nerases it.\n\nDo you wish to continue?";
inline constexpr const char* kNesSramClearWarning =
    "Clearing a NES cartridge's\nbattery RAM cannot be undone.\n\nDo you wish to continue?";
inline constexpr const char* kNesSramFileErrorCaption = "Ostrel NES Battery RAM File Error!";

// Whether the program reaches battery RAM on boards of `mapper`.
bool NesSramSupported(int mapper);
// The mappers it does, in rising order.
std::span<const int> NesSramMappers();

// Each begins with the port set-up (and mapper 1's register set-up) and ends
// with the RAM turned off (or write-protected) again. A mapper without battery RAM
// ends normally with its line. False after a reported failure (file error, short
// file, read-back or test mismatch, backup refused).
// `submapper` names the board (a NES 2.0 submapper of the mapper: MMC1's SOROM 2
// and SXROM 4, MMC6 1, the Namco 163's chip RAM 1); -1 leaves it to be recognised on
// the cartridge where its boards differ.
bool NesSaveSram(OperationHost& dialog, JobFile& file, int mapper, int submapper = -1);
bool NesRestoreSram(OperationHost& dialog, JobFile& file, int mapper, int submapper = -1);
bool NesTestSram(OperationHost& dialog, int mapper, int submapper = -1);
bool NesClearSram(OperationHost& dialog, int mapper, int submapper = -1);

// The operation `code` as a job on board `mapper` (and `submapper`, -1 recognised);
// save and restore open the file named in control `fileField` of the job's host
// (".sav" added when missing).
Job NesSramJob(int code, int mapper, int fileField);
Job NesSramJob(int code, int mapper, int submapper, int fileField);
// The operations' family: their start and end lines go to the NES dialog's Status
// pane, which they leave as it was ("Saving Battery RAM started at ...").
OperationFamily NesSramFamily();
// The warning asked before operation `code` starts (nullptr: none).
const char* NesSramWarning(int code);

}  // namespace ostrel
