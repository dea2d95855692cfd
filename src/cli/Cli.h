#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "worker/BackgroundOperation.h"
#include "worker/CartridgeOperation.h"
#include "digests/DumpSummary.h"
#include "worker/OperationHost.h"
#include "worker/ProgressText.h"
#include "worker/UiDispatcher.h"
#include "startup/ExitStatus.h"  // kExitFinished ... kExitDoubtful

namespace ostrel::cli {

// The terminal's stand-in for a dialog: pane text goes to stdout as it arrives
// ("\r\n" printed as line ends), message boxes go to stderr, control texts come
// from the command's options. Warning boxes are answered Yes with --yes, by a
// typed answer on a terminal, and No otherwise; the question whether to replace
// an existing file likewise, but with --overwrite (--yes does not answer it). Whether a
// doubtful result may take its file's name is never asked: --keep-doubtful says Yes.
//
// When stderr is a terminal, a running job's progress is one line there, rewritten in
// place; nothing goes to stderr for it otherwise. When stdout is that same terminal,
// pane text goes out in whole lines while the progress line is up: the line is
// cleared before them and drawn again after, so the two never mix.
//
// Quiet (--quiet): no progress line, and a job's pane text is held back; a dump or save
// that finishes prints its summary alone, and a job that fails or is stopped (or ends
// doubtful without a summary) puts the end of its pane text on stderr. Text of the tools that run on the UI thread (byte
// reads, checksums) goes out as usual: it is their answer.
class CliHost final : public OperationHost {
 public:
  explicit CliHost(bool yes, bool overwrite = false, bool keepDoubtful = false, bool quiet = false);
  void AppendToPane(int pane, std::string_view text) override;
  void Progress(const ProgressReport& report) override;
  std::string ControlText(int id) override;
  bool IsChecked(int id) override;
  void SetControlText(int id, std::string_view text) override;
  BoxAnswer MessageBox(std::string_view text, std::string_view caption, BoxKind kind) override;
  void SendStarted(int code) override;
  void SendFinished(bool stopped, int code) override;
  void NoteDoubtful() override { doubtful_ = true; }
  bool AppendsMayBeQueued() const override { return true; }
  void ShowSummary(const DumpSummary& summary, std::string_view text) override;
  bool ReportsExitStatus() const override { return true; }
  // The last summary a job of this command ended with.
  const std::optional<DumpSummary>& LastSummary() const { return summary_; }

  // What the dialog's controls would hold.
  void SetControl(int id, std::string text) { controls_[id] = std::move(text); }
  void SetChecked(int id, bool checked) { checks_[id] = checked; }
  // The operation whose messages this host routes (set by RunOperation).
  void Route(BackgroundOperation* op) { op_ = op; }
  bool Yes() const { return yes_; }
  // The stop flag of the last WM_OPERATION_FINISHED.
  bool LastStopped() const { return lastStopped_; }
  // True once an operation has sent WM_OPERATION_STARTED.
  bool Started() const { return started_; }
  // Whether a replace question was answered No since the last ClearDeclined (the
  // overwrite guard refused the job's output file).
  bool ReplaceDeclined() const { return replaceDeclined_; }
  void ClearDeclined() { replaceDeclined_ = false; }
  // Whether the job noted a doubtful result since the last ClearDoubtful.
  bool Doubtful() const { return doubtful_; }
  void ClearDoubtful() { doubtful_ = false; }

 private:
  bool yes_;
  bool overwrite_;  // replace existing output files without asking
  bool keepDoubtful_;  // a doubtful result takes its target's place all the same
  bool lastStopped_ = false;
  bool started_ = false;
  bool replaceDeclined_ = false;
  bool doubtful_ = false;
  bool quiet_ = false;
  bool inJob_ = false;     // between a job's started and finished messages
  bool summarised_ = false;  // the running job ended with a summary
  std::string quietLog_;   // quiet: the running job's pane text, held back
  std::optional<DumpSummary> summary_;
  std::map<int, std::string> controls_;
  std::map<int, bool> checks_;
  BackgroundOperation* op_ = nullptr;

  // The progress line.
  void PrintPane(std::string_view text);
  void DrawProgress();
  void ClearProgress();
  void FlushHeldPane();
  void EndProgress(ProgressEnd end);
  void SetProgressLine(ProgressEnd end);
  void PrintQuietLogTail();
  bool progressTerminal_ = false;  // stderr is a terminal
  bool sameTerminal_ = false;      // ... and stdout is the same one
  bool progressWanted_ = false;    // the running job has reported progress
  bool progressShown_ = false;     // the line is on the screen now
  bool atLineStart_ = true;        // the last pane text written ended its line
  std::string heldPane_;           // pane text waiting for its line end
  std::string progressLine_;
  ProgressReport progressReport_;  // the last figures
  unsigned progressTick_ = 0;
  std::chrono::steady_clock::time_point runStart_{};
};

// A command's arguments after the global options were taken out:
// positionals in order, "--name value" options and "--flag" flags.
struct CliArgs {
  std::vector<std::string> positionals;
  std::map<std::string, std::string> options;
  std::set<std::string> flags;
};
// `valued` names the options that take a value ("--length"), `flags` those that
// do not. False with `error` set on an unknown option or a missing value.
bool ParseCliArgs(const std::vector<std::string>& args, const std::set<std::string>& valued,
                  const std::set<std::string>& flags, CliArgs& out, std::string& error);

class CliContext {
 public:
  CliContext(CliHost& host, QueueDispatcher& ui) : host_(host), ui_(ui) {}
  CliHost& Host() { return host_; }
  QueueDispatcher& Ui() { return ui_; }
  // The card, or the bench, is reached only once a command has taken all its words, so a
  // usage error never touches it: a command calls Ready() after its checks and before its
  // first question or job (the Run calls below make sure of it too). `open` makes the
  // connection and returns 0, or the exit status of its failure; it runs once.
  void SetOpener(std::function<int()> open) { open_ = std::move(open); }
  int Ready();
  // Runs `job` as operation `code` of `family` on a worker, exactly as a dialog
  // would (header lines, stop path), with Ctrl-C as Stop. Returns the exit
  // status: 0 finished, 1 stopped by Ctrl-C or a signal, 4 ended by a failure (the
  // job's own stop request, a failed start, or the overwrite guard), 5 finished but doubtful.
  int RunOperation(const OperationFamily& family, int code, const Job& job);
  // A job that a dialog runs on its UI thread (single reads and writes, checksums).
  // Returns 0.
  int RunOnUiThread(const std::function<void(OperationHost&)>& fn);
  // The same for a tool that can fail (an empty slot): false is exit status 4.
  int RunOnUiThreadChecked(const std::function<bool(OperationHost&)>& fn);

 private:
  CliHost& host_;
  QueueDispatcher& ui_;
  std::function<int()> open_;
  std::optional<int> opened_;
};

// The exit statuses as --help and the README list them.
extern const char* const kExitStatusHelp;

// An option of a command, as its help lists it.
struct CliOptionHelp {
  std::string form;  // "--mapper N", "--trainer"
  std::string what;  // what it does, and its default
};
// One operation of a command ("nes save"), as the helps list it.
struct CliOperation {
  std::string name;                  // "save"; "" for a command that is one job (quicktest)
  std::string words;                 // its arguments: "FILE", "prg|chr ADDR"
  std::string what;                  // what it does
  std::vector<std::string> options;  // the command's options it takes ("--verify")
};

struct CliCommand {
  std::string name;   // first word: "quicktest", "nes", "snes", "gb"
  std::string title;  // what it works on, for its help: "The NES extension's cartridge"
  std::vector<CliOperation> operations;
  std::vector<CliOptionHelp> options;
  std::function<int(CliContext& ctx, const std::vector<std::string>& args)> run;
};
// The command of a system whose operations are a CartridgeSystem table (nes, snes, gb):
// its words are the table's words, and one dispatch runs them all. The options fill what
// the dialog would hold; an operation with a job runs it as the dialog's button would
// (the same start checks, the same verify request), one without runs `tool`.
struct CartridgeCommandSetup {
  const CartridgeSystem& system;
  std::string title;
  std::vector<CliOptionHelp> options;
  std::set<std::string> valued = {"--verify"};
  std::set<std::string> flags = {};
  // The options an operation lists in its help (nullptr: --verify where it takes it).
  std::function<std::vector<std::string>(const CartridgeOperation& op)> optionsOf = nullptr;
  // The controls from the options, before the operation is looked up, and the verify
  // request among them: false with `error` (nullptr: --verify only, for the operations
  // that take it, and a FILE into the operation's field).
  std::function<bool(CliHost& host, const CliArgs& args, VerifyRequest& verify, std::string& error)> fill = nullptr;
  // The usage error of a wrong number of words, after "<command> <operation>: "
  // (nullptr: "takes one FILE" or "takes no arguments").
  std::function<std::string(const CartridgeOperation& op)> countError = nullptr;
  // Checks of the words beyond their count: "" or the whole usage error.
  std::function<std::string(const CartridgeOperation& op, const CliArgs& args)> checkWords = nullptr;
  // An operation without a job, once the card is ready.
  std::function<int(CliContext& ctx, const CartridgeOperation& op, const CliArgs& args, VerifyRequest verify)>
      tool = nullptr;
};
CliCommand CartridgeCommand(CartridgeCommandSetup setup);
// How a ROM save reads (gb and snes): the --verify option's help.
extern const CliOptionHelp kSaveVerifyOption;

// Every command, in the order --help lists them (a new command is added there).
std::vector<CliCommand> CliCommands();
// The commands of their own files.
CliCommand GbCommand();
CliCommand NesCommand();
CliCommand QuickTestCommand();
CliCommand SnesCommand();

// Prints "ostrel-cli: <message>" and a pointer to --help to stderr; returns kExitUsage.
int UsageError(const std::string& message);

// The help texts, every line at most 80 columns. The global help: the usage, every global
// option, the commands and the exit statuses.
std::string GlobalHelp();
// The bench presets (ostrel-cli --help presets).
std::string PresetsHelp();
// A command's help: its operations and options; with `operation` ("save") that
// operation's usage and the options it takes.
std::string CommandHelp(const CliCommand& command, const std::string& operation = "");
// The global help and every command's (ostrel-cli --help all).
std::string AllHelp();
// `--help` with the words it stood among (the global options taken out): the text those
// words ask for, or nullopt with `error` set for a topic or command that does not exist.
std::optional<std::string> HelpFor(const std::vector<std::string>& words, std::string& error);

}  // namespace ostrel::cli
