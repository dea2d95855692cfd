#pragma once
#include "ui/OperationDlg.h"
#include "ui/RememberedFields.h"

namespace ostrel {

// The Game Boy dialog (155): analyses a cartridge, saves its ROM and tests, clears,
// saves and restores its battery RAM, each on a worker with its button as Stop.
class CGameboyDlg : public COperationDlg {
 public:
  explicit CGameboyDlg(QWidget* owner);
  ~CGameboyDlg() override;

 protected:
  bool OnInitDialog() override;

 private:
  void OnBrowseImage();
  void OnBrowseSram();
  void OnFieldChange();
  void UpdateControls();
  // The file names and the Verify choice, kept from one opening to the next.
  RememberedFields memory_{"Gameboy"};
};

}  // namespace ostrel
