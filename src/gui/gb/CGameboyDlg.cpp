#include "gui/gb/CGameboyDlg.h"

#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "gui/gb/GbTemplate.h"
#include "worker/VerifyRequest.h"
#include "ui/FileNamePrompt.h"
#include "ui/Services.h"

namespace ostrel {

namespace {

// Controls usable only while no operation runs.
constexpr int kIdleOnly[] = {IDC_GB_PREFERENCES, IDC_GB_HELP,        IDC_GB_MAIN_MENU, IDC_GB_IMAGE_BROWSE,
                             IDC_GB_IMAGE_FILE,  IDC_GB_SRAM_BROWSE, IDC_GB_SRAM_FILE, IDC_GB_VERIFY_GROUP,
                             IDC_VERIFY_NONE, IDC_VERIFY, IDC_VERIFY_X2};

}  // namespace

CGameboyDlg::CGameboyDlg(QWidget* owner)
    : COperationDlg(GbTemplate(), owner, GbOperationFamily(), {[this] { UpdateControls(); }, {}, {}},
                    {IDC_GB_PREFERENCES, IDC_GB_HELP, IDC_GB_MAIN_MENU}) {
  SetHelpTopic(kGbHelpTopic);
  WireOperationButtons(GbSystem());
  SetHandlers<CGameboyDlg>({
      {IDC_GB_IMAGE_BROWSE, Notify::Clicked, &CGameboyDlg::OnBrowseImage},
      {IDC_GB_SRAM_BROWSE, Notify::Clicked, &CGameboyDlg::OnBrowseSram},
      {IDC_GB_IMAGE_FILE, Notify::Changed, &CGameboyDlg::OnFieldChange},
      {IDC_GB_SRAM_FILE, Notify::Changed, &CGameboyDlg::OnFieldChange},
  });
  memory_.Field(IDC_GB_IMAGE_FILE, "ImageFile");
  memory_.Field(IDC_GB_SRAM_FILE, "SramFile");
  memory_.Radio(IDC_VERIFY_NONE, 3, kVerifyOnce, "Verify");
  for (int radio : {IDC_VERIFY_NONE, IDC_VERIFY, IDC_VERIFY_X2})
    On(radio, Notify::Clicked, [this] { memory_.Store(*this); });
}

CGameboyDlg::~CGameboyDlg() {
  memory_.Store(*this);
}

bool CGameboyDlg::OnInitDialog() {
  if (!ConfirmWarning(*this, kGbOpeningWarning, kGbWarningCaption)) {
    EndDialog(IDOK);
    return false;
  }
  // The next operation reads the header from the cartridge again.
  GbForgetHeader();
  memory_.Restore(*this);  // the names and the Verify choice of the last time
  UpdateControls();
  return true;
}

void CGameboyDlg::OnBrowseImage() {
  // After an operation has read the header, its title names the file.
  const FileProposal proposal{GbTitleFileName(), memory_.Restored(IDC_GB_IMAGE_FILE)};
  PromptFileName(*this, IDC_GB_IMAGE_FILE, "GBCart", "gb", "Gameboy Cartridge",
                 "Enter Gameboy Cartridge Image Filename", proposal);
  UpdateControls();
}

void CGameboyDlg::OnBrowseSram() {
  // Emulators name their saves ".sav": such a name is complete as it is.
  const FileProposal proposal{GbTitleFileName(), memory_.Restored(IDC_GB_SRAM_FILE)};
  PromptFileName(*this, IDC_GB_SRAM_FILE, "GBSRAM", "grm", "Gameboy Static RAM",
                 "Enter Gameboy Static RAM Image Filename", "sav", proposal);
  UpdateControls();
}

void CGameboyDlg::OnFieldChange() {
  UpdateControls();
}

void CGameboyDlg::UpdateControls() {
  UpdateOperationButtons();
  for (int id : kIdleOnly) Enable(id, !op_.AnyRunning());
  memory_.Store(*this);
}

}  // namespace ostrel
