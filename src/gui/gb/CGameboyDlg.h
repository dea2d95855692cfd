#pragma once
#include "ops/BackgroundOperation.h"
#include "ui/Dialog.h"

namespace ostrel {

// The Game Boy dialog (155): analyses a cartridge, saves its ROM and tests, clears,
// saves and restores its battery RAM, each on a worker with its button as Stop.
class CGameboyDlg : public CDialog {
 public:
  explicit CGameboyDlg(QWidget* owner);
  ~CGameboyDlg() override;

  const BackgroundOperation& Operation() const { return op_; }

 protected:
  bool OnInitDialog() override;
  void OnCancel() override;

 private:
  void StartOrStop(int code);
  void OnAnalyze();
  void OnSave();
  void OnTestSram();
  void OnClearSram();
  void OnSaveSram();
  void OnRestoreSram();
  void OnBrowseImage();
  void OnBrowseSram();
  void OnFieldChange();
  void OnPreferences();
  void OnHelp();
  void OnMainMenu();
  void OnOperationStarted(int wParam, int lParam);
  void OnOperationFinished(int wParam, int lParam);
  void UpdateControls();

  BackgroundOperation op_;
};

}  // namespace ostrel
