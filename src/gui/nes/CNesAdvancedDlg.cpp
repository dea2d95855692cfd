#include "gui/nes/CNesAdvancedDlg.h"

#include "gui/nes/CNesChecksumDlg.h"
#include "gui/nes/CNesDlg.h"
#include "gui/nes/NesTemplate.h"
#include "nes/NesChecksumsAndAdvancedCommands.h"
#include "nes/NesControls.h"
#include "nes/NesCartridge.h"
#include "nes/NesMappers.h"
#include "nes/NesSram.h"
#include "worker/FieldRules.h"
#include "ui/FileNamePrompt.h"
#include "ui/Services.h"

namespace ostrel {

namespace {

struct ModeInfo {
  int mode;
  const char* caption;
  const char* command;
  int helpTopic;
  int code;  // the battery RAM operation (0 for the others)
};
constexpr ModeInfo kModes[] = {
    {kNesAdvancedWrite, "Ostrel NES Write PRG/CHR", "Write", 28, 0},
    {kNesAdvancedRead, "Ostrel NES Read PRG/CHR", "Read", 27, 0},
    {kNesAdvancedSave, "Ostrel NES Save PRG/CHR", "Save", 30, 0},
    {kNesAdvancedSramSave, "Ostrel NES Save Battery RAM", "Save", 30, kNesSramSave},
    {kNesAdvancedSramRestore, "Ostrel NES Restore Battery RAM", "Restore", 30, kNesSramRestore},
    {kNesAdvancedSramTest, "Ostrel NES Test Battery RAM", "Test", 30, kNesSramTest},
    {kNesAdvancedSramClear, "Ostrel NES Clear Battery RAM", "Clear", 30, kNesSramClear},
};

const ModeInfo* FindMode(int mode) {
  for (const ModeInfo& m : kModes)
    if (m.mode == mode) return &m;
  return nullptr;
}

// Controls the battery RAM modes do not use.
constexpr int kNotBattery[] = {IDC_ADV_PROGRAM, IDC_ADV_CHARACTER, IDC_ADV_LENGTH, IDC_ADV_LENGTH_LABEL,
                               IDC_ADV_ADDRESS_LABEL, IDC_ADV_ADDRESS, IDC_ADV_VALUE, IDC_ADV_VALUE_LABEL};
// The file controls.
constexpr int kFileOnly[] = {IDC_ADV_FILE_GROUP, IDC_ADV_BROWSE, IDC_ADV_FILENAME};

// Controls of the bank save only.
constexpr int kSaveOnly[] = {IDC_ADV_LENGTH, IDC_ADV_FILE_GROUP, IDC_ADV_LENGTH_LABEL, IDC_ADV_BROWSE,
                             IDC_ADV_FILENAME};
// Controls of the single byte commands only.
constexpr int kByteOnly[] = {IDC_ADV_COMMAND, IDC_ADV_ADDRESS_LABEL, IDC_ADV_ADDRESS, IDC_ADV_VALUE,
                             IDC_ADV_VALUE_LABEL};
// Usable while no bank save runs.
constexpr int kIdleOnly[] = {IDC_ADV_LENGTH,    IDC_ADV_FILE_GROUP,  IDC_ADV_LENGTH_LABEL,
                             IDC_ADV_BROWSE,    IDC_NES_PREFERENCES, IDC_ADV_PROGRAM,
                             IDC_ADV_CHARACTER, IDC_ADV_FILENAME,    IDC_ADV_OK};

}  // namespace

CNesAdvancedDlg::CNesAdvancedDlg(CNesDlg& parent, int mode)
    : COperationDlg(NesAdvancedTemplate(), &parent,
                    mode >= kNesAdvancedSramSave ? NesSramFamily() : BankSaveFamily(IDC_NES_STATUS),
                    {[this] { UpdateControls(); }, {}, {}}, {IDC_NES_PREFERENCES, IDC_NES_HELP, 0}),
      parent_(parent),
      mode_(mode) {
  SetHelpTopic(ModeHelpTopic());
  SetHandlers<CNesAdvancedDlg>({
      {IDC_ADV_COMMAND, Notify::Clicked, &CNesAdvancedDlg::OnCommand},
      {IDC_ADV_BROWSE, Notify::Clicked, &CNesAdvancedDlg::OnBrowse},
      {IDC_ADV_FILENAME, Notify::Changed, &CNesAdvancedDlg::OnFileChange},
      {IDC_ADV_ADDRESS, Notify::Changed, &CNesAdvancedDlg::OnAddressChange},
      {IDC_ADV_ADDRESS, Notify::KillFocus, &CNesAdvancedDlg::OnAddressLeave},
      {IDC_ADV_VALUE, Notify::Changed, &CNesAdvancedDlg::OnValueChange},
      {IDC_ADV_VALUE, Notify::KillFocus, &CNesAdvancedDlg::OnValueLeave},
  });
}

CNesAdvancedDlg::~CNesAdvancedDlg() = default;

int CNesAdvancedDlg::ModeHelpTopic() const {
  const ModeInfo* m = FindMode(mode_);
  return m ? m->helpTopic : 0;
}

void CNesAdvancedDlg::AppendToPane(int pane, std::string_view text) {
  if (pane == IDC_NES_STATUS)
    parent_.AppendToPane(pane, text);
  else
    COperationDlg::AppendToPane(pane, text);
}

void CNesAdvancedDlg::SendFinished(bool stopped, int code) {
  // The bank save's reads stop the NES dialog's own operation code (it runs none then:
  // it only writes its end line); the save itself ends here.
  if (mode_ == kNesAdvancedSave && code == kNesSaving)
    parent_.SendFinished(stopped, code);
  else
    COperationDlg::SendFinished(stopped, code);
}

void CNesAdvancedDlg::Progress(const ProgressReport& report) {
  parent_.Progress(report);
}
void CNesAdvancedDlg::StartProgress() {
  parent_.StartProgress();
}
void CNesAdvancedDlg::StopProgress(bool stopped) {
  parent_.StopProgress(stopped);
}
void CNesAdvancedDlg::ShowSummary(const DumpSummary& summary, std::string_view text) {
  parent_.ShowSummary(summary, text);
}
void CNesAdvancedDlg::ClearSummary() {
  // The bank save leaves the NES dialog's report as it was; the battery RAM modes start anew.
  if (BatteryMode()) parent_.ClearSummary();
}

bool CNesAdvancedDlg::OnInitDialog() {
  PlaceOverParent(*this, parent_);
  const ModeInfo* m = FindMode(mode_);
  std::string caption = m ? m->caption : "", command = m ? m->command : "";
  if (mode_ == kNesAdvancedRead) SetReadOnly(IDC_ADV_VALUE);
  if (mode_ == kNesAdvancedSave)
    for (int id : kByteOnly) Enable(id, false);
  setWindowTitle(QString::fromStdString(caption));
  Select(IDC_ADV_LENGTH, 0);
  SetText(IDC_ADV_VALUE, "00");
  SetText(IDC_ADV_ADDRESS, "0000");
  SetText(IDC_ADV_COMMAND, command);
  Check(IDC_ADV_PROGRAM);
  if (mode_ == kNesAdvancedWrite || mode_ == kNesAdvancedRead)
    for (int id : kSaveOnly) Enable(id, false);
  if (BatteryMode()) {
    for (int id : kNotBattery) Enable(id, false);
    if (!UsesFile())
      for (int id : kFileOnly) Enable(id, false);
    Enable(IDC_ADV_COMMAND, !UsesFile());
  }
  return true;
}

void CNesAdvancedDlg::UpdateControls() {
  if (mode_ != kNesAdvancedSave && !BatteryMode()) return;
  const bool running = op_.AnyRunning();
  const ModeInfo* m = FindMode(mode_);
  if (BatteryMode()) {
    for (int id : {IDC_NES_PREFERENCES, IDC_ADV_OK}) Enable(id, !running);
    if (UsesFile())
      for (int id : kFileOnly) Enable(id, !running);
  } else {
    for (int id : kIdleOnly) Enable(id, !running);
  }
  SetText(IDC_ADV_COMMAND, running ? "Stop" : m->command);
}

void CNesAdvancedDlg::OnCommand() {
  if (mode_ == kNesAdvancedSave && op_.AnyRunning()) {
    SendFinished(true, kNesBankSaving);
    return;
  }
  if (BatteryMode()) {
    const int code = FindMode(mode_)->code;
    if (op_.AnyRunning()) {
      SendFinished(true, code);
      return;
    }
    // The NES dialog's boxes name the board, as they do for the terminal.
    const CartridgeOperation& op = *FindOperation(NesSystem(), code);
    if (CheckBeforeStart(NesSystem(), op, *this) != StartCheck::Go) return;
    op_.StartOrStop(code, op.job(parent_, parent_.Verify()));
    return;
  }
  NesAdvancedRequest request = NesAdvancedBegin(*this);
  switch (mode_) {
    case kNesAdvancedWrite: NesAdvancedWrite(*this, request); break;
    case kNesAdvancedRead: NesAdvancedRead(*this, request); break;
    case kNesAdvancedSave: {
      // The save's worker reaches the NES dialog through this dialog's own host: its
      // Status lines go there (AppendToPane), and so does its end (SendFinished).
      const VerifyRequest verify = parent_.Verify();
      op_.StartOrStop(kNesBankSaving, {NesBankSaveOpening, [verify, request](JobContext& ctx) {
                        NesReader reader{ctx.host, verify.level, kNesSaving};
                        return NesBankSaveOperation(ctx, reader, request);
                      }});
      break;
    }
    default: break;
  }
}

void CNesAdvancedDlg::OnBrowse() {
  if (BatteryMode())
    PromptFileName(*this, IDC_ADV_FILENAME, "NESRAM", "sav", "NES Battery RAM", "Enter Battery RAM Filename");
  else if (Checked(IDC_ADV_PROGRAM))
    PromptFileName(*this, IDC_ADV_FILENAME, "NESPRG", "bnk", "NES Program Bank",
                   "Enter Program Bank Image Filename");
  else
    PromptFileName(*this, IDC_ADV_FILENAME, "NESCHR", "bnk", "NES Character Bank",
                   "Enter Character Bank Image Filename");
  OnFileChange();
}

void CNesAdvancedDlg::OnFileChange() {
  if (!op_.AnyRunning()) Enable(IDC_ADV_COMMAND, !UsesFile() || !Text(IDC_ADV_FILENAME).empty());
}

void CNesAdvancedDlg::OnAddressChange() {
  NormalizeHexField(*this, IDC_ADV_ADDRESS, 4, 0xFFFF, 0, false);
}
void CNesAdvancedDlg::OnAddressLeave() {
  NormalizeHexField(*this, IDC_ADV_ADDRESS, 4, 0xFFFF, 0, true);
}
// A byte: the two digits the write takes, no more.
void CNesAdvancedDlg::OnValueChange() {
  if (const std::string text = Text(IDC_ADV_VALUE); text.size() > 2) SetText(IDC_ADV_VALUE, text.substr(0, 2));
  NormalizeHexField(*this, IDC_ADV_VALUE, 2, 0xFF, 0, false);
}
void CNesAdvancedDlg::OnValueLeave() {
  NormalizeHexField(*this, IDC_ADV_VALUE, 2, 0xFF, 0, true);
}

}  // namespace ostrel
