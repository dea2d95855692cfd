#include "app/SplashDlg.h"

#include <QLabel>
#include <QPalette>

#include "app/MainMenuTemplate.h"

namespace ostrel {

CSplashDlg::CSplashDlg(QWidget* owner) : CDialog(SplashTemplate(), owner) {
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The picture fills the whole window; the version line stands on its sky, in the picture's
  // own light caption colour.
  for (QLabel* text : findChildren<QLabel*>()) {
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, QColor(0xdf, 0xe9, 0xf3));
    text->setPalette(palette);
  }
}

}  // namespace ostrel
