#include "snes/SnesEntry.h"

namespace ostrel {

// Replaced by the real dialog.
void RunSnesDialog(QWidget* owner) { (void)owner; }

}  // namespace ostrel
