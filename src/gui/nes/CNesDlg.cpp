#include "gui/nes/CNesDlg.h"

#include "gui/nes/CNesAdvancedDlg.h"
#include "gui/nes/CNesChecksumDlg.h"
#include "gui/nes/NesTemplate.h"
#include "nes/NesBoards.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "text/Format.h"
#include "worker/VerifyRequest.h"
#include "ui/FileNamePrompt.h"
#include "ui/Services.h"

namespace ostrel {

namespace {

// Usable only while no operation runs.
constexpr int kIdleOnly[] = {
    IDC_NES_MAPPER_TEXT,  IDC_NES_PREFERENCES, IDC_NES_HELP,          IDC_NES_MAIN_MENU,
    IDC_NES_ADVANCED,     IDC_NES_READ,        IDC_NES_WRITE,         IDC_NES_CHECKSUM,
    IDC_NES_SAVE_BANK,    IDC_VERIFY_NONE, IDC_VERIFY,        IDC_VERIFY_X2,
    IDC_NES_FILENAME,     IDC_NES_INES,        IDC_NES_RAW,           IDC_NES_BROWSE,
    IDC_NES_PRG_BANKS,    IDC_NES_CHR_BANKS,   IDC_NES_PRG_BANK_SIZE, IDC_NES_CHR_BANK_SIZE,
    IDC_NES_VIDEO_MEMORY, IDC_NES_MAPPER,      IDC_NES_SUBMAPPER,     IDC_NES_SRAM_SAVE,
    IDC_NES_SRAM_RESTORE, IDC_NES_SRAM_TEST,   IDC_NES_SRAM_CLEAR};
// Only the iNES header carries these.
constexpr int kHeaderOnly[] = {IDC_NES_TRAINER, IDC_NES_BATTERY, IDC_NES_FOUR_SCREEN, IDC_NES_MIRRORING,
                               IDC_NES_NES2};
constexpr int kAdvancedButtons[] = {IDC_NES_READ,      IDC_NES_WRITE,        IDC_NES_CHECKSUM,
                                    IDC_NES_SAVE_BANK, IDC_NES_SRAM_SAVE,    IDC_NES_SRAM_RESTORE,
                                    IDC_NES_SRAM_TEST, IDC_NES_SRAM_CLEAR};

struct InitialItem {
  int box;
  int item;
};
constexpr InitialItem kInitialItems[] = {
    {IDC_NES_MAPPER, 1},    {IDC_NES_PRG_BANKS, 0},     {IDC_NES_CHR_BANKS, 0},     {IDC_NES_VIDEO_MEMORY, 1},
    {IDC_NES_MIRRORING, 1}, {IDC_NES_PRG_BANK_SIZE, 2}, {IDC_NES_CHR_BANK_SIZE, 3},
    {IDC_NES_SUBMAPPER, 0},
};

// The panes give up this much height to each row of advanced buttons (two rows).
constexpr int kAdvancedRowPixels = 32;
constexpr int kAdvancedRows = 2;

}  // namespace

CNesDlg::CNesDlg(QWidget* owner)
    : COperationDlg(NesTemplate(), owner, CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true),
                    {[this] { UpdateControls(); }, {}, {}},
                    {IDC_NES_PREFERENCES, IDC_NES_HELP, IDC_NES_MAIN_MENU}) {
  SetHelpTopic(kNesHelpTopic);
  WireOperationButtons(NesSystem());
  SetHandlers<CNesDlg>({
      {IDC_NES_ADVANCED, Notify::Clicked, &CNesDlg::OnModeSwitch},
      {IDC_NES_BROWSE, Notify::Clicked, &CNesDlg::OnBrowse},
      {IDC_NES_INES, Notify::Clicked, &CNesDlg::OnControlsChanged},
      {IDC_NES_RAW, Notify::Clicked, &CNesDlg::OnControlsChanged},
      // A Verify choice is a state change too: the next Save must use it.
      {IDC_VERIFY_NONE, Notify::Clicked, &CNesDlg::OnControlsChanged},
      {IDC_VERIFY, Notify::Clicked, &CNesDlg::OnControlsChanged},
      {IDC_VERIFY_X2, Notify::Clicked, &CNesDlg::OnControlsChanged},
      {IDC_NES_FILENAME, Notify::Changed, &CNesDlg::OnControlsChanged},
      {IDC_NES_MAPPER, Notify::SelChange, &CNesDlg::OnMapperChange},
      {IDC_NES_PRG_BANKS, Notify::KillFocus, &CNesDlg::OnPrgBanksLeave},
      {IDC_NES_CHR_BANKS, Notify::KillFocus, &CNesDlg::OnChrBanksLeave},
      {IDC_NES_READ, Notify::Clicked, &CNesDlg::OnRead},
      {IDC_NES_WRITE, Notify::Clicked, &CNesDlg::OnWrite},
      {IDC_NES_SAVE_BANK, Notify::Clicked, &CNesDlg::OnSaveBank},
      {IDC_NES_CHECKSUM, Notify::Clicked, &CNesDlg::OnChecksum},
      {IDC_NES_SRAM_SAVE, Notify::Clicked, &CNesDlg::OnSramSave},
      {IDC_NES_SRAM_RESTORE, Notify::Clicked, &CNesDlg::OnSramRestore},
      {IDC_NES_SRAM_TEST, Notify::Clicked, &CNesDlg::OnSramTest},
      {IDC_NES_SRAM_CLEAR, Notify::Clicked, &CNesDlg::OnSramClear},
  });
  memory_.Field(IDC_NES_FILENAME, "File");
  memory_.Radio(IDC_VERIFY_NONE, 3, kVerifyOnce, "Verify");
}

CNesDlg::~CNesDlg() {
  memory_.Store(*this);
}

bool CNesDlg::OnInitDialog() {
  SetRadioIndex(IDC_NES_INES, formatIndex_);
  SetRadioIndex(IDC_VERIFY_NONE, kVerifyOnce);  // as the other dialogs and the terminal start
  if (!ConfirmWarning(*this, kNesWarningText, kNesWarningCaption)) {
    EndDialog(IDOK);
    return false;
  }
  advanced_ = false;
  for (const InitialItem& i : kInitialItems) Select(i.box, i.item);
  memory_.Restore(*this);  // the name and the Verify choice of the last time
  Enable(IDC_NES_SAVE, false);
  ShowMapperDescription();
  ShowBoards();
  UpdateControls();
  return true;
}

void CNesDlg::UpdateControls() {
  formatIndex_ = RadioIndex(IDC_NES_INES) == 1 ? 1 : 0;
  const bool analysing = op_.IsRunning(kNesAnalyzing), saving = op_.IsRunning(kNesSaving);
  const bool idle = !analysing && !saving;
  SetText(IDC_NES_ADVANCED, advanced_ ? "Standard" : "Advanced");
  for (int id : kAdvancedButtons) Show(id, advanced_);
  for (int id : kIdleOnly) Enable(id, idle);
  for (int id : kHeaderOnly) Enable(id, idle && formatIndex_ == 0);
  UpdateOperationButtons();
  memory_.Store(*this);
}

void CNesDlg::ShowMapperDescription() {
  SetText(IDC_NES_MAPPER_TEXT, NesMapperDescription(NesTextNumber(Text(IDC_NES_MAPPER))));
}

VerifyRequest CNesDlg::Verify() {
  return checksumOpen_ ? VerifyRequest(kVerifyNone) : VerifyRequestOf(*this);
}

void CNesDlg::OnModeSwitch() {
  advanced_ = !advanced_;
  for (int pane : {IDC_NES_STATISTICS, IDC_NES_STATUS}) {
    QRect r = ControlRect(pane);
    const int shrink = kAdvancedRows * kAdvancedRowPixels;
    r.setBottom(r.bottom() + (advanced_ ? -shrink : shrink));
    MoveControl(pane, r);
  }
  UpdateControls();
}

void CNesDlg::OnBrowse() {
  PromptFileName(*this, IDC_NES_FILENAME, "NESCart", "nes", "NES Cartridge",
                 "Enter NES Cartridge Image Filename");
  UpdateControls();
}

void CNesDlg::OnControlsChanged() {
  UpdateControls();
}

void CNesDlg::OnMapperChange() {
  ShowMapperDescription();
  ShowBoards();
}

// The Wiring box: "??" and the mapper's boards by NES 2.0 submapper ("2 SOROM").
void CNesDlg::ShowBoards() {
  std::vector<std::string> items = {kNesUnknown};
  for (const NesBoardRecord* r : NesBoardsOf(NesTextNumber(Text(IDC_NES_MAPPER)))) {
    const std::string label = !r->variant.empty() ? r->variant : r->submapper != 0 ? r->name : std::string();
    items.push_back(label.empty() ? Format("%u", r->submapper) : Format("%u %s", r->submapper, label.c_str()));
  }
  if (items.size() == 1) items.push_back("0");
  SetItems(IDC_NES_SUBMAPPER, items);
  Select(IDC_NES_SUBMAPPER, 0);
}

void CNesDlg::TidyBankCount(int id) {
  std::string text = Text(id);
  if (text.empty() || text == "?")
    SetText(id, kNesUnknown);
  else if (text != kNesUnknown)
    SetText(id, Format("%d", NesTextNumber(text)));
}

void CNesDlg::OnPrgBanksLeave() {
  TidyBankCount(IDC_NES_PRG_BANKS);
}
void CNesDlg::OnChrBanksLeave() {
  TidyBankCount(IDC_NES_CHR_BANKS);
}

void CNesDlg::RunAdvanced(int mode) {
  CNesAdvancedDlg dialog(*this, mode);
  dialog.DoModal();
}

void CNesDlg::OnRead() {
  RunAdvanced(kNesAdvancedRead);
}
void CNesDlg::OnWrite() {
  RunAdvanced(kNesAdvancedWrite);
}
void CNesDlg::OnSaveBank() {
  RunAdvanced(kNesAdvancedSave);
}

void CNesDlg::OnSramSave() {
  RunAdvanced(kNesAdvancedSramSave);
}
void CNesDlg::OnSramRestore() {
  RunAdvanced(kNesAdvancedSramRestore);
}
void CNesDlg::OnSramTest() {
  RunAdvanced(kNesAdvancedSramTest);
}
void CNesDlg::OnSramClear() {
  RunAdvanced(kNesAdvancedSramClear);
}

void CNesDlg::OnChecksum() {
  // The checksums are single passes: nothing in them may stop or report.
  checksumOpen_ = true;
  {
    CNesChecksumDlg dialog(*this);
    dialog.DoModal();
  }
  checksumOpen_ = false;
}

}  // namespace ostrel
