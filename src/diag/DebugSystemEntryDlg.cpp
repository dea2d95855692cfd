#include "diag/CDebugDlg.h"
#include "diag/DebugSystemEntry.h"

namespace ostrel {

void RunDebugSystemDialog(QWidget* owner) {
  CDebugDlg dlg(owner);
  dlg.DoModal();
}

}  // namespace ostrel
