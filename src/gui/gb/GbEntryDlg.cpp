#include "gui/gb/CGameboyDlg.h"
#include "gui/gb/GbEntry.h"

namespace ostrel {

void RunGbDialog(QWidget* owner) {
  CGameboyDlg dialog(owner);
  dialog.DoModal();
}

}  // namespace ostrel
