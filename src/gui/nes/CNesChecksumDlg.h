#pragma once
#include "ui/Dialog.h"

namespace ostrel {

class CNesDlg;

// The checksum dialog (183): sums the program window in four 8 kB parts or the
// character window in eight 1 kB parts as the mapper presents them, into the NES
// dialog's Status pane. Runs on the dialog thread.
class CNesChecksumDlg : public CDialog {
 public:
  explicit CNesChecksumDlg(CNesDlg& parent);

 protected:
  bool OnInitDialog() override;

 private:
  void OnProgram();
  void OnCharacter();

  CNesDlg& parent_;
};

// Places a child dialog over its parent: centred across, 30 pixels below its top.
void PlaceOverParent(QWidget& child, const QWidget& parent);

}  // namespace ostrel
