#include "snes/SnesEntry.h"

#include "snes/CSnesDlg.h"

namespace ostrel {

void RunSnesDialog(QWidget* owner) {
  CSnesDlg dialog(owner);
  dialog.DoModal();
}

}  // namespace ostrel
