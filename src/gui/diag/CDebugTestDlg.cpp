#include "gui/diag/CDebugTestDlg.h"

#include "diag/DebugTestSteps.h"
#include "gui/diag/COutputBufferView.h"
#include "gui/diag/CPortGroupView.h"
#include "gui/diag/DebugTemplate.h"
#include "ui/Controls.h"
#include "ui/Services.h"

namespace ostrel {

namespace {
constexpr int kHelpTopic = 65;
constexpr int kClip = 172;
// Pixel rectangles in the dialog's client area: the port views fill the upper part, the
// smaller output view sits centred in it.
const QRect kPortViewRect(QPoint(15, 5), QPoint(504 - 1, 137 - 1));
const QRect kOutputViewRect(QPoint(128, 35), QPoint(392 - 1, 107 - 1));
}  // namespace

CDebugTestDlg::CDebugTestDlg(QWidget* owner) : CDialog(DebugTestTemplate(), owner) {
  SetHelpTopic(kHelpTopic);
  SetSharedButtons(0, IDC_DEBUGTEST_HELP);
  SetHandlers<CDebugTestDlg>({
      {IDC_DEBUGTEST_NEXT, Notify::Clicked, &CDebugTestDlg::OnNext},
      {IDC_DEBUGTEST_BACK, Notify::Clicked, &CDebugTestDlg::OnBack},
      {IDC_DEBUGTEST_PREFERENCES, Notify::Clicked, &CDebugTestDlg::OnPreferences},
      {IDC_DEBUGTEST_DEBUG, Notify::Clicked, &CDebugTestDlg::OnDebug},
      {IDC_DEBUGTEST_MAIN_MENU, Notify::Clicked, &CDebugTestDlg::OnMainMenu},
  });
}

CDebugTestDlg::~CDebugTestDlg() = default;

bool CDebugTestDlg::OnInitDialog() {
  if (!ConfirmWarning(*this, kDebugTestWarningText, kDebugTestWarningCaption)) {
    EndDialog(IDCANCEL);
    return false;
  }
  // Display only: every port shown as an output, read-only, port C as one row.
  auto makePortView = [this](const char* title, int firstPin) {
    auto view = std::make_unique<CPortGroupView>(this);
    view->SetTitle(title);
    view->SetFirstPin(firstPin);
    view->Create(kPortViewRect);
    view->SetLocked(true);
    view->SetDirections(false, false, false, false);
    view->UpdateControlStates();
    return view;
  };
  firstView_ = makePortView(kFirstPpiTitle, kFirstPpiFirstPin);
  secondView_ = makePortView(kSecondPpiTitle, kSecondPpiFirstPin);
  outputView_ = std::make_unique<COutputBufferView>(this);
  outputView_->SetTitle(kOutputBufferTitle);
  outputView_->SetFirstPin(kOutputBufferFirstPin);
  outputView_->Create(kOutputViewRect);
  outputView_->SetLocked(true);
  outputView_->UpdateReadOnly();

  if (AnimationControl* clip = Animation(IDC_DEBUGTEST_ANIMATION)) clip->Open(kClip);

  PerformWrites(DebugTestOpeningWrites());
  step_ = 0;
  Next();
  return true;
}

void CDebugTestDlg::Next() {
  if (step_ >= kDebugTestCompletionStep) return;
  ++step_;
  const DebugTestStep step = DebugTestStepAt(step_);
  outputView_->setVisible(step.view == DebugTestView::OutputBuffer);
  secondView_->setVisible(step.view == DebugTestView::SecondPpi);
  firstView_->setVisible(step.view == DebugTestView::FirstPpi);
  Enable(IDC_DEBUGTEST_BACK, step.backEnabled);
  Enable(IDC_DEBUGTEST_NEXT, step.nextEnabled);
  value_ = step.value;
  scratch_ = step.instruction;
  SetText(IDC_DEBUGTEST_TEXT, scratch_);
  switch (step.view) {
    case DebugTestView::OutputBuffer: outputView_->SetValue(step.latch); break;
    case DebugTestView::SecondPpi: secondView_->SetValues(step.ports); break;
    case DebugTestView::FirstPpi: firstView_->SetValues(step.ports); break;
  }
  PerformWrites(step.writes);
}

void CDebugTestDlg::OnBack() {
  if (step_ <= kDebugTestIntroStep) return;
  // The previous step is performed in full, as Next performed it on the way forward.
  step_ -= 2;
  Next();
}

void CDebugTestDlg::OnPreferences() {
  RunPreferences(this);
  // The current step again, on the card address now in force.
  --step_;
  Next();
}

}  // namespace ostrel
