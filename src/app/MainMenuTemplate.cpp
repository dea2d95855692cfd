#include "app/MainMenuTemplate.h"

#include "app/AboutTemplate.h"

namespace ostrel {

const DialogTemplate& MainMenuTemplate() {
  static const DialogTemplate tpl{
      IDD_MAIN_MENU,
      "Ostrel",
      274,
      173,
      {"MS Sans Serif", 8},
      DialogFrame::Normal,
      {
          // Left column: the Nintendo systems; right column: the Sega systems.
          {IDC_NES, ControlKind::PictureButton, "", 7, 7, 126, 30, kGroup},
          {IDC_SNES, ControlKind::PictureButton, "", 7, 41, 126, 30},
          {IDC_GAMEBOY, ControlKind::PictureButton, "", 7, 75, 126, 30},
          {IDC_MASTER_SYSTEM, ControlKind::PictureButton, "", 141, 7, 126, 30},
          {IDC_GENESIS, ControlKind::PictureButton, "", 141, 41, 126, 30},
          {IDC_GAME_GEAR, ControlKind::PictureButton, "", 141, 75, 126, 30},
          // Bottom row: the card, the shell's own buttons, the animation.
          {IDC_DEBUG, ControlKind::PictureButton, "", 7, 113, 126, 53},
          {IDC_PREFERENCES, ControlKind::PushButton, "Preferences", 141, 113, 62, 15},
          {IDC_ABOUT, ControlKind::PushButton, "About...", 141, 132, 62, 15},
          {IDC_HELP, ControlKind::PushButton, "Help", 141, 151, 62, 15},
          {IDC_ANIMATE_MAIN, ControlKind::Animation, "", 209, 113, 58, 53, kCenter | kTransparent},
      }};
  return tpl;
}

const DialogTemplate& SplashTemplate() {
  static const DialogTemplate tpl{IDD_SPLASH,
                                  "",
                                  203,
                                  194,
                                  {"Arial", 8},
                                  DialogFrame::Popup,
                                  {
                                      {IDC_STATIC, ControlKind::Picture, "", 0, 0, 203, 194, 0, {}, 147},
                                      {IDC_STATIC, ControlKind::Static, SplashVersionText(),
                                       0, 182, 203, 10, kCenter | kNoWrap},
                                  }};
  return tpl;
}

}  // namespace ostrel
