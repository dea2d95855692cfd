#pragma once
#include "ui/Dialog.h"

namespace ostrel {

// The dialogs behind the Sega buttons (156-158): OK and Cancel only.
class CMasterSystemDlg : public CDialog {
 public:
  explicit CMasterSystemDlg(QWidget* owner);
};
class CGenesisDlg : public CDialog {
 public:
  explicit CGenesisDlg(QWidget* owner);
};
class CGameGearDlg : public CDialog {
 public:
  explicit CGameGearDlg(QWidget* owner);
};

}  // namespace ostrel
