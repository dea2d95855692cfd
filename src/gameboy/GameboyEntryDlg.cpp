#include "gameboy/GameboyEntry.h"

namespace ostrel {

// Replaced by the real dialog.
void RunGameboyDialog(QWidget* owner) { (void)owner; }

}  // namespace ostrel
