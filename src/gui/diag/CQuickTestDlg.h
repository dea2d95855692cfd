#pragma once
#include "diag/QuickTest.h"
#include "ops/BackgroundOperation.h"
#include "ui/Dialog.h"

namespace ostrel {

// Quick Test (161): the ten loopback tests on a worker, Start doubling as Stop.
// "Debug" returns IDCANCEL (back to the Debug System), "Main Menu" IDOK.
class CQuickTestDlg : public CDialog {
 public:
  explicit CQuickTestDlg(QWidget* owner);
  ~CQuickTestDlg() override;

  bool Running() const { return op_.AnyRunning(); }
  BackgroundOperation& Operation() { return op_; }

  void OnCancel() override;

 protected:
  bool OnInitDialog() override;

 private:
  void OnStart();
  void OnPreferences();
  void OnHelp();
  void OnDebug();
  void OnMainMenu();
  void OnOperationStarted(int wParam, int lParam);
  void OnOperationFinished(int wParam, int lParam);
  void UpdateButtons();

  QuickTest test_;
  BackgroundOperation op_;
};

}  // namespace ostrel
