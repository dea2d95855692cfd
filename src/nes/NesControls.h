#pragma once
// Control numbers and fixed texts of the three NES dialogs. The logic reads and
// writes the dialogs' controls by these numbers, so the desktop dialogs, the
// terminal and the tests all hold the same texts in the same places.

#include "worker/VerifyRequest.h"

namespace ostrel {

// NES dialog (153).
inline constexpr int IDD_NES = 153;
inline constexpr int IDC_NES_PICTURE = 1286;
inline constexpr int IDC_NES_IMAGE_GROUP = 1295;
inline constexpr int IDC_NES_FILENAME = 1320;
inline constexpr int IDC_NES_BROWSE = 1261;
inline constexpr int IDC_NES_INES = 1232;
inline constexpr int IDC_NES_RAW = 1231;
inline constexpr int IDC_NES_TRAINER = 1262;
inline constexpr int IDC_NES_VERIFY_GROUP = 1294;
inline constexpr int IDC_NES_MEMORY_GROUP = 1296;
inline constexpr int IDC_NES_MAPPER = 1253;
inline constexpr int IDC_NES_MAPPER_TEXT = 1263;
inline constexpr int IDC_NES_PRG_BANKS = 1248;
inline constexpr int IDC_NES_PRG_BANK_SIZE = 1249;
inline constexpr int IDC_NES_MIRRORING = 1260;
inline constexpr int IDC_NES_CHR_BANKS = 1247;
inline constexpr int IDC_NES_CHR_BANK_SIZE = 1250;
inline constexpr int IDC_NES_VIDEO_MEMORY = 1255;
// The board wiring of mappers that come in several (NES 2.0 submapper), "??" probed.
inline constexpr int IDC_NES_SUBMAPPER = 1330;
inline constexpr int IDC_NES_SEPARATOR = 1297;
inline constexpr int IDC_NES_BATTERY = 1259;
inline constexpr int IDC_NES_FOUR_SCREEN = 1264;
inline constexpr int IDC_NES_NES2 = 1305;  // "NES 2.0 Header"
// The advanced mode's battery RAM row.
inline constexpr int IDC_NES_SRAM_SAVE = 1306;
inline constexpr int IDC_NES_SRAM_RESTORE = 1307;
inline constexpr int IDC_NES_SRAM_TEST = 1308;
inline constexpr int IDC_NES_SRAM_CLEAR = 1309;
inline constexpr int IDC_NES_STATISTICS = 1243;
inline constexpr int IDC_NES_STATUS = 1244;
inline constexpr int IDC_NES_READ = 1251;
inline constexpr int IDC_NES_WRITE = 1252;
inline constexpr int IDC_NES_CHECKSUM = 1256;
inline constexpr int IDC_NES_SAVE_BANK = 1257;
inline constexpr int IDC_NES_SAVE = 1240;
inline constexpr int IDC_NES_ANALYZE = 1241;
inline constexpr int IDC_NES_ADVANCED = 1239;
inline constexpr int IDC_NES_PREFERENCES = 1008;
inline constexpr int IDC_NES_HELP = 1210;
inline constexpr int IDC_NES_MAIN_MENU = 1009;

// Checksum dialog (183).
inline constexpr int IDD_NES_CHECKSUM = 183;
inline constexpr int IDC_NES_PRG_CHECKSUM = 1264;
inline constexpr int IDC_NES_CHR_CHECKSUM = 1192;

// Advanced dialog (185).
inline constexpr int IDD_NES_ADVANCED = 185;
inline constexpr int IDC_ADV_PROGRAM = 1265;
inline constexpr int IDC_ADV_CHARACTER = 1266;
inline constexpr int IDC_ADV_FILE_GROUP = 1272;
inline constexpr int IDC_ADV_FILENAME = 1258;
inline constexpr int IDC_ADV_BROWSE = 1261;
inline constexpr int IDC_ADV_VALUES_GROUP = 1273;
inline constexpr int IDC_ADV_ADDRESS_LABEL = 1275;
inline constexpr int IDC_ADV_ADDRESS = 1267;
inline constexpr int IDC_ADV_VALUE_LABEL = 1276;
inline constexpr int IDC_ADV_VALUE = 1268;
inline constexpr int IDC_ADV_LENGTH_LABEL = 1274;
inline constexpr int IDC_ADV_LENGTH = 1270;
inline constexpr int IDC_ADV_KB_LABEL = 1277;
inline constexpr int IDC_ADV_COMMAND = 1269;
inline constexpr int IDC_ADV_OK = 1;

// Operation codes of the NES dialog (and the bank save's single code).
inline constexpr int kNesAnalyzing = 1;
inline constexpr int kNesSaving = 2;
inline constexpr int kNesBankSaving = 1;

// Help topics.
inline constexpr int kNesHelpTopic = 23;
inline constexpr int kNesChecksumHelpTopic = 29;

inline constexpr const char* kNesWarningText =
    "Before dumping a NES cartridge,\nplease attach the NES extension!\n\nDo you wish to continue?";
inline constexpr const char* kNesWarningCaption = "Ostrel NES Warning!";
inline constexpr const char* kNesFileErrorCaption = "Ostrel NES File Error!";

// Texts the analysis compares the boxes with, exactly.
inline constexpr const char* kNesUnknown = "??";
inline constexpr const char* kNesVideoUnknown = "   ?????";
inline constexpr const char* kNesVideoRam = "   VRAM";
inline constexpr const char* kNesVideoRom = "   VROM";
inline constexpr const char* kNesVertical = "  Vertical";
inline constexpr const char* kNesHorizontal = "Horizontal";

}  // namespace ostrel
