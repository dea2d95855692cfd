#include "gameboy/GameboyEntry.h"

#include "gameboy/CGameboyDlg.h"

namespace ostrel {

void RunGameboyDialog(QWidget* owner) {
  CGameboyDlg dialog(owner);
  dialog.DoModal();
}

}  // namespace ostrel
