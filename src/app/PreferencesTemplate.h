#pragma once
#include "ui/DialogTemplate.h"

namespace ostrel {

// Preferences (159).
inline constexpr int IDD_PREFERENCES = 159;
inline constexpr int IDC_ADDRESS_300 = 1030;
inline constexpr int IDC_ADDRESS_310 = 1031;
inline constexpr int IDC_PULSATE_DELAY = 1191;
inline constexpr int IDC_ENABLE_WARNINGS = 1207;
inline constexpr int IDC_BACKUP_SRAM = 1209;
inline constexpr int IDC_PREFERENCES_HELP = 1210;
inline constexpr int IDC_ANIMATE_PREFERENCES = 1021;
inline constexpr int IDC_DAT_PATH = 1400;    // DAT file or folder the dumps are matched against
inline constexpr int IDC_DAT_BROWSE = 1401;

const DialogTemplate& PreferencesTemplate();

}  // namespace ostrel
