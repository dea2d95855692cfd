#pragma once
#include <cstdint>
#include <string>

#include "ui/Dialog.h"

namespace ostrel {

inline constexpr const char* kNotAnIntegerText = "Please enter an integer.";
inline constexpr const char* kDelayOutOfRangeText = "Please enter a delay from 0 to 1000000 milliseconds.";
inline constexpr const char* kBadDatPathText =
    "The DAT path is too long or holds control characters.";

// Preferences (159): edits the three settings; Accept applies and stores them at once.
class CPreferencesDlg : public CDialog {
 public:
  explicit CPreferencesDlg(QWidget* owner);

  // The dialog's fields (what Accept applies).
  int32_t delay = 0;
  int32_t addressIndex = -1;
  int32_t warnings = 0;
  int32_t backups = 0;
  std::string datPath;  // empty: the default folder

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnDatBrowse();
  void ShowFields();
};

// Opens Preferences modally over `owner`; every caller ignores the result.
int RunPreferencesDlg(QWidget* owner);
// Makes RunPreferences (ui/Services.h), which the dialogs call, open this dialog.
void InstallPreferences();

// The decimal integer exchange of an edit field: optional blanks and sign, digits, nothing else,
// within 32 bits.
bool ParseInteger(const std::string& text, int32_t& value);

}  // namespace ostrel
