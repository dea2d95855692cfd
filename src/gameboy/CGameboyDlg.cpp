#include "gameboy/CGameboyDlg.h"

#include "app/PreferencesDlg.h"
#include "app/Settings.h"
#include "gameboy/GbAnalysis.h"
#include "gameboy/GbControls.h"
#include "gameboy/GbOperations.h"
#include "ops/Reread.h"
#include "res/GameboyTemplate.h"
#include "ui/FileNamePrompt.h"
#include "ui/Services.h"

namespace ostrel {

namespace {

// Controls usable only while no operation runs.
constexpr int kIdleOnly[] = {IDC_GB_PREFERENCES, IDC_GB_HELP,        IDC_GB_MAIN_MENU, IDC_GB_IMAGE_BROWSE,
                             IDC_GB_IMAGE_FILE,  IDC_GB_SRAM_BROWSE, IDC_GB_SRAM_FILE, IDC_GB_VERIFY_GROUP,
                             IDC_GB_VERIFY_NONE, IDC_GB_VERIFY_ONCE, IDC_GB_VERIFY_TWICE};

// The file field an operation's button needs filled in (0: none).
struct ButtonNeed {
  int code;
  int field;
};
constexpr ButtonNeed kButtonNeeds[] = {
    {kGbSave, IDC_GB_IMAGE_FILE},
    {kGbSaveSram, IDC_GB_SRAM_FILE},
    {kGbRestoreSram, IDC_GB_SRAM_FILE},
};

int FieldNeeded(int code) {
  for (const ButtonNeed& need : kButtonNeeds) {
    if (need.code == code) return need.field;
  }
  return 0;
}

}  // namespace

CGameboyDlg::CGameboyDlg(QWidget* owner)
    : CDialog(GameboyTemplate(), owner),
      op_(*this, Dispatcher(), GbOperationFamily(), {[this] { UpdateControls(); }, {}, {}}) {
  SetHelpTopic(kGbHelpTopic);
  SetHandlers<CGameboyDlg>({
      {IDC_GB_ANALYZE, Notify::Clicked, &CGameboyDlg::OnAnalyze},
      {IDC_GB_SAVE, Notify::Clicked, &CGameboyDlg::OnSave},
      {IDC_GB_SRAM_TEST, Notify::Clicked, &CGameboyDlg::OnTestSram},
      {IDC_GB_SRAM_CLEAR, Notify::Clicked, &CGameboyDlg::OnClearSram},
      {IDC_GB_SRAM_SAVE, Notify::Clicked, &CGameboyDlg::OnSaveSram},
      {IDC_GB_SRAM_RESTORE, Notify::Clicked, &CGameboyDlg::OnRestoreSram},
      {IDC_GB_IMAGE_BROWSE, Notify::Clicked, &CGameboyDlg::OnBrowseImage},
      {IDC_GB_SRAM_BROWSE, Notify::Clicked, &CGameboyDlg::OnBrowseSram},
      {IDC_GB_IMAGE_FILE, Notify::Changed, &CGameboyDlg::OnFieldChange},
      {IDC_GB_SRAM_FILE, Notify::Changed, &CGameboyDlg::OnFieldChange},
      {IDC_GB_PREFERENCES, Notify::Clicked, &CGameboyDlg::OnPreferences},
      {IDC_GB_HELP, Notify::Clicked, &CGameboyDlg::OnHelp},
      {IDC_GB_MAIN_MENU, Notify::Clicked, &CGameboyDlg::OnMainMenu},
      {WM_OPERATION_STARTED, &CGameboyDlg::OnOperationStarted},
      {WM_OPERATION_FINISHED, &CGameboyDlg::OnOperationFinished},
  });
}

CGameboyDlg::~CGameboyDlg() = default;

bool CGameboyDlg::OnInitDialog() {
  if (!ConfirmWarning(*this, kGbOpeningWarning, kGbWarningCaption)) {
    EndDialog(IDOK);
    return false;
  }
  // The next operation reads the header from the cartridge again.
  GbHeader[0] = 0;
  SetRadioIndex(IDC_GB_VERIFY_NONE, kVerifyOnce);
  UpdateControls();
  return true;
}

void CGameboyDlg::OnCancel() {
  if (!op_.MayClose()) {
    Beep();
    return;
  }
  EndDialog(IDCANCEL);
}

void CGameboyDlg::StartOrStop(int code) {
  const GbOperationInfo* info = GbOperationByCode(code);
  op_.StartOrStop(code, GbOperationJob(code), [this, info] {
    return !info->warning || ConfirmWarning(*this, info->warning, kGbWarningCaption);
  });
}

void CGameboyDlg::OnAnalyze() {
  StartOrStop(kGbAnalyze);
}
void CGameboyDlg::OnSave() {
  StartOrStop(kGbSave);
}
void CGameboyDlg::OnTestSram() {
  StartOrStop(kGbTestSram);
}
void CGameboyDlg::OnClearSram() {
  StartOrStop(kGbClearSram);
}
void CGameboyDlg::OnSaveSram() {
  StartOrStop(kGbSaveSram);
}
void CGameboyDlg::OnRestoreSram() {
  StartOrStop(kGbRestoreSram);
}

void CGameboyDlg::OnBrowseImage() {
  PromptFileName(*this, IDC_GB_IMAGE_FILE, "GBCart", "gb", "Gameboy Cartridge",
                 "Enter Gameboy Cartridge Image Filename");
  UpdateControls();
}

void CGameboyDlg::OnBrowseSram() {
  PromptFileName(*this, IDC_GB_SRAM_FILE, "GBSRAM", "grm", "Gameboy Static RAM",
                 "Enter Gameboy Static RAM Image Filename");
  UpdateControls();
}

void CGameboyDlg::OnFieldChange() {
  UpdateControls();
}

void CGameboyDlg::OnPreferences() {
  RunPreferences(this);
}

void CGameboyDlg::OnHelp() {
  ShowHelp(this, kGbHelpTopic);
}

void CGameboyDlg::OnMainMenu() {
  EndDialog(IDOK);
}

void CGameboyDlg::OnOperationStarted(int wParam, int lParam) {
  (void)wParam;
  op_.HandleStarted(lParam);
}

void CGameboyDlg::OnOperationFinished(int wParam, int lParam) {
  op_.HandleFinished(wParam == 1, lParam);
}

void CGameboyDlg::UpdateControls() {
  const bool idle = !op_.AnyRunning();
  for (const GbOperationInfo& info : kGbOperations) {
    const bool running = op_.IsRunning(info.code);
    SetText(info.button, running ? "Stop" : info.idleText);
    const int field = FieldNeeded(info.code);
    Enable(info.button, (idle || running) && (field == 0 || !Text(field).empty()));
  }
  for (int id : kIdleOnly) Enable(id, idle);
}

}  // namespace ostrel
