#pragma once
// The Game Boy dialog's six operations: codes, buttons, names, warnings and the
// worker bodies. The dialog and the terminal run the same jobs.
#include <string>

#include "ops/BackgroundOperation.h"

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

struct GbOperationInfo {
  int code;
  int button;
  const char* idleText;
  const char* warning;  // nullptr: starts without asking
};

// Code 1 to 6, in code order.
extern const GbOperationInfo kGbOperations[6];
const GbOperationInfo* GbOperationByCode(int code);

// Names, emptied panes and header pane of the dialog's operations.
OperationFamily GbOperationFamily();

// What the worker of operation `code` does, file opening included; an empty Job
// for a code outside 1 to 7.
Job GbOperationJob(int code);

// The failure box of a file: its name and why (FileProblemText).
void GbFileErrorBox(OperationHost& dialog, const std::string& name, const std::string& why, const char* caption);

}  // namespace ostrel
