#include "gui/snes/CSnesDlg.h"

#include "gui/snes/SnesTemplate.h"
#include "worker/FieldRules.h"
#include "worker/VerifyRequest.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"
#include "ui/FileNamePrompt.h"
#include "ui/Services.h"

namespace ostrel {

namespace {

// Usable only while no operation runs.
constexpr int kIdleOnly[] = {IDC_SNES_SET_COMMAND_BIT, IDC_SNES_SET_ADDRESS, IDC_SNES_COMMAND_BIT,
                             IDC_SNES_ADDRESS,         IDC_SNES_PREFERENCES, IDC_SNES_HELP,
                             IDC_SNES_MAIN_MENU,       IDC_SNES_ADVANCED,    IDC_SNES_IMAGE_BROWSE,
                             IDC_SNES_IMAGE_FILE,      IDC_SNES_SRAM_BROWSE, IDC_SNES_SRAM_FILE,
                             IDC_SNES_VERIFY_GROUP,    IDC_VERIFY_NONE, IDC_VERIFY,
                             IDC_VERIFY_X2};

// Shown in advanced mode only.
constexpr int kAdvancedOnly[] = {IDC_SNES_SET_COMMAND_BIT, IDC_SNES_SET_ADDRESS,   IDC_SNES_COMMAND_BIT,
                                 IDC_SNES_ADDRESS,         IDC_SNES_COMMAND_LABEL, IDC_SNES_ADDRESS_LABEL,
                                 IDC_SNES_ADDRESS_H};

// The panes give up this many pixels to the row of advanced controls.
constexpr int kAdvancedRowPixels = 32;
constexpr int kPanes[] = {IDC_SNES_STATISTICS, IDC_SNES_STATUS};

}  // namespace

CSnesDlg::CSnesDlg(QWidget* owner)
    : COperationDlg(SnesTemplate(), owner, SnesFamily(), {[this] { UpdateControls(); }, {}, {}},
                    {IDC_SNES_PREFERENCES, IDC_SNES_HELP, IDC_SNES_MAIN_MENU}) {
  SetHelpTopic(kSnesHelpTopic);
  WireOperationButtons(SnesSystem());
  SetHandlers<CSnesDlg>({
      {IDC_SNES_ADVANCED, Notify::Clicked, &CSnesDlg::OnAdvanced},
      {IDC_SNES_IMAGE_BROWSE, Notify::Clicked, &CSnesDlg::OnBrowseImage},
      {IDC_SNES_SRAM_BROWSE, Notify::Clicked, &CSnesDlg::OnBrowseSram},
      {IDC_SNES_IMAGE_FILE, Notify::Changed, &CSnesDlg::OnFieldChange},
      {IDC_SNES_SRAM_FILE, Notify::Changed, &CSnesDlg::OnFieldChange},
      {IDC_SNES_ADDRESS, Notify::Changed, &CSnesDlg::OnAddressChange},
      {IDC_SNES_ADDRESS, Notify::KillFocus, &CSnesDlg::OnAddressLeave},
      {IDC_SNES_SET_COMMAND_BIT, Notify::Clicked, &CSnesDlg::OnSetCommandBit},
      {IDC_SNES_SET_ADDRESS, Notify::Clicked, &CSnesDlg::OnSetAddress},
  });
  memory_.Field(IDC_SNES_IMAGE_FILE, "ImageFile");
  memory_.Field(IDC_SNES_SRAM_FILE, "SramFile");
  memory_.Radio(IDC_VERIFY_NONE, 3, kVerifyOnce, "Verify");
  for (int radio : {IDC_VERIFY_NONE, IDC_VERIFY, IDC_VERIFY_X2})
    On(radio, Notify::Clicked, [this] { memory_.Store(*this); });
}

CSnesDlg::~CSnesDlg() {
  memory_.Store(*this);
}

bool CSnesDlg::OnInitDialog() {
  if (!ConfirmWarning(*this, kSnesOpeningWarning, kSnesWarningCaption)) {
    EndDialog(IDOK);
    return false;
  }
  advanced_ = false;
  Select(IDC_SNES_COMMAND_BIT, 0);
  SetText(IDC_SNES_ADDRESS, "000000");
  memory_.Restore(*this);  // the names and the Verify choice of the last time
  UpdateControls();
  // The next operation reads the header again, and this cartridge gets its own
  // static RAM address.
  SnesForgetCartridge();
  return true;
}

void CSnesDlg::OnAdvanced() {
  advanced_ = !advanced_;
  const int shift = advanced_ ? -kAdvancedRowPixels : kAdvancedRowPixels;
  for (int pane : kPanes) {
    QRect rect = ControlRect(pane);
    rect.setBottom(rect.bottom() + shift);
    MoveControl(pane, rect);
  }
  AppendToPane(IDC_SNES_STATUS, "");
  UpdateControls();
}

void CSnesDlg::OnBrowseImage() {
  // After an operation has read the header, its title names the file.
  const FileProposal proposal{SnesTitleFileName(), memory_.Restored(IDC_SNES_IMAGE_FILE)};
  PromptFileName(*this, IDC_SNES_IMAGE_FILE, "SNESCart", "smc", "SNES Cartridge",
                 "Enter SNES Cartridge Image Filename", proposal);
  UpdateControls();
}

void CSnesDlg::OnBrowseSram() {
  const FileProposal proposal{SnesTitleFileName(), memory_.Restored(IDC_SNES_SRAM_FILE)};
  PromptFileName(*this, IDC_SNES_SRAM_FILE, "SNESSRAM", "srm", "SNES Static RAM",
                 "Enter SNES Static RAM Image Filename", proposal);
  UpdateControls();
}

void CSnesDlg::OnFieldChange() {
  UpdateControls();
}

void CSnesDlg::OnAddressChange() {
  NormalizeHexField(*this, IDC_SNES_ADDRESS, 6, 0xFFFFFF, 0, false);
}

void CSnesDlg::OnAddressLeave() {
  NormalizeHexField(*this, IDC_SNES_ADDRESS, 6, 0xFFFFFF, 0, true);
}

void CSnesDlg::OnSetCommandBit() {
  SnesSetCommandBit(*this, Selection(IDC_SNES_COMMAND_BIT));
}

void CSnesDlg::OnSetAddress() {
  // Pressing the button takes the focus from the field, which fills it to six
  // digits; do the same when the focus never moved (keyboard shortcut, Enter).
  OnAddressLeave();
  SnesSetAddressFromField(*this);
}

void CSnesDlg::UpdateControls() {
  SetText(IDC_SNES_ADVANCED, advanced_ ? "Standard" : "Advanced");
  for (int id : kAdvancedOnly) Show(id, advanced_);
  UpdateOperationButtons();
  for (int id : kIdleOnly) Enable(id, !op_.AnyRunning());
  memory_.Store(*this);
}

}  // namespace ostrel
