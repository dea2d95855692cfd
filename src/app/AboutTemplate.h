#pragma once
#include "ui/DialogTemplate.h"

namespace ostrel {

// About box (152).
inline constexpr int IDD_ABOUT = 152;
inline constexpr int IDC_ANIMATE_ABOUT = 1020;

inline constexpr const char* kAboutCaption = "About Ostrel...";
inline constexpr const char* kAboutName = "Ostrel";
inline constexpr const char* kAboutVersion = "Version 1.5a2";
inline constexpr const char* kAboutCompiled = "Compiled: 11.25.97 : 16:22:00 ";

const DialogTemplate& AboutTemplate();

}  // namespace ostrel
