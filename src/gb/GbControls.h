#pragma once
// Control numbers of the Game Boy dialog (155) that the jobs and front ends use.
#include "worker/VerifyRequest.h"

namespace ostrel {

inline constexpr int IDD_GAMEBOY = 155;

inline constexpr int IDC_GB_PICTURE = 1315;
inline constexpr int IDC_GB_IMAGE_GROUP = 1307;
inline constexpr int IDC_GB_IMAGE_FILE = 1314;
inline constexpr int IDC_GB_IMAGE_BROWSE = 1308;
inline constexpr int IDC_GB_VERIFY_GROUP = 1319;
inline constexpr int IDC_GB_SRAM_GROUP = 1290;
inline constexpr int IDC_GB_SRAM_TEST = 1281;
inline constexpr int IDC_GB_SRAM_CLEAR = 1284;
inline constexpr int IDC_GB_SRAM_SEPARATOR = 1285;
inline constexpr int IDC_GB_SRAM_SAVE = 1282;
inline constexpr int IDC_GB_SRAM_RESTORE = 1283;
inline constexpr int IDC_GB_SRAM_LABEL = 1299;
inline constexpr int IDC_GB_SRAM_FILE = 1259;
inline constexpr int IDC_GB_SRAM_BROWSE = 1262;
inline constexpr int IDC_GB_STATISTICS_LABEL = 1317;
inline constexpr int IDC_GB_STATUS_LABEL = 1313;
inline constexpr int IDC_GB_STATISTICS = 1316;
inline constexpr int IDC_GB_STATUS = 1318;
inline constexpr int IDC_GB_SAVE = 1240;
inline constexpr int IDC_GB_ANALYZE = 1241;
inline constexpr int IDC_GB_ADVANCED = 1239;
inline constexpr int IDC_GB_PREFERENCES = 1008;
inline constexpr int IDC_GB_HELP = 1210;
inline constexpr int IDC_GB_MAIN_MENU = 1009;

inline constexpr int kGbHelpTopic = 47;

}  // namespace ostrel
