#include "nes/CNesDlg.h"
#include "nes/NesEntry.h"

namespace ostrel {

void RunNesDialog(QWidget* owner) {
  CNesDlg dialog(owner);
  dialog.DoModal();
}

}  // namespace ostrel
