#include "app/PlaceholderTemplates.h"

namespace ostrel {

namespace {
DialogTemplate Placeholder(int number, const char* caption, int w, int h) {
  return DialogTemplate{number,
                        caption,
                        w,
                        h,
                        {"MS Sans Serif", 8},
                        DialogFrame::Normal,
                        {
                            {1, ControlKind::PushButton, "OK", w - 57, 7, 50, 14, kDefault},
                            {2, ControlKind::PushButton, "Cancel", w - 57, 24, 50, 14},
                        }};
}
}  // namespace

const DialogTemplate& MasterSystemTemplate() {
  static const DialogTemplate tpl = Placeholder(IDD_MASTER_SYSTEM, "Sega Master System", 186, 95);
  return tpl;
}

const DialogTemplate& GenesisTemplate() {
  static const DialogTemplate tpl = Placeholder(IDD_GENESIS, "Genesis", 186, 95);
  return tpl;
}

const DialogTemplate& GameGearTemplate() {
  static const DialogTemplate tpl = Placeholder(IDD_GAME_GEAR, "Sega GameGear", 223, 118);
  return tpl;
}

}  // namespace ostrel
