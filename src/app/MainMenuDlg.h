#pragma once
#include <QIcon>

#include "ui/Dialog.h"

class QAction;

namespace ostrel {

// The main menu (151): seven picture buttons for the systems and the card, Preferences,
// About and Help. Loads the settings and shows the splash while it starts.
class CMainMenuDlg : public CDialog {
 public:
  explicit CMainMenuDlg(QWidget* owner = nullptr);
  ~CMainMenuDlg() override;

  // The window's menu item "&About Ostrel..." (its context menu: the desktop's window menu
  // is not ours to extend).
  QAction* AboutAction() const { return aboutAction_; }
  // The old system-menu command: 0x0010 opens the About box.
  void OnSysCommand(int command);

  // The splash stands `steps` x `stepMs` (29 x 50 ms); tests shorten it.
  static void SetSplashTiming(int steps, int stepMs);
  // Called with the splash while it stands (tests look at it there).
  static void SetSplashObserver(std::function<void(CDialog& splash, int step)> observer);

 protected:
  bool OnInitDialog() override;

 private:
  void OnNes();
  void OnSnes();
  void OnGb();
  void OnGenesis();
  void OnMasterSystem();
  void OnGameGear();
  void OnDebug();
  void OnAbout();
  void ShowSplash();

  QIcon icon_;
  QAction* aboutAction_ = nullptr;
};

}  // namespace ostrel
