#include "app/PreferencesDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <cctype>
#include <climits>

#include "app/PreferencesTemplate.h"
#include "card/CardLock.h"
#include "core/Settings.h"
#include "digests/DatFile.h"
#include "ui/Controls.h"
#include "ui/Services.h"

namespace ostrel {

namespace {
constexpr int kHelpTopic = 20;
constexpr int kAnimation = 173;
}  // namespace

bool ParseInteger(const std::string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long n = 0;
  size_t digits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits) {
    n = n * 10 + (text[i] - '0');
    if (n > static_cast<long long>(INT32_MAX) + 1) return false;
  }
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (digits == 0 || i != text.size()) return false;
  if (negative) n = -n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  value = static_cast<int32_t>(n);
  return true;
}

CPreferencesDlg::CPreferencesDlg(QWidget* owner) : CDialog(PreferencesTemplate(), owner) {
  SetHelpTopic(kHelpTopic);
  SetSharedButtons(0, IDC_PREFERENCES_HELP);
  SetHandlers<CPreferencesDlg>({
      {IDC_DAT_BROWSE, Notify::Clicked, &CPreferencesDlg::OnDatBrowse},
  });
}

bool CPreferencesDlg::OnInitDialog() {
  const Settings& s = TheSettings();
  addressIndex = s.CardAddress.load();
  delay = s.PulsateDelay.load();
  warnings = s.Warnings.load();
  backups = s.Backups.load();
  datPath = s.DatPath();
  if (auto* edit = ControlAs<QLineEdit>(IDC_DAT_PATH))
    edit->setPlaceholderText(QString::fromStdString(DefaultDatFolder()));
  if (AnimationControl* a = Animation(IDC_ANIMATE_PREFERENCES)) a->Open(kAnimation);
  ShowFields();
  return true;
}

void CPreferencesDlg::ShowFields() {
  SetRadioIndex(IDC_ADDRESS_300, IsCardAddress(addressIndex) ? addressIndex : -1);
  SetText(IDC_PULSATE_DELAY, std::to_string(delay));
  SetText(IDC_DAT_PATH, datPath);
  // A stored 2 is the third state of the box; anything outside 0..2 shows it cleared.
  if (auto* box = ControlAs<QCheckBox>(IDC_ENABLE_WARNINGS)) {
    box->setTristate(warnings == 2);
    box->setCheckState(warnings == 1 ? Qt::Checked : warnings == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  Check(IDC_BACKUP_SRAM, backups != 0);
}

void CPreferencesDlg::OnOK() {
  if (Text(IDC_PULSATE_DELAY).empty()) SetText(IDC_PULSATE_DELAY, "0");
  int32_t newDelay = 0;
  if (!ParseInteger(Text(IDC_PULSATE_DELAY), newDelay)) {
    MessageBox(kNotAnIntegerText, kProgramCaption, BoxKind::Error);
    SetFocus(IDC_PULSATE_DELAY);
    Select(IDC_PULSATE_DELAY);
    return;
  }
  // What the settings would not take back at the next start.
  if (newDelay < 0 || newDelay > kMaxPulsateDelay) {
    MessageBox(kDelayOutOfRangeText, kProgramCaption, BoxKind::Error);
    SetFocus(IDC_PULSATE_DELAY);
    Select(IDC_PULSATE_DELAY);
    return;
  }
  const std::string newDatPath = QString::fromStdString(Text(IDC_DAT_PATH)).trimmed().toStdString();
  if (!ValidDatPath(newDatPath)) {
    MessageBox(kBadDatPathText, kProgramCaption, BoxKind::Error);
    SetFocus(IDC_DAT_PATH);
    return;
  }
  datPath = newDatPath;
  delay = newDelay;
  const int index = RadioIndex(IDC_ADDRESS_300);
  // With no address chosen the card keeps its address: -1 would put it below 0x300.
  if (index >= 0) addressIndex = index;
  // On the real card the new address needs its card lock first: refused, nothing is applied.
  std::string refusal;
  if (IsCardAddress(addressIndex) && !MoveCard(addressIndex, refusal)) {
    MessageBox(refusal, kProgramCaption, BoxKind::Error);
    addressIndex = TheSettings().CardAddress.load();
    SetRadioIndex(IDC_ADDRESS_300, addressIndex);
    SetFocus(IDC_ADDRESS_300 + addressIndex);
    return;
  }
  if (auto* box = ControlAs<QCheckBox>(IDC_ENABLE_WARNINGS)) {
    warnings = box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
  }
  backups = Checked(IDC_BACKUP_SRAM) ? 1 : 0;
  Settings& s = TheSettings();
  s.PulsateDelay = delay;
  s.Warnings = warnings;
  s.Backups = backups;
  s.SetDatPath(datPath);
  SaveSettings();
  EndDialog(IDOK);
}

void CPreferencesDlg::OnDatBrowse() {
  FileRequest request;
  request.title = "Ostrel: Choose a DAT File";
  request.filterPattern = "*.dat *.xml";
  request.filterText = "DAT Files (" + request.filterPattern + ") ";
  request.initialName = Text(IDC_DAT_PATH);
  request.confirmReplace = false;
  request.existing = true;
  std::optional<std::string> chosen = TheServices().chooseFile(Widget(), request);
  if (chosen) SetText(IDC_DAT_PATH, *chosen);
}

int RunPreferencesDlg(QWidget* owner) {
  CPreferencesDlg dlg(owner);
  return dlg.DoModal();
}

void InstallPreferences() {
  SetPreferencesRunner([](QWidget* owner) { RunPreferencesDlg(owner); });
}

}  // namespace ostrel
