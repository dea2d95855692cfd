#include "app/PreferencesTemplate.h"

namespace ostrel {

const DialogTemplate& PreferencesTemplate() {
  static const DialogTemplate tpl{
      IDD_PREFERENCES,
      "Ostrel Preferences",
      143,
      139,
      {"MS Sans Serif", 8},
      DialogFrame::Normal,
      {
          {IDC_ANIMATE_PREFERENCES, ControlKind::Animation, "", 7, 5, 42, 36, kTransparent | kAutoPlay},
          {IDC_STATIC, ControlKind::GroupBox, "Card Address:", 56, 3, 80, 39},
          {IDC_ADDRESS_300, ControlKind::RadioButton, "0 x 300", 66, 15, 60, 10, kGroup},
          {IDC_ADDRESS_310, ControlKind::RadioButton, "0 x 310", 66, 27, 60, 10},
          {IDC_STATIC, ControlKind::GroupBox, "Pulsate Delay:", 7, 44, 78, 29, kGroup},
          {IDC_PULSATE_DELAY, ControlKind::Edit, "", 14, 56, 44, 12, kCenter | kNumber},
          {IDC_STATIC, ControlKind::Static, "ms", 62, 58, 16, 8, kNoWrap},
          {IDC_ENABLE_WARNINGS, ControlKind::CheckBox, "Enable Warnings", 7, 79, 78, 10, kGroup},
          {IDC_BACKUP_SRAM, ControlKind::CheckBox, "Back Up Static RAM", 7, 93, 84, 10, kGroup},
          {IDC_PREFERENCES_HELP, ControlKind::PushButton, "Help", 92, 46, 44, 14},
          {1, ControlKind::PushButton, "Accept", 92, 62, 44, 14, kDefault},
          {2, ControlKind::PushButton, "Cancel", 92, 78, 44, 14},
          // Below the original layout: where the DAT files are (empty: the default folder).
          {IDC_STATIC, ControlKind::GroupBox, "DAT Files:", 7, 109, 129, 26, kGroup},
          {IDC_DAT_PATH, ControlKind::Edit, "", 14, 120, 96, 12},
          {IDC_DAT_BROWSE, ControlKind::PushButton, "...", 113, 120, 18, 12},
      }};
  return tpl;
}

}  // namespace ostrel
