#include "app/AboutDlg.h"

#include "app/AboutTemplate.h"
#include "ui/Controls.h"

namespace ostrel {

namespace {
constexpr int kAboutHelpTopic = 21;
constexpr int kAboutAnimation = 170;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* owner) : CDialog(AboutTemplate(), owner) {
  SetHelpTopic(kAboutHelpTopic);
}

bool CAboutDlg::OnInitDialog() {
  if (AnimationControl* a = Animation(IDC_ANIMATE_ABOUT)) a->Open(kAboutAnimation);
  return true;
}

}  // namespace ostrel
