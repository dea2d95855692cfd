#include "gui/nes/NesTemplate.h"

#include "nes/NesControls.h"
#include "nes/NesMappers.h"

namespace ostrel {

namespace {

std::vector<std::string> MapperItems() {
  std::vector<std::string> items;
  for (const NesMapperItem& m : NesMapperCatalogue()) items.push_back(m.itemText);
  return items;
}

}  // namespace

const DialogTemplate& NesTemplate() {
  constexpr Style kPane = kMultiline | kReadOnly | kVScroll | kWantReturn;
  static const DialogTemplate tpl{
      IDD_NES,
      "Ostrel Nintendo Entertainment System",
      363,
      344,
      {"MS Sans Serif", 8},
      DialogFrame::Normal,
      {
          {IDC_NES_PICTURE, ControlKind::Picture, "", 7, 7, 131, 39, 0, {}, kNesPicture},
          {IDC_NES_IMAGE_GROUP, ControlKind::GroupBox, "NES Cartridge Image Info", 144, 3, 149, 45},
          {IDC_NES_FILENAME, ControlKind::Edit, "", 149, 14, 116, 12, kGroup},
          {IDC_NES_BROWSE, ControlKind::PushButton, "...", 270, 14, 18, 12},
          {IDC_NES_INES, ControlKind::RadioButton, "iNES", 152, 31, 32, 10, kGroup},
          {IDC_NES_RAW, ControlKind::RadioButton, "Raw", 184, 31, 31, 10},
          {IDC_NES_TRAINER, ControlKind::CheckBox, "512-byte Trainer", 221, 31, 69, 10, kGroup},
          {IDC_NES_VERIFY_GROUP, ControlKind::GroupBox, "Verify", 299, 3, 57, 45},
          {IDC_VERIFY_NONE, ControlKind::RadioButton, "None", 306, 16, 43, 9, kGroup},
          {IDC_VERIFY, ControlKind::RadioButton, "Verify", 306, 26, 43, 9},
          {IDC_VERIFY_X2, ControlKind::RadioButton, "Verify x2", 306, 36, 43, 9},
          {IDC_NES_MEMORY_GROUP, ControlKind::GroupBox, "Memory", 7, 50, 349, 90, kGroup},
          // Three lines of text: a little taller than the box's 24 units so the last one shows.
          {IDC_STATIC, ControlKind::Static, "iNES Memory Mapper", 13, 63, 26, 27},
          {IDC_NES_MAPPER, ControlKind::ComboBox, "", 49, 66, 25, 64, kDropDownList | kVScroll,
           MapperItems()},
          {IDC_NES_MAPPER_TEXT, ControlKind::Static, "MMC Example Text", 13, 91, 75, 19},
          {IDC_STATIC, ControlKind::Static, "Program Banks", 93, 66, 31, 16, kCenter},
          {IDC_NES_PRG_BANKS, ControlKind::ComboBox, "", 128, 69, 25, 30, kSort | kVScroll, {kNesUnknown}},
          {IDC_STATIC, ControlKind::Static, "Program\nBank Size (kb)", 165, 66, 53, 16, kCenter},
          {IDC_NES_PRG_BANK_SIZE,
           ControlKind::ComboBox,
           "",
           222,
           69,
           25,
           64,
           kDropDownList,
           {"16", "32", kNesUnknown}},
          {IDC_STATIC, ControlKind::Static, "Mirroring", 268, 71, 26, 8, kCenter},
          {IDC_NES_MIRRORING,
           ControlKind::ComboBox,
           "",
           301,
           69,
           49,
           64,
           kDropDownList,
           {kNesVertical, kNesHorizontal}},
          {IDC_STATIC, ControlKind::Static, "Character Banks", 93, 86, 31, 16, kCenter},
          {IDC_NES_CHR_BANKS, ControlKind::ComboBox, "", 128, 89, 25, 30, kSort | kVScroll, {kNesUnknown}},
          {IDC_STATIC, ControlKind::Static, "Character\nBank Size (kb)", 165, 86, 53, 16, kCenter},
          {IDC_NES_CHR_BANK_SIZE,
           ControlKind::ComboBox,
           "",
           222,
           89,
           25,
           56,
           kDropDownList,
           {" 2", " 4", " 8", kNesUnknown}},
          {IDC_STATIC, ControlKind::Static, "Video Memory", 268, 86, 26, 16, kCenter},
          {IDC_NES_VIDEO_MEMORY,
           ControlKind::ComboBox,
           "",
           301,
           89,
           49,
           64,
           kDropDownList,
           {kNesVideoRam, kNesVideoRom, kNesVideoUnknown}},
          // The board wiring (NES 2.0 submapper) of mappers that come in several.
          {IDC_STATIC, ControlKind::Static, "Wiring", 268, 108, 26, 8, kCenter},
          {IDC_NES_SUBMAPPER,
           ControlKind::ComboBox,
           "",
           301,
           105,
           49,
           64,
           kDropDownList,
           {kNesUnknown, "0", "1", "2", "3"}},
          {IDC_NES_SEPARATOR, ControlKind::Frame, "", 10, 122, 344, 1},
          {IDC_NES_BATTERY, ControlKind::CheckBox, "Cartridge Contains Battery RAM", 13, 126, 116, 10,
           kGroup},
          {IDC_NES_FOUR_SCREEN, ControlKind::CheckBox, "Cartridge Contains Four-screen VRAM Layout", 131, 126,
           156, 10},
          {IDC_NES_NES2, ControlKind::CheckBox, "NES 2.0 Header", 289, 126, 62, 10},
          // The last dump's or save's verdict, and what to do with its summary.
          {IDC_VERDICT, ControlKind::Static, "", 7, 144, 237, 22, kBorder | kVCenter | kNoPrefix},
          {IDC_COPY_REPORT, ControlKind::PushButton, "Copy Report", 248, 148, 52, 14, kDisabled},
          {IDC_OPEN_FOLDER, ControlKind::PushButton, "Open Folder", 304, 148, 52, 14, kDisabled},
          {IDC_STATIC, ControlKind::Static, "Statistics:", 7, 171, 133, 12, kCenter},
          {IDC_STATIC, ControlKind::Static, "Status:", 144, 171, 213, 12, kCenter},
          {IDC_NES_STATISTICS, ControlKind::Edit, "", 7, 186, 133, 111, kPane},
          {IDC_NES_STATUS, ControlKind::Edit, "", 144, 186, 213, 111, kPane},
          {IDC_PROGRESS, ControlKind::Progress, "", 144, 300, 213, 10},
          {IDC_PROGRESS_TEXT, ControlKind::Static, "", 144, 312, 213, 8, kNoWrap},
          {IDC_NES_SRAM_SAVE, ControlKind::PushButton, "Save Battery RAM", 7, 263, 81, 14, kHidden | kGroup},
          {IDC_NES_SRAM_RESTORE, ControlKind::PushButton, "Restore Battery RAM", 96, 263, 82, 14, kHidden},
          {IDC_NES_SRAM_TEST, ControlKind::PushButton, "Test Battery RAM", 186, 263, 81, 14, kHidden},
          {IDC_NES_SRAM_CLEAR, ControlKind::PushButton, "Clear Battery RAM", 275, 263, 81, 14, kHidden},
          {IDC_NES_READ, ControlKind::PushButton, "Read PRG/CHR", 7, 282, 81, 14, kHidden | kGroup},
          {IDC_NES_WRITE, ControlKind::PushButton, "Write PRG/CHR", 96, 282, 82, 14, kHidden},
          {IDC_NES_CHECKSUM, ControlKind::PushButton, "Checksum PRG/CHR", 186, 282, 81, 14, kHidden},
          {IDC_NES_SAVE_BANK, ControlKind::PushButton, "Save PRG/CHR", 275, 282, 81, 14, kHidden},
          {IDC_NES_SAVE, ControlKind::PushButton, "Save", 7, 323, 50, 14, kGroup},
          {IDC_NES_ANALYZE, ControlKind::PushButton, "Analyze", 66, 323, 50, 14, kDefault},
          {IDC_NES_ADVANCED, ControlKind::PushButton, "Advanced", 126, 323, 51, 14},
          {IDC_NES_PREFERENCES, ControlKind::PushButton, "Preferences", 188, 323, 50, 14},
          {IDC_NES_HELP, ControlKind::PushButton, "Help", 248, 323, 50, 14},
          {IDC_NES_MAIN_MENU, ControlKind::PushButton, "Main Menu", 307, 323, 49, 14},
      }};
  return tpl;
}

const DialogTemplate& NesChecksumTemplate() {
  static const DialogTemplate tpl{
      IDD_NES_CHECKSUM,
      "Ostrel NES PRG/CHR Checksum",
      165,
      86,
      {"MS Sans Serif", 8},
      DialogFrame::Normal,
      {
          // The icon (kNesChecksumIconRect) is drawn by the dialog: pictures here are bitmaps.
          {IDC_STATIC, ControlKind::Static, "Calculate Checksum of ???", 54, 11, 87, 8},
          {IDC_NES_PRG_CHECKSUM, ControlKind::PushButton, "Program Checksum", 7, 28, 73, 14,
           kDefault | kGroup},
          {IDC_NES_CHR_CHECKSUM, ControlKind::PushButton, "Character Checksum", 85, 28, 73, 14, kDefault},
          {IDC_NES_PREFERENCES, ControlKind::PushButton, "Preferences", 7, 47, 73, 14},
          {IDC_NES_HELP, ControlKind::PushButton, "Help", 85, 47, 73, 14},
          {IDC_ADV_OK, ControlKind::PushButton, "OK", 7, 65, 151, 14},
      }};
  return tpl;
}

const DialogTemplate& NesAdvancedTemplate() {
  static const DialogTemplate tpl{
      IDD_NES_ADVANCED,
      "",
      224,
      108,
      {"MS Sans Serif", 8},
      DialogFrame::Normal,
      {
          {IDC_STATIC, ControlKind::GroupBox, "Memory", 7, 7, 56, 40},
          {IDC_ADV_PROGRAM, ControlKind::RadioButton, "Program", 13, 20, 42, 10, kGroup},
          {IDC_ADV_CHARACTER, ControlKind::RadioButton, "Character", 13, 31, 47, 10},
          {IDC_ADV_FILE_GROUP, ControlKind::GroupBox, "Bank Filename", 68, 7, 149, 40},
          {IDC_ADV_FILENAME, ControlKind::Edit, "", 74, 23, 116, 12, kGroup},
          {IDC_ADV_BROWSE, ControlKind::PushButton, "...", 194, 23, 18, 12},
          {IDC_ADV_VALUES_GROUP, ControlKind::GroupBox, "Values", 7, 51, 210, 31},
          {IDC_ADV_ADDRESS_LABEL, ControlKind::Static, "Address", 14, 64, 25, 8},
          {IDC_ADV_ADDRESS, ControlKind::Edit, "", 44, 62, 26, 12, kGroup},
          {IDC_STATIC, ControlKind::Static, "h", 73, 64, 8, 8},
          {IDC_ADV_VALUE_LABEL, ControlKind::Static, "Value", 89, 64, 20, 8},
          {IDC_ADV_VALUE, ControlKind::Edit, "", 112, 62, 16, 12, kGroup},
          {IDC_STATIC, ControlKind::Static, "h", 131, 64, 8, 8},
          {IDC_ADV_LENGTH_LABEL, ControlKind::Static, "Length", 148, 64, 22, 8},
          {IDC_ADV_LENGTH,
           ControlKind::ComboBox,
           "",
           174,
           62,
           25,
           67,
           kDropDownList | kSort,
           {" 4", " 8", "16", "32"}},
          {IDC_ADV_KB_LABEL, ControlKind::Static, "kB", 202, 64, 9, 8},
          {IDC_ADV_COMMAND, ControlKind::PushButton, "Command", 7, 87, 50, 14, kDefault | kGroup},
          {IDC_NES_PREFERENCES, ControlKind::PushButton, "Preferences", 60, 87, 51, 14},
          {IDC_NES_HELP, ControlKind::PushButton, "Help", 114, 87, 50, 14},
          {IDC_ADV_OK, ControlKind::PushButton, "OK", 167, 87, 50, 14},
      }};
  return tpl;
}

}  // namespace ostrel
