#include "app/SplashDlg.h"

#include "app/MainMenuTemplate.h"

namespace ostrel {

CSplashDlg::CSplashDlg(QWidget* owner) : CDialog(SplashTemplate(), owner) {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

}  // namespace ostrel
