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

  // The verify request of the jobs the advanced and checksum dialogs run for this
  // dialog: its Verify group, but None while the checksum dialog is open.
  VerifyRequest Verify();
  int VerifyLevel() { return Verify().level; }
  int FormatIndex() const { return formatIndex_; }
  bool Advanced() const { return advanced_; }

 protected:
  bool OnInitDialog() override;

 private:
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
  bool checksumOpen_ = false;
  // The file names and the Verify choice, kept from one opening to the next.
  RememberedFields memory_{"Nes"};
};

}  // namespace ostrel
