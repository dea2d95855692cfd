#include "gui/diag/CQuickTestDlg.h"

#include "gui/diag/QuickTestTemplate.h"
#include "ui/Controls.h"
#include "ui/Services.h"

namespace ostrel {

namespace {
constexpr int kHelpTopic = 59;
constexpr int kAnimation = 172;
constexpr int kCode = 0;
}  // namespace

CQuickTestDlg::CQuickTestDlg(QWidget* owner)
    : CDialog(QuickTestTemplate(), owner),
      op_(*this, Dispatcher(), QuickTestFamily(),
          BackgroundOperation::Hooks{
              [this] { UpdateButtons(); }, [this](int) { test_.ClearSummary(); }, {}}) {
  SetHelpTopic(kHelpTopic);
  SetHandlers<CQuickTestDlg>({
      {IDC_QUICKTEST_START, Notify::Clicked, &CQuickTestDlg::OnStart},
      {IDC_QUICKTEST_PREFERENCES, Notify::Clicked, &CQuickTestDlg::OnPreferences},
      {IDC_QUICKTEST_HELP, Notify::Clicked, &CQuickTestDlg::OnHelp},
      {IDC_QUICKTEST_DEBUG, Notify::Clicked, &CQuickTestDlg::OnDebug},
      {IDC_QUICKTEST_MAIN_MENU, Notify::Clicked, &CQuickTestDlg::OnMainMenu},
      {WM_OPERATION_STARTED, &CQuickTestDlg::OnOperationStarted},
      {WM_OPERATION_FINISHED, &CQuickTestDlg::OnOperationFinished},
  });
}

CQuickTestDlg::~CQuickTestDlg() = default;

bool CQuickTestDlg::OnInitDialog() {
  if (!ConfirmWarning(*this, kQuickTestWarningText, kQuickTestWarningCaption)) {
    OnCancel();  // nothing runs yet, so this closes with IDCANCEL
    return true;
  }
  if (AnimationControl* a = Animation(IDC_ANIMATE_QUICKTEST)) a->Open(kAnimation);
  AppendToPane(IDC_QUICKTEST_PANE, kQuickTestIntro);
  UpdateButtons();
  return true;
}

void CQuickTestDlg::UpdateButtons() {
  const bool running = op_.AnyRunning();
  SetText(IDC_QUICKTEST_START, running ? "Stop" : "Start");
  for (int id :
       {IDC_QUICKTEST_PREFERENCES, IDC_QUICKTEST_HELP, IDC_QUICKTEST_MAIN_MENU, IDC_QUICKTEST_DEBUG}) {
    Enable(id, !running);
  }
}

void CQuickTestDlg::OnStart() {
  op_.StartOrStop(kCode, [this](JobContext& ctx) { return test_.Run(ctx); });
}

void CQuickTestDlg::OnOperationStarted(int, int lParam) {
  op_.HandleStarted(lParam);
}

void CQuickTestDlg::OnOperationFinished(int wParam, int lParam) {
  op_.HandleFinished(wParam != 0, lParam);
}

void CQuickTestDlg::OnCancel() {
  if (!op_.MayClose()) {
    Beep();
    return;
  }
  op_.JoinFinished();
  CDialog::OnCancel();
}

void CQuickTestDlg::OnPreferences() {
  RunPreferences(this);
}

void CQuickTestDlg::OnHelp() {
  ShowHelp(this, kHelpTopic);
}

void CQuickTestDlg::OnDebug() {
  OnCancel();
}

void CQuickTestDlg::OnMainMenu() {
  if (op_.AnyRunning()) return;  // the button is disabled while the test runs
  op_.JoinFinished();
  EndDialog(IDOK);
}

}  // namespace ostrel
