#include "gui/nes/CNesDlg.h"
#include "gui/nes/NesEntry.h"

namespace ostrel {

void RunNesDialog(QWidget* owner) {
  CNesDlg dialog(owner);
  dialog.DoModal();
}

}  // namespace ostrel
