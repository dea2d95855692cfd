#pragma once
// The Game Boy dialog's six operations and the terminal's clock: codes, buttons,
// names, warnings and the worker bodies, as one table the dialog and the terminal read.
#include <string>

#include "worker/BackgroundOperation.h"
#include "worker/CartridgeOperation.h"

namespace ostrel {

inline constexpr int kGbAnalyze = 1;
inline constexpr int kGbSave = 2;
inline constexpr int kGbTestSram = 3;
inline constexpr int kGbClearSram = 4;
inline constexpr int kGbSaveSram = 5;
inline constexpr int kGbRestoreSram = 6;
// The terminal's clock command: no dialog button.
inline constexpr int kGbReadClock = 7;

inline constexpr const char* kGbWarningCaption = "Ostrel Gameboy Warning!";
inline constexpr const char* kGbOpeningWarning =
    "Before dumping a Gameboy cartridge,\nplease attach the Gameboy extension!\n\nDo you wish to "
    "continue?";
inline constexpr const char* kGbTestWarning =
    "Testing a Gameboy cartridge's Static\nRAM, will also erase the Static RAM!\n\nDo you wish to "
    "continue?";
inline constexpr const char* kGbClearWarning =
    "Clearing a Gameboy cartridge's\nStatic RAM cannot be undone.\n\nDo you wish to continue?";
inline constexpr const char* kGbRestoreWarning =
    "Restoring a Gameboy cartridge's Static\nRAM will overwrite its current Static RAM!\n\nDo you "
    "wish to continue?";

inline constexpr const char* kGbFileErrorCaption = "Ostrel Gameboy File Error!";
inline constexpr const char* kGbSramFileErrorCaption = "Ostrel Gameboy Static RAM File Error!";

// The operations: the six of the dialog's buttons and the clock.
const CartridgeSystem& GbSystem();

// Names, emptied panes and header pane of the dialog's operations.
OperationFamily GbOperationFamily();

// What the worker of operation `code` does, file opening included, a save reading
// as `verify` asks; an empty Job for a code outside 1 to 7.
Job GbOperationJob(int code, VerifyRequest verify);

// The failure box of a file: its name and why (FileProblemText).
void GbFileErrorBox(OperationHost& dialog, const std::string& name, const std::string& why, const char* caption);

}  // namespace ostrel
