#include "ui/OperationDlg.h"

#include "ui/Services.h"

namespace ostrel {

COperationDlg::COperationDlg(const DialogTemplate& tpl, QWidget* owner, OperationFamily family,
                             BackgroundOperation::Hooks hooks, OperationButtons buttons)
    : CDialog(tpl, owner), op_(*this, Dispatcher(), std::move(family), std::move(hooks)) {
  SetSharedButtons(buttons.preferences, buttons.help);
  if (buttons.mainMenu) On(buttons.mainMenu, Notify::Clicked, [this] { OnMainMenu(); });
  SetHandlers<COperationDlg>({
      {WM_OPERATION_STARTED, &COperationDlg::OnOperationStarted},
      {WM_OPERATION_FINISHED, &COperationDlg::OnOperationFinished},
  });
}

COperationDlg::~COperationDlg() = default;

void COperationDlg::OnCancel() {
  if (!op_.MayClose()) {
    Beep();
    return;
  }
  op_.JoinFinished();
  EndDialog(IDCANCEL);
}

void COperationDlg::OnMainMenu() {
  if (op_.AnyRunning()) return;  // the button is disabled while an operation runs
  op_.JoinFinished();
  EndDialog(IDOK);
}

void COperationDlg::OnOperationStarted(int wParam, int lParam) {
  (void)wParam;
  op_.HandleStarted(lParam);
}

void COperationDlg::OnOperationFinished(int wParam, int lParam) {
  op_.HandleFinished(wParam != 0, lParam);
}

}  // namespace ostrel
