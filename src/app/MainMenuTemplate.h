#pragma once
#include "ui/DialogTemplate.h"

namespace ostrel {

// Main menu (151) and the splash (150).
inline constexpr int IDD_SPLASH = 150;
inline constexpr int IDD_MAIN_MENU = 151;

inline constexpr int IDC_NES = 1000;
inline constexpr int IDC_SNES = 1001;
inline constexpr int IDC_GAMEBOY = 1002;
inline constexpr int IDC_GENESIS = 1003;
inline constexpr int IDC_MASTER_SYSTEM = 1004;
inline constexpr int IDC_GAME_GEAR = 1005;
inline constexpr int IDC_ABOUT = 1006;
inline constexpr int IDC_PREFERENCES = 1008;
inline constexpr int IDC_MAIN_MENU = 1009;
inline constexpr int IDC_DEBUG = 1014;
inline constexpr int IDC_ANIMATE_MAIN = 1020;
inline constexpr int IDC_HELP = 1210;

// The system-menu item (string 101) and its command.
inline constexpr const char* kAboutMenuText = "&About Ostrel...";
inline constexpr int IDM_ABOUTBOX = 0x0010;

const DialogTemplate& MainMenuTemplate();
const DialogTemplate& SplashTemplate();

}  // namespace ostrel
