#pragma once
#include "ui/OperationDlg.h"
#include "ui/RememberedFields.h"

namespace ostrel {

// The NES dialog (153): describes a cartridge, analyses it and saves it as an
// iNES or raw image, each on a worker with its button as Stop. Advanced mode adds
// the checksum dialog, the advanced dialog's three modes and its four battery RAM
// modes.
class CNesDlg : public COperationDlg {
 public:
  explicit CNesDlg(QWidget* owner);
  ~CNesDlg() override;

  // The Verify group as copied at the last control update (0 while the checksum
  // dialog is open).
  int VerifyLevel() const { return verifyLevel_; }
  int FormatIndex() const { return formatIndex_; }
  bool Advanced() const { return advanced_; }

 protected:
  bool OnInitDialog() override;

 private:
  void OnAnalyze();
  void OnSave();
  void StartOrStop(int code);
  void OnModeSwitch();
  void OnBrowse();
  void OnControlsChanged();
  void OnMapperChange();
  void OnPrgBanksLeave();
  void OnChrBanksLeave();
  void OnRead();
  void OnWrite();
  void OnSaveBank();
  void OnChecksum();
  void OnSramSave();
  void OnSramRestore();
  void OnSramTest();
  void OnSramClear();
  void UpdateControls();
  void ShowMapperDescription();
  void ShowBoards();
  void TidyBankCount(int id);
  void RunAdvanced(int mode);

  bool advanced_ = false;
  int formatIndex_ = 0;
  int verifyLevel_ = 1;  // Verify, as the other dialogs and the terminal start
  // The file names and the Verify choice, kept from one opening to the next.
  RememberedFields memory_{"Nes"};
};

}  // namespace ostrel
