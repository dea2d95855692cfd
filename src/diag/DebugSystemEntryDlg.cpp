#include "diag/DebugSystemEntry.h"

#include "diag/CDebugDlg.h"

namespace ostrel {

void RunDebugSystemDialog(QWidget* owner) {
  CDebugDlg dlg(owner);
  dlg.DoModal();
}

}  // namespace ostrel
