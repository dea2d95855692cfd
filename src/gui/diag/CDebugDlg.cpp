#include "gui/diag/CDebugDlg.h"

#include <algorithm>

#include "core/Settings.h"
#include "diag/DebugPulse.h"
#include "gui/diag/CDebugTestDlg.h"
#include "gui/diag/COutputBufferView.h"
#include "gui/diag/CPortGroupView.h"
#include "gui/diag/CQuickTestDlg.h"
#include "gui/diag/DebugTemplate.h"
#include "ui/Services.h"

namespace ostrel {

namespace {

constexpr int kHelpTopic = 58;
constexpr int kPulseTimer = 1;
// Window timers never fired faster than this; a zero period would spin the UI thread on
// ticks instead of letting it breathe between them.
constexpr int32_t kShortestPulsePeriod = 10;
constexpr const char* kPulseCaption = "Pulse";
constexpr const char* kStopCaption = "Stop!";
constexpr const char* kWarningText =
    "Before debugging an Ostrel card, it is\nrecommended that any attached Ostrel\nextension be "
    "removed!\n\nDo you wish to continue?";
constexpr const char* kWarningCaption = "Ostrel Debug Warning!";

// Everything but Pulse, disabled while pulsing.
constexpr int kOtherButtons[] = {IDC_DEBUG_QUICK_TEST,  IDC_DEBUG_DEBUG_TEST, IDC_DEBUG_RESET,
                                 IDC_DEBUG_PREFERENCES, IDC_DEBUG_HELP,       IDC_DEBUG_MAIN_MENU};

// A rectangle in pixels of the panel's client area, given as left, top, right, bottom.
QRect Pixels(int left, int top, int right, int bottom) {
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

CDebugDlg::CDebugDlg(QWidget* owner) : CDialog(DebugSystemTemplate(), owner) {
  SetHelpTopic(kHelpTopic);
  SetSharedButtons(IDC_DEBUG_PREFERENCES, IDC_DEBUG_HELP);
  SetHandlers<CDebugDlg>({
      {IDC_DEBUG_PULSE, Notify::Clicked, &CDebugDlg::OnPulse},
      {IDC_DEBUG_PULSE, Notify::DoubleClicked, &CDebugDlg::OnPulseDoubleClick},
      {IDC_DEBUG_RESET, Notify::Clicked, &CDebugDlg::OnReset},
      {IDC_DEBUG_QUICK_TEST, Notify::Clicked, &CDebugDlg::OnQuickTest},
      {IDC_DEBUG_DEBUG_TEST, Notify::Clicked, &CDebugDlg::OnDebugTest},
      {IDC_DEBUG_MAIN_MENU, Notify::Clicked, &CDebugDlg::OnMainMenu},
  });
}

CDebugDlg::~CDebugDlg() {
  KillTimer(kPulseTimer);
}

bool CDebugDlg::OnInitDialog() {
  if (!ConfirmWarning(*this, kWarningText, kWarningCaption)) {
    EndDialog(IDOK);
    return false;
  }
  // Second 8255 on top, first below, the latch at the bottom; each resets itself.
  secondView_ = std::make_unique<CPortGroupView>(this);
  secondView_->SetTitle(kSecondPpiTitle);
  secondView_->SetFirstPin(kSecondPpiFirstPin);
  secondView_->Create(Pixels(15, 5, 504, 137));
  firstView_ = std::make_unique<CPortGroupView>(this);
  firstView_->SetTitle(kFirstPpiTitle);
  firstView_->SetFirstPin(kFirstPpiFirstPin);
  firstView_->Create(Pixels(15, 141, 504, 273));
  outputView_ = std::make_unique<COutputBufferView>(this);
  outputView_->SetTitle(kOutputBufferTitle);
  outputView_->SetFirstPin(kOutputBufferFirstPin);
  outputView_->Create(Pixels(15, 277, 279, 349));
  return true;
}

bool CDebugDlg::IsPulsing() const {
  return Text(IDC_DEBUG_PULSE) == kStopCaption;
}

void CDebugDlg::PulseTick() {
  if (!firstView_) return;
  PortValues first = firstView_->GetValues();
  PortValues second = secondView_->GetValues();
  PulseCard(firstView_->GetDirections(), first, secondView_->GetDirections(), second,
            outputView_->GetValue());
  firstView_->SetValues(first);
  secondView_->SetValues(second);
}

void CDebugDlg::OnTimer(int timerId) {
  if (timerId == kPulseTimer) PulseTick();
}

void CDebugDlg::OnPulse() {
  scratch_ = Text(IDC_DEBUG_PULSE);
  if (scratch_ == kPulseCaption) {
    PulseTick();
    return;
  }
  SetText(IDC_DEBUG_PULSE, kPulseCaption);
  KillTimer(kPulseTimer);
  SetLockedAll(false);
  EnableButtons(true);
}

void CDebugDlg::OnPulseDoubleClick() {
  scratch_ = Text(IDC_DEBUG_PULSE);
  if (scratch_ == kStopCaption) return;
  SetText(IDC_DEBUG_PULSE, kStopCaption);
  EnableButtons(false);
  SetLockedAll(true);
  SetTimer(kPulseTimer, std::max(kShortestPulsePeriod, TheSettings().PulsateDelay.load()));
}

void CDebugDlg::SetLockedAll(bool locked) {
  if (!firstView_) return;
  firstView_->SetLocked(locked);
  firstView_->UpdateControlStates();
  secondView_->SetLocked(locked);
  secondView_->UpdateControlStates();
  outputView_->SetLocked(locked);
  outputView_->UpdateReadOnly();
}

void CDebugDlg::EnableButtons(bool enable) {
  for (int id : kOtherButtons) Enable(id, enable);
}

void CDebugDlg::OnReset() {
  if (!firstView_) return;
  firstView_->Reset();
  secondView_->Reset();
  outputView_->Reset();
}

void CDebugDlg::OnQuickTest() {
  CQuickTestDlg quickTest(this);
  if (quickTest.DoModal() == IDOK) EndDialog(IDOK);
}

void CDebugDlg::OnDebugTest() {
  CDebugTestDlg debugTest(this);
  if (debugTest.DoModal() == IDOK) EndDialog(IDOK);
}

void CDebugDlg::OnCancel() {
  KillTimer(kPulseTimer);
  EndDialog(IDCANCEL);
}

}  // namespace ostrel
