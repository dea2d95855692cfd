#pragma once
#include "ui/Dialog.h"

namespace ostrel {

// The splash (150): the card's picture and the version, no behaviour of its own.
class CSplashDlg : public CDialog {
 public:
  explicit CSplashDlg(QWidget* owner);
};

}  // namespace ostrel
