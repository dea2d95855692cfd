#pragma once
// Battery-backed work RAM of the NES boards: 8 kB at CPU 0x6000-0x7FFF, turned
// on, unprotected and off again through each board's own registers. The save
// file (.sav) is the RAM in address order, nothing else.
#include <cstdint>
#include <span>

#include "ops/BackgroundOperation.h"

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
inline constexpr const char* kNesSramReadFailure =
    "An error occurred while reading \"%s\"!\n\nPlease correct the problem and try again.";

// Whether the program reaches battery RAM on boards of `mapper`.
bool NesSramSupported(int mapper);
// The mappers it does, in rising order.
std::span<const int> NesSramMappers();

// Each begins with the port set-up (and mapper 1's register set-up) and ends
// with the RAM turned off (or write-protected) again. A mapper without battery RAM
// ends normally with its line. False after a reported failure (file error, short
// file, read-back or test mismatch, backup refused).
bool NesSaveSram(OperationHost& dialog, JobFile& file, int mapper);
bool NesRestoreSram(OperationHost& dialog, JobFile& file, int mapper);
bool NesTestSram(OperationHost& dialog, int mapper);
bool NesClearSram(OperationHost& dialog, int mapper);

// The operation `code` as a job on board `mapper`; save and restore open the file
// named in control `fileField` of the job's host (".sav" added when missing).
Job NesSramJob(int code, int mapper, int fileField);
// The operations' family: their start and end lines go to the NES dialog's Status
// pane, which they leave as it was ("Saving Battery RAM started at ...").
OperationFamily NesSramFamily();
// The warning asked before operation `code` starts (nullptr: none).
const char* NesSramWarning(int code);

}  // namespace ostrel
