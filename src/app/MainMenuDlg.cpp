#include "app/MainMenuDlg.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include "app/AboutDlg.h"
#include "app/MainMenuTemplate.h"
#include "app/PlaceholderDlgs.h"
#include "app/PreferencesDlg.h"
#include "app/SplashDlg.h"
#include "core/Settings.h"
#include "gui/diag/DebugSystemEntry.h"
#include "gui/gb/GbEntry.h"
#include "gui/nes/NesEntry.h"
#include "gui/snes/SnesEntry.h"
#include "ui/Controls.h"
#include "ui/Services.h"

namespace ostrel {

namespace {

constexpr int kHelpTopic = 19;
constexpr int kIcon = 120;
constexpr int kAnimation = 170;

struct SplashTiming {
  int steps = 29;
  int stepMs = 50;
  std::function<void(CDialog&, int)> observer;
};
SplashTiming& Timing() {
  static SplashTiming timing;
  return timing;
}

// The seven picture buttons and their pictures (normal / pressed / disabled; 0 = none).
struct ButtonPictures {
  int id, normal, pressed, disabled;
};
constexpr ButtonPictures kButtonPictures[] = {
    {IDC_NES, 139, 140, 0},
    {IDC_SNES, 130, 131, 0},
    {IDC_GAMEBOY, 134, 135, 0},
    {IDC_GENESIS, 136, 137, 138},
    {IDC_MASTER_SYSTEM, 144, 145, 146},
    {IDC_GAME_GEAR, 141, 142, 143},
    {IDC_DEBUG, 132, 133, 0},
};

// Nothing is sold for these yet; their buttons stay disabled for the life of the menu.
constexpr int kDisabledButtons[] = {IDC_GAME_GEAR, IDC_GENESIS, IDC_MASTER_SYSTEM};

}  // namespace

void CMainMenuDlg::SetSplashTiming(int steps, int stepMs) {
  Timing().steps = steps;
  Timing().stepMs = stepMs;
}

void CMainMenuDlg::SetSplashObserver(std::function<void(CDialog&, int)> observer) {
  Timing().observer = std::move(observer);
}

CMainMenuDlg::CMainMenuDlg(QWidget* owner) : CDialog(MainMenuTemplate(), owner) {
  SetHelpTopic(kHelpTopic);
  SetSharedButtons(IDC_PREFERENCES, IDC_HELP);
  SetHandlers<CMainMenuDlg>({
      {IDC_NES, Notify::Clicked, &CMainMenuDlg::OnNes},
      {IDC_SNES, Notify::Clicked, &CMainMenuDlg::OnSnes},
      {IDC_GAMEBOY, Notify::Clicked, &CMainMenuDlg::OnGb},
      {IDC_GENESIS, Notify::Clicked, &CMainMenuDlg::OnGenesis},
      {IDC_MASTER_SYSTEM, Notify::Clicked, &CMainMenuDlg::OnMasterSystem},
      {IDC_GAME_GEAR, Notify::Clicked, &CMainMenuDlg::OnGameGear},
      {IDC_DEBUG, Notify::Clicked, &CMainMenuDlg::OnDebug},
      {IDC_ABOUT, Notify::Clicked, &CMainMenuDlg::OnAbout},
  });
}

CMainMenuDlg::~CMainMenuDlg() {
  // The help viewer goes with the main menu.
  CloseHelp();
}

bool CMainMenuDlg::OnInitDialog() {
  if (kAboutMenuText[0] != '\0') {
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    aboutAction_ = new QAction(QString::fromUtf8(kAboutMenuText), this);
    connect(aboutAction_, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
    addAction(separator);
    addAction(aboutAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
  }
  if (AnimationControl* a = Animation(IDC_ANIMATE_MAIN)) a->Open(kAnimation);
  icon_ = ProgramIcon(kIcon);
  setWindowIcon(icon_);
  for (const ButtonPictures& b : kButtonPictures) {
    if (CPictureButton* button = PictureButton(b.id))
      button->LoadPictures(b.normal, b.pressed, 0, b.disabled);
  }
  for (int id : kDisabledButtons) Enable(id, false);
  LoadSettings();
  ShowSplash();
  return true;
}

void CMainMenuDlg::ShowSplash() {
  CSplashDlg splash(nullptr);
  splash.setWindowIcon(icon_);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    splash.move(area.center() - QPoint(splash.width() / 2, splash.height() / 2));
  }
  splash.Create();
  // The offscreen platform of the tests has no stacking order to change.
  const bool stacking = QGuiApplication::platformName() != "offscreen";
  if (stacking) {
    splash.raise();
    splash.activateWindow();
  }
  const SplashTiming& t = Timing();
  for (int step = 0; step < t.steps; ++step) {
    if (stacking) splash.raise();
    // Let the window system map and draw it, but take no input while it stands.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    splash.repaint();
    if (t.observer) t.observer(splash, step);
    QThread::msleep(static_cast<unsigned long>(t.stepMs));
  }
  splash.hide();
}

void CMainMenuDlg::OnSysCommand(int command) {
  if ((command & 0xFFF0) == IDM_ABOUTBOX) OnAbout();
}

void CMainMenuDlg::OnNes() {
  RunNesDialog(this);
}
void CMainMenuDlg::OnSnes() {
  RunSnesDialog(this);
}
void CMainMenuDlg::OnGb() {
  RunGbDialog(this);
}

void CMainMenuDlg::OnGenesis() {
  CGenesisDlg dlg(this);
  dlg.DoModal();
}

void CMainMenuDlg::OnMasterSystem() {
  CMasterSystemDlg dlg(this);
  dlg.DoModal();
}

void CMainMenuDlg::OnGameGear() {
  CGameGearDlg dlg(this);
  dlg.DoModal();
}

void CMainMenuDlg::OnDebug() {
  RunDebugSystemDialog(this);
}

void CMainMenuDlg::OnAbout() {
  CAboutDlg dlg(this);
  dlg.DoModal();
}

}  // namespace ostrel
