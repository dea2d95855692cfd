#include "gui/diag/CDebugDlg.h"
#include "gui/diag/DebugSystemEntry.h"

namespace ostrel {

void RunDebugSystemDialog(QWidget* owner) {
  CDebugDlg dlg(owner);
  dlg.DoModal();
}

}  // namespace ostrel
