#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "digests/DumpSummary.h"
#include "files/JobFile.h"
#include "worker/OperationHost.h"
#include "worker/Stop.h"
#include "worker/UiDispatcher.h"

namespace ostrel {

// How a dialog names its operations and where their header lines go.
struct OperationFamily {
  // A fixed-name family ("Quick Test", the NES bank save "Saving") has one name and
  // one running flag, whatever code it is started with.
  std::string fixedName;
  // Named operations: code -> name. A code outside the table has an empty name.
  std::map<int, std::string> names;
  std::vector<int> panesEmptied;
  int headerPane = 0;
  // The NES bank save's start header opens with a blank line.
  bool blankLineBeforeStart = false;

  bool IsFixed() const { return !fixedName.empty(); }
  std::string Name(int code) const;
  std::string StartedLine(int code, const std::string& time) const;
  std::string FinishedLine(int code, const std::string& time) const;
  std::string TerminatedLine(int code, const std::string& time) const;
};

// The families of the program's dialogs.
OperationFamily QuickTestFamily();
OperationFamily CartridgeFamily(int statisticsPane, int statusPane, bool nes);
OperationFamily BankSaveFamily(int statusPane);

// What a job gets: its dialog (through the marshalling host when on a worker),
// the dialog's open-file slot and the code it was started with.
struct JobContext {
  OperationHost& host;
  JobFile& file;
  int code;
  // The existing file the user let this run replace, asked before the start ("" when
  // none): the job opens it without asking again.
  std::string replaceAllowed = {};
};

// A job: its body, and what it must ask before it starts. The body returns true when
// it completed and false when it failed (after reporting the failure in a message
// box); the framework then sends WM_OPERATION_FINISHED with the stop flag accordingly.
//
// The opening runs on the worker before the operation starts, that is before its
// dialog's panes are emptied and its start line shown, and touches no cartridge: it
// completes the output file's name and asks whether an existing file may be replaced.
// When it returns false (the user kept the file) the run ends there, and the dialog
// is left exactly as it was.
struct Job {
  using Step = std::function<bool(JobContext&)>;
  Step opening;
  Step body;

  Job() = default;
  // A job that asks nothing before it starts.
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<bool, F&, JobContext&> &&
                                              !std::is_same_v<std::decay_t<F>, Job>>>
  Job(F f) : body(std::move(f)) {}
  Job(Step openingStep, Step bodyStep) : opening(std::move(openingStep)), body(std::move(bodyStep)) {}
  explicit operator bool() const { return static_cast<bool>(body); }
};

// The worker protocol of one dialog: running flags, worker record, open-file slot,
// Start/Stop and the two message handlers. Lives on the UI thread; `dialog` is
// the dialog's own (UI-thread) host, whose SendStarted/SendFinished must route to
// HandleStarted/HandleFinished (plus whatever the dialog does on top).
class BackgroundOperation {
 public:
  struct Hooks {
    std::function<void()> updateButtons;              // bring the buttons up to date
    std::function<void(int code)> started;            // after the start header
    std::function<void(bool stopped, int code)> finished;  // after the end header
  };

  BackgroundOperation(OperationHost& dialog, UiDispatcher& ui, OperationFamily family, Hooks hooks = {});
  ~BackgroundOperation();  // stops and joins a worker that still runs
  BackgroundOperation(const BackgroundOperation&) = delete;
  BackgroundOperation& operator=(const BackgroundOperation&) = delete;

  bool IsRunning(int code) const;
  bool AnyRunning() const;
  // The code the running (or last) operation was started with.
  int RunningCode() const { return lastCode_; }
  // The name of the running (or last) operation, as its header lines give it.
  std::string RunningName() const { return family_.Name(lastCode_); }

  // The operation's button was pressed: Stop when `code` runs; otherwise run
  // `check` (the dialog's own checks; false = nothing starts) and start `job`.
  // Returns true when a worker was started.
  bool StartOrStop(int code, Job job, const std::function<bool()>& check = {});

  // Message handlers (UI thread).
  void HandleStarted(int code);
  void HandleFinished(bool stopped, int code);
  // How the last run ended: stopped (by a Stop, a failure, or a file that could not
  // take its target's place at the finish) or finished.
  bool LastEndedStopped() const { return lastEndedStopped_; }
  // Whether the last run got as far as its start (its opening did not end it).
  bool LastRunStarted() const { return runStarted_; }
  // The summary the last finished run ended with (nothing for a run that left none:
  // a stopped or failed one, or one that reads no image).
  const std::optional<DumpSummary>& LastSummary() const { return lastSummary_; }

  // The dialog's cancel handling: false (and the dialog beeps and stays) while
  // an operation runs.
  bool MayClose() const { return !AnyRunning(); }
  // Stop pressed on the operation that runs now, if any (as its button would).
  void StopRunning();

  // Waits for a worker that has already ended or is ending (UI thread; never
  // while that worker waits on the UI thread).
  void JoinFinished();

  // UI thread: a worker that ended without its finish reaching the dialog (its last
  // calls failed, e.g. out of memory) is finished here as stopped. True when it was.
  bool FinishLostWorker();

  JobFile& File() { return file_; }
  UiDispatcher& Ui() { return ui_; }

  // Stop pressed on every operation that runs now, in every dialog (the desktop
  // program on SIGTERM and SIGHUP). UI thread.
  static void StopEveryOperation();

 private:
  struct Run;
  friend class MarshalledHost;
  void StopWorker();

  OperationHost& dialog_;
  UiDispatcher& ui_;
  OperationFamily family_;
  Hooks hooks_;
  std::map<int, bool> running_;
  std::shared_ptr<Run> run_;  // the worker record
  JobFile file_;
  int servingWorker_ = 0;  // > 0 while a worker's call runs on the UI thread
  int lastCode_ = 0;       // the code the running operation was started with
  bool lastEndedStopped_ = false;
  bool runStarted_ = false;  // the run now ending (or last ended) had its start
  std::optional<DumpSummary> summary_;      // the running job's, once its verdict is in
  std::optional<DumpSummary> lastSummary_;  // the last finished run's
  bool doubtfulNoted_ = false;              // the running job noted a doubtful result
};

// A worker's view of its dialog: each call is a stop point. Calls that return
// something (and the two messages) are synchronous calls on the UI thread. Pane
// appends to a dialog whose appends may be queued go without waiting, in order, and
// every append queued by the time the UI thread comes round runs in that one turn; a
// call made after appends runs after them, and appends still queued when the run is
// stopped land just before its terminated line (the stop delivers them once the worker
// has left). Appends to any other dialog are synchronous calls too. Progress goes
// without waiting as well, at most every kProgressInterval: each turn shows the
// latest figures, and the job's end (its finish message) first shows the last ones.
class MarshalledHost final : public OperationHost {
 public:
  struct Appends;
  struct Progresses;
  MarshalledHost(BackgroundOperation& op, OperationHost& dialog, std::shared_ptr<StopState> stop);
  void AppendToPane(int pane, std::string_view text) override;
  std::string ControlText(int id) override;
  bool IsChecked(int id) override;
  void SetControlText(int id, std::string_view text) override;
  BoxAnswer MessageBox(std::string_view text, std::string_view caption, BoxKind kind) override;
  void SendStarted(int code) override;
  void SendFinished(bool stopped, int code) override;
  // UI thread, once the worker has left: the appends it queued before it stopped.
  void DeliverQueued();
  void NoteDoubtful() override;
  void NoteSummary(const DumpSummary& summary) override;
  void Progress(const ProgressReport& report) override;

 private:
  void Call(const std::function<void()>& fn);
  void RethrowAppendFailure();
  BackgroundOperation& op_;
  OperationHost& dialog_;
  std::shared_ptr<StopState> stop_;
  // Shared with the UI thread's queued turn, which can outlive this run.
  std::shared_ptr<Appends> appends_;
  std::shared_ptr<Progresses> progress_;
  bool queueAppends_;  // the dialog's appends only add text (AppendsMayBeQueued)
};

}  // namespace ostrel
