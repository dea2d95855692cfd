#pragma once
// The SNES dialog's (154) control numbers, operation codes and box texts, shared by
// the dialog, the jobs and the terminal.

#include "worker/VerifyRequest.h"

namespace ostrel {

inline constexpr int IDD_SNES = 154;

inline constexpr int IDC_SNES_PICTURE = 1291;
inline constexpr int IDC_SNES_IMAGE_GROUP = 1278;
inline constexpr int IDC_SNES_IMAGE_FILE = 1301;
inline constexpr int IDC_SNES_IMAGE_BROWSE = 1300;
inline constexpr int IDC_SNES_VERIFY_GROUP = 1293;
inline constexpr int IDC_SNES_SRAM_GROUP = 1290;
inline constexpr int IDC_SNES_TEST_SRAM = 1281;
inline constexpr int IDC_SNES_CLEAR_SRAM = 1284;
inline constexpr int IDC_SNES_SRAM_LINE = 1285;
inline constexpr int IDC_SNES_SAVE_SRAM = 1282;
inline constexpr int IDC_SNES_RESTORE_SRAM = 1283;
inline constexpr int IDC_SNES_SRAM_LABEL = 1299;
inline constexpr int IDC_SNES_SRAM_FILE = 1259;
inline constexpr int IDC_SNES_SRAM_BROWSE = 1262;
inline constexpr int IDC_SNES_STATISTICS_LABEL = 1292;
inline constexpr int IDC_SNES_STATUS_LABEL = 1289;
inline constexpr int IDC_SNES_STATISTICS = 1279;
inline constexpr int IDC_SNES_STATUS = 1280;
inline constexpr int IDC_SNES_COMMAND_LABEL = 1306;
inline constexpr int IDC_SNES_COMMAND_BIT = 1302;
inline constexpr int IDC_SNES_SET_COMMAND_BIT = 1287;
inline constexpr int IDC_SNES_ADDRESS_LABEL = 1275;
inline constexpr int IDC_SNES_ADDRESS = 1267;
inline constexpr int IDC_SNES_ADDRESS_H = 1305;
inline constexpr int IDC_SNES_SET_ADDRESS = 1288;
inline constexpr int IDC_SNES_SAVE = 1240;
inline constexpr int IDC_SNES_ANALYZE = 1241;
inline constexpr int IDC_SNES_ADVANCED = 1239;
inline constexpr int IDC_SNES_PREFERENCES = 1008;
inline constexpr int IDC_SNES_HELP = 1210;
inline constexpr int IDC_SNES_MAIN_MENU = 1009;

inline constexpr int kSnesHelpTopic = 34;

// Operation codes.
inline constexpr int kSnesAnalyze = 1;
inline constexpr int kSnesSave = 2;
inline constexpr int kSnesTestSram = 3;
inline constexpr int kSnesClearSram = 4;
inline constexpr int kSnesSaveSram = 5;
inline constexpr int kSnesRestoreSram = 6;

inline constexpr const char* kSnesWarningCaption = "Ostrel SNES Warning!";
inline constexpr const char* kSnesOpeningWarning =
    "Before dumping a SNES cartridge,\nplease attach the SNES extension!\n\nDo you wish to continue?";
inline constexpr const char* kSnesTestWarning =
    "Testing a SNES cartridge's Static\nRAM, will also erase the Static RAM!\n\nDo you wish to continue?";
inline constexpr const char* kSnesClearWarning =
    "Clearing a SNES cartridge's\nStatic RAM cannot be undone.\n\nDo you wish to continue?";
inline constexpr const char* kSnesRestoreWarning =
    "Restoring a SNES cartridge's Static RAM\nwill overwrite its current Static RAM!\n\nDo you wish to "
    "continue?";

inline constexpr const char* kSnesFileErrorCaption = "Ostrel SNES File Error!";
inline constexpr const char* kSnesSramFileErrorCaption = "Ostrel SNES Static RAM File Error!";

}  // namespace ostrel
