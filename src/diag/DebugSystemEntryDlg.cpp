#include "diag/DebugSystemEntry.h"

namespace ostrel {

// Replaced by the real dialog.
void RunDebugSystemDialog(QWidget* owner) { (void)owner; }

}  // namespace ostrel
