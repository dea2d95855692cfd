#include "gui/snes/SnesTemplate.h"

#include "snes/SnesControls.h"

namespace ostrel {

const DialogTemplate& SnesTemplate() {
  constexpr Style kPane = kMultiline | kReadOnly | kVScroll | kWantReturn;
  static const DialogTemplate tpl{
      IDD_SNES,
      "Ostrel Super Nintendo Entertainment System",
      363,
      336,
      {"MS Sans Serif", 8},
      DialogFrame::Normal,
      {
          {IDC_SNES_PICTURE, ControlKind::Picture, "", 7, 7, 131, 39, 0, {}, kSnesPicture},
          {IDC_SNES_IMAGE_GROUP, ControlKind::GroupBox, "SNES Cartridge Image Filename", 144, 3, 149, 45},
          {IDC_SNES_IMAGE_FILE, ControlKind::Edit, "", 149, 21, 116, 12, kGroup},
          {IDC_SNES_IMAGE_BROWSE, ControlKind::PushButton, "...", 270, 21, 18, 12},
          {IDC_SNES_VERIFY_GROUP, ControlKind::GroupBox, "Verify", 299, 3, 57, 45},
          {IDC_VERIFY_NONE, ControlKind::RadioButton, "None", 306, 16, 43, 9, kGroup},
          {IDC_VERIFY, ControlKind::RadioButton, "Verify", 306, 26, 43, 9},
          {IDC_VERIFY_X2, ControlKind::RadioButton, "Verify x2", 306, 36, 43, 9},
          {IDC_SNES_SRAM_GROUP, ControlKind::GroupBox, "Static RAM", 7, 50, 349, 83, kGroup},
          {IDC_SNES_TEST_SRAM, ControlKind::PushButton, "Test Static RAM", 67, 65, 79, 14},
          {IDC_SNES_CLEAR_SRAM, ControlKind::PushButton, "Clear Static RAM", 216, 64, 79, 14},
          {IDC_SNES_SRAM_LINE, ControlKind::Frame, "", 10, 90, 344, 1},
          {IDC_SNES_SAVE_SRAM, ControlKind::PushButton, "Save Static RAM", 67, 96, 79, 14, kDisabled},
          {IDC_SNES_RESTORE_SRAM, ControlKind::PushButton, "Restore Static RAM", 67, 114, 79, 14, kDisabled},
          {IDC_SNES_SRAM_LABEL, ControlKind::Static, "Static RAM Filename", 157, 99, 114, 8, kCenter},
          {IDC_SNES_SRAM_FILE, ControlKind::Edit, "", 156, 112, 116, 12},
          {IDC_SNES_SRAM_BROWSE, ControlKind::PushButton, "...", 277, 112, 18, 12},
          // The last dump's or save's verdict, and what to do with its summary.
          {IDC_VERDICT, ControlKind::Static, "", 7, 137, 237, 22, kBorder | kVCenter | kNoPrefix},
          {IDC_COPY_REPORT, ControlKind::PushButton, "Copy Report", 248, 141, 52, 14, kDisabled},
          {IDC_OPEN_FOLDER, ControlKind::PushButton, "Open Folder", 304, 141, 52, 14, kDisabled},
          {IDC_SNES_STATISTICS_LABEL, ControlKind::Static, "Statistics:", 7, 163, 133, 12, kCenter},
          {IDC_SNES_STATUS_LABEL, ControlKind::Static, "Status:", 143, 163, 213, 12, kCenter},
          {IDC_SNES_STATISTICS, ControlKind::Edit, "", 7, 178, 133, 111, kPane},
          {IDC_SNES_STATUS, ControlKind::Edit, "", 143, 178, 213, 111, kPane},
          {IDC_PROGRESS, ControlKind::Progress, "", 143, 292, 213, 10},
          {IDC_PROGRESS_TEXT, ControlKind::Static, "", 143, 304, 213, 8, kNoWrap},
          {IDC_SNES_COMMAND_LABEL, ControlKind::Static, "Command Bit", 7, 277, 42, 8, kHidden},
          {IDC_SNES_COMMAND_BIT,
           ControlKind::ComboBox,
           "",
           55,
           275,
           37,
           79,
           kDropDownList | kHidden | kGroup,
           {"RD", "WR", "RAME", "POE"}},
          {IDC_SNES_SET_COMMAND_BIT, ControlKind::PushButton, "Set Command Bit", 99, 274, 78, 14, kHidden},
          {IDC_SNES_ADDRESS_LABEL, ControlKind::Static, "Address", 193, 277, 26, 8, kHidden},
          {IDC_SNES_ADDRESS, ControlKind::Edit, "", 223, 275, 37, 13, kHidden | kGroup},
          {IDC_SNES_ADDRESS_H, ControlKind::Static, "h", 264, 277, 8, 8, kHidden},
          {IDC_SNES_SET_ADDRESS, ControlKind::PushButton, "Set Address", 275, 274, 81, 14, kHidden},
          {IDC_SNES_SAVE, ControlKind::PushButton, "Save", 7, 315, 50, 14, kGroup},
          {IDC_SNES_ANALYZE, ControlKind::PushButton, "Analyze", 67, 315, 50, 14, kDefault},
          {IDC_SNES_ADVANCED, ControlKind::PushButton, "Advanced", 126, 315, 51, 14},
          {IDC_SNES_PREFERENCES, ControlKind::PushButton, "Preferences", 187, 315, 50, 14},
          {IDC_SNES_HELP, ControlKind::PushButton, "Help", 247, 315, 50, 14},
          {IDC_SNES_MAIN_MENU, ControlKind::PushButton, "Main Menu", 307, 315, 49, 14},
      }};
  return tpl;
}

}  // namespace ostrel
