#include "gui/diag/QuickTestTemplate.h"

#include "diag/QuickTest.h"

namespace ostrel {

const DialogTemplate& QuickTestTemplate() {
  static const DialogTemplate tpl{
      IDD_QUICK_TEST,
      "Ostrel Quick Test",
      185,
      241,
      {"MS Sans Serif", 8},
      DialogFrame::Normal,
      {
          {IDC_QUICKTEST_PANE, ControlKind::Edit, "", 7, 7, 171, 170, kMultiline | kReadOnly | kVScroll},
          {IDC_QUICKTEST_START, ControlKind::PushButton, "Start", 82, 183, 96, 15, kDefault},
          {IDC_QUICKTEST_PREFERENCES, ControlKind::PushButton, "Preferences", 82, 202, 47, 15},
          {IDC_QUICKTEST_HELP, ControlKind::PushButton, "Help", 131, 202, 47, 15},
          {IDC_QUICKTEST_DEBUG, ControlKind::PushButton, "Debug", 82, 220, 47, 15},
          {IDC_QUICKTEST_MAIN_MENU, ControlKind::PushButton, "Main Menu", 131, 220, 47, 15},
          {IDC_ANIMATE_QUICKTEST, ControlKind::Animation, "", 7, 185, 70, 48, kTransparent},
      }};
  return tpl;
}

}  // namespace ostrel
