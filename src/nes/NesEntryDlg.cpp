#include "nes/NesEntry.h"

namespace ostrel {

// Replaced by the real dialog.
void RunNesDialog(QWidget* owner) {
  (void)owner;
}

}  // namespace ostrel
