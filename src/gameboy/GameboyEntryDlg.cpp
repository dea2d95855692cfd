#include "gameboy/CGameboyDlg.h"
#include "gameboy/GameboyEntry.h"

namespace ostrel {

void RunGameboyDialog(QWidget* owner) {
  CGameboyDlg dialog(owner);
  dialog.DoModal();
}

}  // namespace ostrel
