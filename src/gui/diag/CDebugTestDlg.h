#pragma once
#include <memory>
#include <string>

#include "ui/Dialog.h"

namespace ostrel {

class CPortGroupView;
class COutputBufferView;

// The Debug Test (162): a guided walk over the card's 56 output lines, one line at 1
// at a time, to be checked with a multimeter. "Debug" returns to the Debug System
// (IDCANCEL), "Main Menu" all the way back (IDOK). Runs on the UI thread; it only writes.
class CDebugTestDlg : public CDialog {
  Q_OBJECT

 public:
  explicit CDebugTestDlg(QWidget* owner);
  ~CDebugTestDlg() override;

  int Step() const { return step_; }
  // The three views (null until the dialog has opened past its warning).
  CPortGroupView* FirstView() const { return firstView_.get(); }
  CPortGroupView* SecondView() const { return secondView_.get(); }
  COutputBufferView* OutputView() const { return outputView_.get(); }

 protected:
  bool OnInitDialog() override;

 private:
  void Next();
  void OnNext() { Next(); }
  void OnBack();
  void OnPreferences();
  void OnMainMenu() { EndDialog(IDOK); }
  void OnDebug() { OnCancel(); }

  std::unique_ptr<CPortGroupView> firstView_;
  std::unique_ptr<CPortGroupView> secondView_;
  std::unique_ptr<COutputBufferView> outputView_;
  int step_ = 0;
  unsigned value_ = 0;
  std::string scratch_;
};

}  // namespace ostrel
