#pragma once
#include "ui/OperationDlg.h"
#include "ui/RememberedFields.h"

namespace ostrel {

// The SNES dialog (154): analyses a cartridge, saves its ROM and tests, clears,
// saves and restores its static RAM, each on a worker with its button as Stop. The
// advanced mode adds two controls that set the extension's command and address
// lines by hand.
class CSnesDlg : public COperationDlg {
 public:
  explicit CSnesDlg(QWidget* owner);
  ~CSnesDlg() override;

  bool Advanced() const { return advanced_; }

 protected:
  bool OnInitDialog() override;

 private:
  void OnAdvanced();
  void OnBrowseImage();
  void OnBrowseSram();
  void OnFieldChange();
  void OnAddressChange();
  void OnAddressLeave();
  void OnSetCommandBit();
  void OnSetAddress();
  void UpdateControls();

  bool advanced_ = false;
  // The file names and the Verify choice, kept from one opening to the next.
  RememberedFields memory_{"Snes"};
};

}  // namespace ostrel
