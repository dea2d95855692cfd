#include "gui/snes/CSnesDlg.h"
#include "gui/snes/SnesEntry.h"

namespace ostrel {

void RunSnesDialog(QWidget* owner) {
  CSnesDlg dialog(owner);
  dialog.DoModal();
}

}  // namespace ostrel
