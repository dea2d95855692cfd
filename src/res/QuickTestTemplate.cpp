#include "res/QuickTestTemplate.h"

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
          {IDC_QUICKTEST_PANE, ControlKind::Edit, "", 7, 7, 171, 170,
           kMultiline | kReadOnly | kVScroll | kMonospace},
          {IDC_QUICKTEST_START, ControlKind::PushButton, "Start", 94, 183, 84, 15, kDefault},
          {IDC_QUICKTEST_PREFERENCES, ControlKind::PushButton, "Preferences", 94, 202, 41, 15},
          {IDC_QUICKTEST_HELP, ControlKind::PushButton, "Help", 137, 202, 41, 15},
          {IDC_QUICKTEST_DEBUG, ControlKind::PushButton, "Debug", 94, 220, 41, 15},
          {IDC_QUICKTEST_MAIN_MENU, ControlKind::PushButton, "Main Menu", 137, 220, 41, 15},
          {IDC_ANIMATE_QUICKTEST, ControlKind::Animation, "", 7, 183, 80, 52, kTransparent | kAutoPlay},
      }};
  return tpl;
}

}  // namespace ostrel
