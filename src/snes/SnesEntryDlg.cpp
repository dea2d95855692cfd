#include "snes/CSnesDlg.h"
#include "snes/SnesEntry.h"

namespace ostrel {

void RunSnesDialog(QWidget* owner) {
  CSnesDlg dialog(owner);
  dialog.DoModal();
}

}  // namespace ostrel
