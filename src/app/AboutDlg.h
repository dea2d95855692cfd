#pragma once
#include "ui/Dialog.h"

namespace ostrel {

// About box (152): F1 is help topic 21; "Main Menu" is the OK button.
class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(QWidget* owner);

 protected:
  bool OnInitDialog() override;
};

}  // namespace ostrel
