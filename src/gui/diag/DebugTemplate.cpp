#include "gui/diag/DebugTemplate.h"

namespace ostrel {

namespace {

using K = ControlKind;

// A row of bit boxes, `count` wide from `firstId` (the most significant bit) at `x`.
void AddBitRow(std::vector<ControlTemplate>& controls, int firstId, int count, int x, int y, Style styles) {
  for (int i = 0; i < count; ++i) {
    controls.push_back({firstId + i, K::Edit, "", x + 10 * i, y, 9, 12, kCenter | kNumber | styles});
  }
}

// An In / Out radio pair with the "/" between them.
void AddDirection(std::vector<ControlTemplate>& controls, int inId, int outId, int y) {
  controls.push_back({inId, K::RadioButton, "In", 253, y, 22, 10, kGroup});
  controls.push_back({IDC_STATIC, K::Static, "/", 279, y + 1, 5, 8, kNoWrap});
  controls.push_back({outId, K::RadioButton, "Out", 289, y, 28, 10});
}

DialogTemplate MakePortGroupTemplate() {
  DialogTemplate t{IDD_PORT_GROUP, "", 327, 81, {}, DialogFrame::Child, {}};
  auto& c = t.controls;
  c.push_back({IDC_PORT_GROUP_BOX, K::GroupBox, "", 0, 0, 326, 81});
  // Some labels are wider than the old layout had them, so "Decimal:", "Port:" and the
  // two-digit pin ranges show whole in our font.
  c.push_back({IDC_STATIC, K::Static, "Pins:", 13, 10, 28, 8, kNoWrap});
  c.push_back({IDC_STATIC, K::Static, "Port:", 52, 10, 18, 8, kNoWrap});
  c.push_back({IDC_STATIC, K::Static, "Binary:", 81, 10, 78, 8, kNoWrap});
  c.push_back({IDC_STATIC, K::Static, "Decimal:", 165, 10, 36, 8, kNoWrap});
  c.push_back({IDC_STATIC, K::Static, "Hexidecimal:", 204, 10, 41, 8, kNoWrap});
  c.push_back({IDC_STATIC, K::Static, "Configuration:", 253, 10, 60, 8, kNoWrap});
  c.push_back({IDC_PINS_A, K::Static, "", 12, 25, 40, 8, kNoWrap});
  c.push_back({IDC_PINS_B, K::Static, "", 12, 38, 40, 8, kNoWrap});
  c.push_back({IDC_PINS_C, K::Static, "", 12, 58, 40, 8, kNoWrap});
  c.push_back({IDC_PINS_CH, K::Static, "", 12, 51, 40, 8, kNoWrap | kHidden});
  c.push_back({IDC_PINS_CL, K::Static, "", 12, 64, 40, 8, kNoWrap | kHidden});
  c.push_back({IDC_STATIC, K::Static, "A", 54, 25, 10, 8, kNoWrap});
  c.push_back({IDC_STATIC, K::Static, "B", 54, 38, 10, 8, kNoWrap});
  c.push_back({IDC_NAME_C, K::Static, "C", 54, 58, 10, 8, kNoWrap});
  c.push_back({IDC_NAME_CH, K::Static, "CH", 54, 51, 10, 8, kNoWrap | kHidden});
  c.push_back({IDC_NAME_CL, K::Static, "CL", 54, 64, 10, 8, kNoWrap | kHidden});
  // Row by row, so the tab order runs along each row.
  AddBitRow(c, IDC_BITS_A, 8, 80, 23, 0);
  c.push_back({IDC_DEC_A, K::Edit, "", 170, 23, 17, 12, kCenter | kNumber});
  c.push_back({IDC_HEX_A, K::Edit, "", 214, 23, 17, 12, kCenter});
  AddBitRow(c, IDC_BITS_B, 8, 80, 36, 0);
  c.push_back({IDC_DEC_B, K::Edit, "", 170, 36, 17, 12, kCenter | kNumber});
  c.push_back({IDC_HEX_B, K::Edit, "", 214, 36, 17, 12, kCenter});
  AddBitRow(c, IDC_BITS_CH, 4, 80, 49, kHidden);
  c.push_back({IDC_DEC_CH, K::Edit, "", 170, 49, 17, 12, kCenter | kNumber | kHidden});
  c.push_back({IDC_HEX_CH, K::Edit, "", 214, 49, 17, 12, kCenter | kHidden});
  AddBitRow(c, IDC_BITS_C, 8, 80, 55, 0);
  c.push_back({IDC_DEC_C, K::Edit, "", 170, 55, 17, 12, kCenter | kNumber});
  c.push_back({IDC_HEX_C, K::Edit, "", 214, 55, 17, 12, kCenter});
  AddBitRow(c, IDC_BITS_CL, 4, 120, 62, kHidden);
  c.push_back({IDC_DEC_CL, K::Edit, "", 170, 62, 17, 12, kCenter | kNumber | kHidden});
  c.push_back({IDC_HEX_CL, K::Edit, "", 214, 62, 17, 12, kCenter | kHidden});
  AddDirection(c, IDC_A_IN, IDC_A_OUT, 21);
  AddDirection(c, IDC_B_IN, IDC_B_OUT, 35);
  c.push_back({IDC_STATIC, K::Static, "Hi", 242, 51, 10, 8, kNoWrap});
  AddDirection(c, IDC_CH_IN, IDC_CH_OUT, 49);
  c.push_back({IDC_STATIC, K::Static, "Lo", 242, 65, 10, 8, kNoWrap});
  AddDirection(c, IDC_CL_IN, IDC_CL_OUT, 63);
  return t;
}

DialogTemplate MakeOutputBufferTemplate() {
  DialogTemplate t{IDD_OUTPUT_BUFFER, "", 176, 44, {}, DialogFrame::Child, {}};
  auto& c = t.controls;
  c.push_back({IDC_OUTPUT_BOX, K::GroupBox, "", 0, 0, 176, 44});
  c.push_back({IDC_STATIC, K::Static, "Binary:", 8, 12, 40, 8, kNoWrap});
  c.push_back({IDC_STATIC, K::Static, "Decimal:", 92, 12, 32, 8, kNoWrap});
  c.push_back({IDC_STATIC, K::Static, "Hexidecimal:", 130, 12, 44, 8, kNoWrap});
  AddBitRow(c, IDC_OUTPUT_BITS, 8, 7, 25, 0);
  c.push_back({IDC_OUTPUT_DEC, K::Edit, "", 97, 25, 17, 12, kCenter | kNumber});
  c.push_back({IDC_OUTPUT_HEX, K::Edit, "", 141, 25, 17, 12, kCenter});
  return t;
}

DialogTemplate MakeDebugSystemTemplate() {
  DialogTemplate t{IDD_DEBUG_SYSTEM, "Ostrel Debug System", 347, 239, {}, DialogFrame::Normal, {}};
  t.controls = {
      {IDC_DEBUG_QUICK_TEST, K::PushButton, "Quick Test", 6, 221, 46, 14},
      {IDC_DEBUG_DEBUG_TEST, K::PushButton, "Debug Test", 54, 221, 46, 14},
      {IDC_DEBUG_PULSE, K::PushButton, "Pulse", 102, 221, 47, 14},
      {IDC_DEBUG_RESET, K::PushButton, "Reset", 151, 221, 46, 14},
      {IDC_DEBUG_PREFERENCES, K::PushButton, "Preferences", 199, 221, 46, 14},
      {IDC_DEBUG_HELP, K::PushButton, "Help", 247, 221, 46, 14},
      {IDC_DEBUG_MAIN_MENU, K::PushButton, "Main Menu", 295, 221, 46, 14},
      {IDC_STATIC, K::Picture, "", 205, 176, 131, 39, 0, {}, 132},
  };
  return t;
}

DialogTemplate MakeDebugTestTemplate() {
  DialogTemplate t{IDD_DEBUG_TEST, "Ostrel Debug Test", 347, 156, {}, DialogFrame::Normal, {}};
  t.controls = {
      {IDC_DEBUGTEST_BACK, K::PushButton, "< &Back", 6, 137, 50, 14},
      {IDC_DEBUGTEST_NEXT, K::PushButton, "Next >", 63, 137, 50, 14},
      {IDC_DEBUGTEST_PREFERENCES, K::PushButton, "Preferences", 120, 137, 50, 14},
      {IDC_DEBUGTEST_HELP, K::PushButton, "Help", 177, 137, 50, 14},
      {IDC_DEBUGTEST_DEBUG, K::PushButton, "Debug", 234, 137, 50, 14},
      {IDC_DEBUGTEST_MAIN_MENU, K::PushButton, "Main Menu", 291, 137, 50, 14},
      // The clip is opened by the dialog once the warning has been answered.
      {IDC_DEBUGTEST_ANIMATION, K::Animation, "", 32, 97, 27, 25, kTransparent},
      {IDC_DEBUGTEST_TEXT, K::Static, "", 102, 94, 204, 33, kCenter | kNoPrefix},
  };
  return t;
}

}  // namespace

const DialogTemplate& PortGroupTemplate() {
  static const DialogTemplate t = MakePortGroupTemplate();
  return t;
}

const DialogTemplate& OutputBufferTemplate() {
  static const DialogTemplate t = MakeOutputBufferTemplate();
  return t;
}

const DialogTemplate& DebugSystemTemplate() {
  static const DialogTemplate t = MakeDebugSystemTemplate();
  return t;
}

const DialogTemplate& DebugTestTemplate() {
  static const DialogTemplate t = MakeDebugTestTemplate();
  return t;
}

}  // namespace ostrel
