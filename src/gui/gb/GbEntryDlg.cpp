#include "gui/gb/CGameboyDlg.h"
#include "gui/gb/GbEntry.h"

namespace ostrel {

void RunGameboyDialog(QWidget* owner) {
  CGameboyDlg dialog(owner);
  dialog.DoModal();
}

}  // namespace ostrel
