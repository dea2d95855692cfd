#pragma once
#include <memory>
#include <string>

#include "ui/Dialog.h"

namespace ostrel {

class CPortGroupView;
class COutputBufferView;

// The Debug System panel (160): every line of the card live. Two port-group views and
// the output-buffer view say what each port does; "Pulse" applies them to the card once
// and reads the inputs back, a double-click keeps doing so on the PulsateDelay timer
// until "Stop!". From here the Quick Test and the Debug Test are opened.
class CDebugDlg : public CDialog {
  Q_OBJECT

 public:
  explicit CDebugDlg(QWidget* owner);
  ~CDebugDlg() override;

  // The views (null until the panel has opened past its warning).
  CPortGroupView* FirstView() const { return firstView_.get(); }
  CPortGroupView* SecondView() const { return secondView_.get(); }
  COutputBufferView* OutputView() const { return outputView_.get(); }
  bool IsPulsing() const;

  // Applies the three views to the card once and shows what the inputs read.
  void PulseTick();

  void OnCancel() override;

 protected:
  bool OnInitDialog() override;
  void OnTimer(int timerId) override;

 private:
  void OnPulse();
  void OnPulseDoubleClick();
  void OnReset();
  void OnQuickTest();
  void OnDebugTest();
  void OnMainMenu() { EndDialog(IDOK); }
  void SetLockedAll(bool locked);
  void EnableButtons(bool enable);

  std::string scratch_;  // the Pulse button's caption
  std::unique_ptr<CPortGroupView> firstView_;
  std::unique_ptr<CPortGroupView> secondView_;
  std::unique_ptr<COutputBufferView> outputView_;
};

}  // namespace ostrel
