#include "diag/DebugSystemEntry.h"

#include "diag/CQuickTestDlg.h"

namespace ostrel {

// Until the Debug System panel exists, its button runs the Quick Test directly.
void RunDebugSystemDialog(QWidget* owner) {
  CQuickTestDlg dlg(owner);
  dlg.DoModal();
}

}  // namespace ostrel
