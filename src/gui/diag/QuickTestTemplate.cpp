#include "gui/diag/QuickTestTemplate.h"

#include "diag/QuickTest.h"

namespace ostrel {

const DialogTemplate& QuickTestTemplate() {
  static const DialogTemplate tpl{
      IDD_QUICK_TEST,
      "Ostrel Quick Test",
      185,
      263,
      {"MS Sans Serif", 8},
      DialogFrame::Normal,
      {
          {IDC_QUICKTEST_PANE, ControlKind::Edit, "", 7, 7, 171, 170, kMultiline | kReadOnly | kVScroll},
          {IDC_PROGRESS, ControlKind::Progress, "", 7, 180, 171, 10},
          {IDC_PROGRESS_TEXT, ControlKind::Static, "", 7, 192, 171, 8, kNoWrap},
          {IDC_QUICKTEST_START, ControlKind::PushButton, "Start", 82, 205, 96, 15, kDefault},
          {IDC_QUICKTEST_PREFERENCES, ControlKind::PushButton, "Preferences", 82, 224, 47, 15},
          {IDC_QUICKTEST_HELP, ControlKind::PushButton, "Help", 131, 224, 47, 15},
          {IDC_QUICKTEST_DEBUG, ControlKind::PushButton, "Debug", 82, 242, 47, 15},
          {IDC_QUICKTEST_MAIN_MENU, ControlKind::PushButton, "Main Menu", 131, 242, 47, 15},
          {IDC_ANIMATE_QUICKTEST, ControlKind::Animation, "", 7, 207, 70, 48, kTransparent},
      }};
  return tpl;
}

}  // namespace ostrel
