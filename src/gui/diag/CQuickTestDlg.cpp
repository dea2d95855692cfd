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
    : COperationDlg(
          QuickTestTemplate(), owner, QuickTestFamily(),
          BackgroundOperation::Hooks{[this] { UpdateButtons(); }, [this](int) { test_->ClearSummary(); }, {}},
          {IDC_QUICKTEST_PREFERENCES, IDC_QUICKTEST_HELP, IDC_QUICKTEST_MAIN_MENU}) {
  SetHelpTopic(kHelpTopic);
  SetHandlers<CQuickTestDlg>({
      {IDC_QUICKTEST_START, Notify::Clicked, &CQuickTestDlg::OnStart},
      {IDC_QUICKTEST_DEBUG, Notify::Clicked, &CQuickTestDlg::OnDebug},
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
  op_.StartOrStop(kCode, [test = test_](JobContext& ctx) { return test->Run(ctx); });
}

void CQuickTestDlg::OnDebug() {
  OnCancel();
}

}  // namespace ostrel
