#pragma once
#include <memory>

#include "diag/QuickTest.h"
#include "ui/OperationDlg.h"

namespace ostrel {

// Quick Test (161): the ten loopback tests on a worker, Start doubling as Stop.
// "Debug" returns IDCANCEL (back to the Debug System), "Main Menu" IDOK.
class CQuickTestDlg : public COperationDlg {
 public:
  explicit CQuickTestDlg(QWidget* owner);
  ~CQuickTestDlg() override;

  bool Running() const { return op_.AnyRunning(); }

 protected:
  bool OnInitDialog() override;

 private:
  void OnStart();
  void OnDebug();
  void UpdateButtons();

  // Shared with the worker, which may still be leaving when this dialog's members are gone.
  std::shared_ptr<QuickTest> test_ = std::make_shared<QuickTest>();
};

}  // namespace ostrel
