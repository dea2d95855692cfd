#pragma once
#include "ui/DialogTemplate.h"

namespace ostrel {

// Quick Test (161). The pane (1190) and Start (1015) numbers are in diag/QuickTest.h.
inline constexpr int IDD_QUICK_TEST = 161;
inline constexpr int IDC_QUICKTEST_PREFERENCES = 1008;
inline constexpr int IDC_QUICKTEST_MAIN_MENU = 1009;
inline constexpr int IDC_QUICKTEST_DEBUG = 1014;
inline constexpr int IDC_QUICKTEST_HELP = 1210;
inline constexpr int IDC_ANIMATE_QUICKTEST = 1022;

const DialogTemplate& QuickTestTemplate();

}  // namespace ostrel
