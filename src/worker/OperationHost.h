#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

struct DumpSummary;

enum class BoxKind {
  Warning,  // Yes / No with the warning icon
  Error,    // OK with the error icon
  Replace,  // Yes / No with the warning icon: may an existing file be replaced?
  // Yes / No with the warning icon: may a doubtful result take its target's place?
  // (The terminal answers Yes only with --keep-doubtful, and never asks.)
  KeepDoubtful,
};

enum class BoxAnswer { Yes, No, Ok };

// Dialog results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Private messages a worker sends its dialog.
inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_OPERATION_FINISHED = WM_USER + 101;
inline constexpr int WM_OPERATION_STARTED = WM_USER + 102;

// A progress total not known yet (the display shows activity instead of a share).
inline constexpr int64_t kUnknownTotal = -1;

// What a progress display is told: the whole job's bytes done of its total, and the
// pass under way with that pass's own figures ("Verifying", 96 kB of 192 kB). Before
// the job names a pass, `pass` is empty and the pass's figures are the job's.
struct ProgressReport {
  int64_t done = 0;
  int64_t total = kUnknownTotal;
  std::string pass;
  int64_t passDone = 0;
  int64_t passTotal = kUnknownTotal;
};

// The passes of the jobs, as the progress displays name them.
inline constexpr const char* kReadingPass = "Reading";
inline constexpr const char* kVerifyingPass = "Verifying";
inline constexpr const char* kBackingUpPass = "Backing up";
inline constexpr const char* kRestoringPass = "Restoring";
inline constexpr const char* kClearingPass = "Clearing";
inline constexpr const char* kReadingBackPass = "Reading back";

// What a job may ask of its dialog. Implemented by the Qt dialogs, by the terminal
// front end and by FakeHost in tests. A dialog's own implementation is called on
// the UI thread; a running worker reaches it through MarshalledHost, which turns
// every call into a stop point and a call on the UI thread (synchronous, except for
// pane appends to a host whose appends may be queued).
class OperationHost {
 public:
  virtual ~OperationHost() = default;
  virtual void AppendToPane(int pane, std::string_view text) = 0;
  virtual std::string ControlText(int id) = 0;
  virtual bool IsChecked(int id) = 0;
  virtual void SetControlText(int id, std::string_view text) = 0;
  virtual BoxAnswer MessageBox(std::string_view text, std::string_view caption, BoxKind kind) = 0;
  // WM_OPERATION_STARTED (0, code) and WM_OPERATION_FINISHED (stopped, code).
  virtual void SendStarted(int code) = 0;
  virtual void SendFinished(bool stopped, int code) = 0;
  // The job finished, but its result is doubtful (a checksum warning, test
  // errors). The terminal turns it into its exit status; a dialog has the lines.
  virtual void NoteDoubtful() {}
  // A dump or save has its verdict: the summary of what was read (from the worker;
  // the operation adds where the file went and shows it when the run finishes).
  virtual void NoteSummary(const DumpSummary& summary) { (void)summary; }
  // The finished run's summary and its text as the pane got it (UI thread): the
  // dialogs show the verdict, the terminal prints it alone with --quiet.
  virtual void ShowSummary(const DumpSummary& summary, std::string_view text) {
    (void)summary;
    (void)text;
  }
  // The summary's last lines name the terminal's exit status ("exit status 0: ...")
  // rather than saying "Result: ...".
  virtual bool ReportsExitStatus() const { return false; }
  // True when AppendToPane only adds text: it runs no nested event loop and cannot
  // end the run. A worker's appends to such a host are queued without waiting.
  virtual bool AppendsMayBeQueued() const { return false; }

  // The job's side of the progress display. A job makes one or more passes over its
  // bytes (reading, verifying, backing up, writing, reading back), each named for the
  // display with its own total (ProgressPass); the total is the sum of its passes' totals,
  // set once probing has found it (until then the display shows activity). A job that
  // takes its passes in turns (a bank read, then verified, then the next bank) names a
  // pass again when it comes back to it: the pass's count goes on from where it stood.
  // Both end in Progress (a total set before anything was counted, with the first pass
  // or count), as does counting at most once per kProgressStep bytes done (and whenever
  // a pass or the work is done), so a job may count byte by byte.
  void SetProgressTotal(int64_t total);
  void ProgressPass(std::string_view name, int64_t total);
  void AdvanceProgress(int64_t bytes) {
    report_.done += bytes;
    report_.passDone += bytes;
    if (report_.done - progressShown_ >= kProgressStep || report_.done == report_.total ||
        report_.passDone == report_.passTotal)
      ShowProgress();
  }
  // The display's side: the whole job's figures and the pass under way. Every host
  // takes it without waiting; a worker's updates reach its dialog at most ten times a
  // second, the last one always.
  virtual void Progress(const ProgressReport& report) { (void)report; }
  // A new run counts from nothing (hosts that serve many runs call it at the start).
  void ResetProgress();

 private:
  static constexpr int64_t kProgressStep = 256;
  void ShowProgress();
  struct PassCount {
    std::string name;
    int64_t done;
  };
  ProgressReport report_;
  int64_t progressShown_ = 0;
  std::vector<PassCount> passes_;  // every pass named in this run, with its count
};

// The warning box every card-using dialog shows before it touches the card:
// true at once when warnings are off, otherwise Yes on a Yes/No warning box.
bool ConfirmWarning(OperationHost& owner, std::string_view text, std::string_view caption);

}  // namespace ostrel
