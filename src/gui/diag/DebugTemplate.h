#pragma once
// Layouts of the diagnostics panels: the Debug System (160), the Debug Test (162), the
// port-group view (180) and the output-buffer view (181), with their control numbers.
#include "ui/DialogTemplate.h"

namespace ostrel {

const DialogTemplate& DebugSystemTemplate();
const DialogTemplate& DebugTestTemplate();
const DialogTemplate& PortGroupTemplate();
const DialogTemplate& OutputBufferTemplate();

// Debug System (160).
inline constexpr int IDD_DEBUG_SYSTEM = 160;
inline constexpr int IDC_DEBUG_QUICK_TEST = 1013;
inline constexpr int IDC_DEBUG_DEBUG_TEST = 1007;
inline constexpr int IDC_DEBUG_PULSE = 1011;
inline constexpr int IDC_DEBUG_RESET = 1010;
inline constexpr int IDC_DEBUG_PREFERENCES = 1008;
inline constexpr int IDC_DEBUG_HELP = 1210;
inline constexpr int IDC_DEBUG_MAIN_MENU = 1009;

// Debug Test (162).
inline constexpr int IDD_DEBUG_TEST = 162;
inline constexpr int IDC_DEBUGTEST_BACK = 1213;
inline constexpr int IDC_DEBUGTEST_NEXT = 1214;
inline constexpr int IDC_DEBUGTEST_PREFERENCES = 1008;
inline constexpr int IDC_DEBUGTEST_HELP = 1210;
inline constexpr int IDC_DEBUGTEST_DEBUG = 1014;
inline constexpr int IDC_DEBUGTEST_MAIN_MENU = 1009;
inline constexpr int IDC_DEBUGTEST_ANIMATION = 1022;
inline constexpr int IDC_DEBUGTEST_TEXT = 1219;

// Port-group view (180).
inline constexpr int IDD_PORT_GROUP = 180;
inline constexpr int IDC_PORT_GROUP_BOX = 1206;
inline constexpr int IDC_PINS_A = 1204;
inline constexpr int IDC_PINS_B = 1205;
inline constexpr int IDC_PINS_C = 1075;
inline constexpr int IDC_PINS_CH = 1073;
inline constexpr int IDC_PINS_CL = 1074;
inline constexpr int IDC_NAME_C = 1072;
inline constexpr int IDC_NAME_CH = 1070;
inline constexpr int IDC_NAME_CL = 1071;
// First box of each row; the row's boxes follow, bit 7 (bit 3 for a half) first.
inline constexpr int IDC_BITS_A = 1100;
inline constexpr int IDC_BITS_B = 1108;
inline constexpr int IDC_BITS_C = 1116;
inline constexpr int IDC_BITS_CH = 1124;
inline constexpr int IDC_BITS_CL = 1128;
inline constexpr int IDC_DEC_A = 1140;
inline constexpr int IDC_DEC_B = 1141;
inline constexpr int IDC_DEC_C = 1142;
inline constexpr int IDC_DEC_CH = 1143;
inline constexpr int IDC_DEC_CL = 1144;
inline constexpr int IDC_HEX_A = 1150;
inline constexpr int IDC_HEX_B = 1151;
inline constexpr int IDC_HEX_C = 1152;
inline constexpr int IDC_HEX_CH = 1153;
inline constexpr int IDC_HEX_CL = 1154;
inline constexpr int IDC_A_IN = 1050;
inline constexpr int IDC_A_OUT = 1051;
inline constexpr int IDC_B_IN = 1052;
inline constexpr int IDC_B_OUT = 1053;
inline constexpr int IDC_CH_IN = 1054;
inline constexpr int IDC_CH_OUT = 1055;
inline constexpr int IDC_CL_IN = 1056;
inline constexpr int IDC_CL_OUT = 1057;

// Output-buffer view (181).
inline constexpr int IDD_OUTPUT_BUFFER = 181;
inline constexpr int IDC_OUTPUT_BOX = 1208;
inline constexpr int IDC_OUTPUT_BITS = 1180;  // 1180 .. 1187, bit 7 first
inline constexpr int IDC_OUTPUT_DEC = 1188;
inline constexpr int IDC_OUTPUT_HEX = 1189;

}  // namespace ostrel
