#include "gui/gb/GbTemplate.h"

#include "gb/GbControls.h"

namespace ostrel {

const DialogTemplate& GbTemplate() {
  constexpr Style kPane = kMultiline | kReadOnly | kVScroll | kWantReturn;
  static const DialogTemplate tpl{
      IDD_GAMEBOY,
      "Ostrel Gameboy",
      363,
      336,
      {"MS Sans Serif", 8},
      DialogFrame::Normal,
      {
          {IDC_GB_PICTURE, ControlKind::Picture, "", 7, 7, 131, 39, 0, {}, kGbPicture},
          {IDC_GB_IMAGE_GROUP, ControlKind::GroupBox, "Gameboy Cartridge Image Filename", 144, 3, 149, 45},
          {IDC_GB_IMAGE_FILE, ControlKind::Edit, "", 149, 21, 116, 12, kGroup},
          {IDC_GB_IMAGE_BROWSE, ControlKind::PushButton, "...", 270, 21, 18, 12},
          {IDC_GB_VERIFY_GROUP, ControlKind::GroupBox, "Verify", 299, 3, 57, 45},
          {IDC_VERIFY_NONE, ControlKind::RadioButton, "None", 306, 16, 43, 9, kGroup},
          {IDC_VERIFY, ControlKind::RadioButton, "Verify", 306, 26, 43, 9},
          {IDC_VERIFY_X2, ControlKind::RadioButton, "Verify x2", 306, 36, 43, 9},
          {IDC_GB_SRAM_GROUP, ControlKind::GroupBox, "Static RAM", 7, 50, 349, 83, kGroup},
          {IDC_GB_SRAM_TEST, ControlKind::PushButton, "Test Static RAM", 67, 65, 79, 14},
          {IDC_GB_SRAM_CLEAR, ControlKind::PushButton, "Clear Static RAM", 216, 64, 79, 14},
          {IDC_GB_SRAM_SEPARATOR, ControlKind::Frame, "", 10, 90, 344, 1},
          {IDC_GB_SRAM_SAVE, ControlKind::PushButton, "Save Static RAM", 67, 96, 79, 14, kDisabled},
          {IDC_GB_SRAM_RESTORE, ControlKind::PushButton, "Restore Static RAM", 67, 114, 79, 14, kDisabled},
          {IDC_GB_SRAM_LABEL, ControlKind::Static, "Static RAM Filename", 157, 99, 114, 8, kCenter},
          {IDC_GB_SRAM_FILE, ControlKind::Edit, "", 156, 112, 116, 12},
          {IDC_GB_SRAM_BROWSE, ControlKind::PushButton, "...", 277, 112, 18, 12},
          // The last dump's or save's verdict, and what to do with its summary.
          {IDC_VERDICT, ControlKind::Static, "", 7, 137, 237, 22, kBorder | kVCenter | kNoPrefix},
          {IDC_COPY_REPORT, ControlKind::PushButton, "Copy Report", 248, 141, 52, 14, kDisabled},
          {IDC_OPEN_FOLDER, ControlKind::PushButton, "Open Folder", 304, 141, 52, 14, kDisabled},
          {IDC_GB_STATISTICS_LABEL, ControlKind::Static, "Statistics:", 7, 163, 133, 12, kCenter},
          {IDC_GB_STATUS_LABEL, ControlKind::Static, "Status:", 143, 163, 213, 12, kCenter},
          {IDC_GB_STATISTICS, ControlKind::Edit, "", 7, 178, 133, 111, kPane},
          {IDC_GB_STATUS, ControlKind::Edit, "", 143, 178, 213, 111, kPane},
          {IDC_PROGRESS, ControlKind::Progress, "", 143, 292, 213, 10},
          {IDC_PROGRESS_TEXT, ControlKind::Static, "", 143, 304, 213, 8, kNoWrap},
          {IDC_GB_SAVE, ControlKind::PushButton, "Save", 7, 315, 50, 14, kGroup},
          {IDC_GB_ANALYZE, ControlKind::PushButton, "Analyze", 66, 315, 50, 14, kDefault},
          {IDC_GB_ADVANCED, ControlKind::PushButton, "Advanced", 126, 315, 51, 14, kDisabled},
          {IDC_GB_PREFERENCES, ControlKind::PushButton, "Preferences", 187, 315, 50, 14},
          {IDC_GB_HELP, ControlKind::PushButton, "Help", 248, 315, 50, 14},
          {IDC_GB_MAIN_MENU, ControlKind::PushButton, "Main Menu", 307, 315, 49, 14},
      }};
  return tpl;
}

}  // namespace ostrel
