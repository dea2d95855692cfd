#pragma once
// The base of every dialog that runs operations on a worker (NES, SNES, Game Boy, Quick Test,
// the NES advanced dialog). It owns the running operation and does what they all do alike:
//
//   class CFooDlg : public COperationDlg {
//    public:
//     explicit CFooDlg(QWidget* owner)
//         : COperationDlg(FooTemplate(), owner, FooFamily(), {[this] { UpdateControls(); }, {}, {}},
//                         {IDC_FOO_PREFERENCES, IDC_FOO_HELP, IDC_FOO_MAIN_MENU}) {
//       SetHelpTopic(23);
//       SetHandlers<CFooDlg>({{IDC_FOO_SAVE, Notify::Clicked, &CFooDlg::OnSave}});
//     }
//    private:
//     void OnSave() { op_.StartOrStop(kFooSaving, FooSaveJob()); }
//   };
//
// The shared buttons: Preferences opens over the dialog, Help shows the dialog's help topic,
// Main Menu ends the dialog with IDOK once nothing runs. WM_OPERATION_STARTED /
// WM_OPERATION_FINISHED go to the operation. Cancel (Escape, button 2) beeps and keeps the
// dialog open while an operation runs; the close box asks whether to stop it (Yes stops it
// and closes, No keeps both). The template's IDC_PROGRESS bar and IDC_PROGRESS_TEXT line
// under the Status pane show the running job's progress: activity from the start until the
// job knows its total, then the whole job's share, the pass under way with its own bytes
// done of its own total, the rate and the time left; at the end a finished job's full bar
// (one that moved no bytes too) or a stopped job's figures as they stood, without a time
// left. Where the template has them, IDC_VERDICT above the Status pane shows the last dump's
// or save's verdict, coloured by its tone, and IDC_COPY_REPORT / IDC_OPEN_FOLDER put its
// summary on the clipboard and show the folder its file went to.
//
// The operation outlives the subclass's members (it is stopped and joined in this class's
// destructor), so a job must not hold on to the subclass's members: give it its data by value
// or through shared ownership.
#include <chrono>

#include "worker/BackgroundOperation.h"
#include "worker/CartridgeOperation.h"
#include "worker/ProgressText.h"
#include "ui/Dialog.h"

namespace ostrel {

// Control numbers of the shared buttons (0: the dialog has no such button).
struct OperationButtons {
  int preferences = 0;
  int help = 0;
  int mainMenu = 0;
};

class COperationDlg : public CDialog {
 public:
  COperationDlg(const DialogTemplate& tpl, QWidget* owner, OperationFamily family,
                BackgroundOperation::Hooks hooks, OperationButtons buttons);
  ~COperationDlg() override;

  const BackgroundOperation& Operation() const { return op_; }
  BackgroundOperation& Operation() { return op_; }

  void OnCancel() override;
  void OnClose() override;

  // The running job's progress (UI thread).
  void Progress(const ProgressReport& report) override;
  // A run starts: the bar shows activity, the figures are cleared.
  virtual void StartProgress();
  // The run ended: finished, the bar is full and the figures say how long it took;
  // stopped, an activity bar comes to rest and known figures stay without a time left.
  virtual void StopProgress(bool stopped);

  // A finished dump's or save's summary: the verdict shows, the two buttons serve it.
  void ShowSummary(const DumpSummary& summary, std::string_view text) override;
  // A run starts: the last verdict goes and the two buttons wait for the next summary.
  virtual void ClearSummary();
  // What Copy Report puts on the clipboard (the summary, "\n" line ends; "" before one)
  // and the folder Open Folder shows.
  const std::string& ReportText() const { return reportText_; }
  const std::string& ReportFolder() const { return reportFolder_; }

 protected:
  // The Main Menu button.
  void OnMainMenu();

  // The buttons of a system's operations (the rows of its table that have one): each
  // starts its operation, or stops it while it runs. Before a start come the checks
  // both front ends make (CheckBeforeStart); the job reads the Verify group as it is
  // when the button is pressed. `system` is a table that lives as long as the program.
  void WireOperationButtons(const CartridgeSystem& system);
  // Their texts ("Stop" while their operation runs) and whether they can be pressed:
  // while no other operation runs, and once the field their file goes in is filled.
  void UpdateOperationButtons();

  BackgroundOperation op_;

 private:
  void OnOperationStarted(int wParam, int lParam);
  void OnOperationFinished(int wParam, int lParam);
  void OnCopyReport();
  void OnOpenFolder();

  const CartridgeSystem* system_ = nullptr;  // the operations of the buttons
  std::string reportText_;
  std::string reportFolder_;

  void ShowProgress(ProgressEnd end);

  std::chrono::steady_clock::time_point progressStart_{};
  ProgressReport progress_;     // the last figures shown
  bool progressShown_ = false;  // the run has shown figures
};

}  // namespace ostrel
