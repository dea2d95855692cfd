#pragma once
#include <string>

#include "ui/OperationDlg.h"

namespace ostrel {

class CNesDlg;

inline constexpr int kNesAdvancedWrite = 1;
inline constexpr int kNesAdvancedRead = 2;
inline constexpr int kNesAdvancedSave = 3;
// The battery RAM at 0x6000 of the board the NES dialog's mapper box names.
inline constexpr int kNesAdvancedSramSave = 4;
inline constexpr int kNesAdvancedSramRestore = 5;
inline constexpr int kNesAdvancedSramTest = 6;
inline constexpr int kNesAdvancedSramClear = 7;

// The advanced dialog (185), in one of three modes: write one byte (a program
// write at 0x8000..0xFFFF reaches the mapper), read one byte, or save a 4 to 32 kB
// window to a bank file on a worker, or one of the battery RAM operations on a
// worker (save to or restore from the file named in it, test, clear). Its lines go
// to the NES dialog's Status pane.
class CNesAdvancedDlg : public COperationDlg {
 public:
  CNesAdvancedDlg(CNesDlg& parent, int mode);
  ~CNesAdvancedDlg() override;

  int Mode() const { return mode_; }

  // The Status pane is the NES dialog's.
  void AppendToPane(int pane, std::string_view text) override;
  // The NES dialog's end line of a bank save's reads goes to that dialog.
  void SendFinished(bool stopped, int code) override;
  // The bank save's progress shows under the NES dialog's Status pane, beside its text.
  void Progress(const ProgressReport& report) override;
  void StartProgress() override;
  void StopProgress(bool stopped) override;
  // A battery RAM save's verdict shows in the NES dialog too.
  void ShowSummary(const DumpSummary& summary, std::string_view text) override;
  void ClearSummary() override;
  // The bank save's worker also writes to that pane through the NES dialog itself,
  // with synchronous calls: its appends here stay synchronous, so the two keep order.
  bool AppendsMayBeQueued() const override { return false; }

 protected:
  bool OnInitDialog() override;

 private:
  void OnCommand();
  void OnBrowse();
  void OnFileChange();
  void OnAddressChange();
  void OnAddressLeave();
  void OnValueChange();
  void OnValueLeave();
  void UpdateControls();
  int ModeHelpTopic() const;
  bool BatteryMode() const { return mode_ >= kNesAdvancedSramSave && mode_ <= kNesAdvancedSramClear; }
  // Whether the mode works on the file named in the dialog.
  bool UsesFile() const { return mode_ == kNesAdvancedSave || mode_ == kNesAdvancedSramSave || mode_ == kNesAdvancedSramRestore; }

  CNesDlg& parent_;
  int mode_;
};

}  // namespace ostrel
