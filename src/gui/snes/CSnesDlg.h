#pragma once
#include "ops/BackgroundOperation.h"
#include "ui/Dialog.h"

namespace ostrel {

// The SNES dialog (154): analyses a cartridge, saves its ROM and tests, clears,
// saves and restores its static RAM, each on a worker with its button as Stop. The
// advanced mode adds two controls that set the extension's command and address
// lines by hand.
class CSnesDlg : public CDialog {
 public:
  explicit CSnesDlg(QWidget* owner);
  ~CSnesDlg() override;

  const BackgroundOperation& Operation() const { return op_; }
  bool Advanced() const { return advanced_; }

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
  void OnAdvanced();
  void OnBrowseImage();
  void OnBrowseSram();
  void OnFieldChange();
  void OnAddressChange();
  void OnAddressLeave();
  void OnSetCommandBit();
  void OnSetAddress();
  void OnPreferences();
  void OnHelp();
  void OnMainMenu();
  void OnOperationStarted(int wParam, int lParam);
  void OnOperationFinished(int wParam, int lParam);
  void UpdateControls();

  bool advanced_ = false;
  BackgroundOperation op_;
};

}  // namespace ostrel
