#pragma once
#include "ui/DialogTemplate.h"

namespace ostrel {

// About box (152).
inline constexpr int IDD_ABOUT = 152;
inline constexpr int IDC_ANIMATE_ABOUT = 1020;

inline constexpr const char* kAboutCaption = "About Ostrel...";
inline constexpr const char* kAboutName = "Ostrel";
// "Version 1.5" and "Built: 2027-01-03": the version and build day --version prints.
const char* AboutVersionText();
const char* AboutBuiltText();
// The splash's line: "Version 1.5 : built 2027-01-03".
const char* SplashVersionText();

const DialogTemplate& AboutTemplate();

}  // namespace ostrel
