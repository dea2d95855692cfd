// ostrel-cli: the card's jobs in a terminal, over the same seam as the dialogs.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "cli/Cli.h"
#include "core/Settings.h"
#include "digests/DumpSummary.h"
#include "files/JobFile.h"
#include "startup/CardSession.h"
#include "startup/CommandLine.h"
#include "startup/EndSignals.h"
#include "startup/SecureMain.h"

namespace ostrel::cli {

namespace {

bool ParseInt(const std::string& text, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && errno == 0 && *end == '\0';
}

// The global options. They may stand anywhere, before or after the command; everything else
// (the command, its words and its own options) stays in order for the command.
struct GlobalOptions {
  std::optional<std::string> simulate;  // the bench preset
  std::string trace, cardAddress, pulsateDelay;
  bool yes = false, overwrite = false, noBackup = false;
  bool keepDoubtful = false, requireMatch = false, quiet = false;
  std::optional<std::string> json;  // where the run's facts go as JSON
  std::optional<std::string> dat;   // the DAT files dumps are matched against
  std::vector<std::string> rest;    // the command and its words
};

// Reads the command line into `o`. The exit status when the run ends here: a usage error,
// or the help or version asked for.
std::optional<int> ReadCommandLine(int argc, char** argv, GlobalOptions& o) {
  bool help = false, version = false;
  std::string simulate, json;
  CLI::App parser("", "ostrel-cli");
  parser.set_help_flag();  // the usage text is our own
  parser.allow_extras();
  LastValueWins(parser);
  parser.add_flag("-h,--help", help);
  parser.add_flag("--version", version);
  CLI::Option* simulateOpt = parser.add_option("--simulate", simulate);
  parser.add_option("--trace", o.trace);
  parser.add_option("--card-address", o.cardAddress);
  parser.add_option("--pulsate-delay", o.pulsateDelay);
  CLI::Option* datOpt = parser.add_option("--dat");
  parser.add_flag("--yes", o.yes);
  parser.add_flag("--overwrite", o.overwrite);
  parser.add_flag("--no-backup", o.noBackup);
  parser.add_flag("--keep-doubtful", o.keepDoubtful);
  parser.add_flag("--require-match", o.requireMatch);
  parser.add_flag("--quiet", o.quiet);
  CLI::Option* jsonOpt = parser.add_option("--json", json);
  try {
    parser.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return UsageError(ParseErrorText(e));
  }
  if (help) {
    // The help the words around --help ask for: the global one, a topic, a command's.
    std::string error;
    const std::optional<std::string> text = HelpFor(parser.remaining(), error);
    if (!text) return UsageError(error);
    std::fputs(text->c_str(), stdout);
    return kExitFinished;
  }
  if (version) {
    PrintVersion("ostrel-cli");
    return kExitFinished;
  }
  if (simulateOpt->count() > 0) o.simulate = simulate;
  if (datOpt->count() > 0) o.dat = datOpt->results().back();
  if (jsonOpt->count() > 0) o.json = json;
  o.rest = parser.remaining();
  if (!o.rest.empty() && o.rest[0].size() > 1 && o.rest[0][0] == '-')
    return UsageError("unknown option " + o.rest[0]);
  if (o.rest.empty()) return UsageError("no command given");
  return std::nullopt;
}

// Checked before the card is touched: a dump must not end with nowhere to put its facts.
int CheckJsonTarget(const std::string& json) {
  std::string target, error;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(json, ec).parent_path();
  if (json.empty()) return UsageError("--json takes a file name");
  if (!ResolveOutputTarget(json, target, error)) return UsageError("--json: " + error);
  if (ec || !std::filesystem::is_directory(folder, ec))
    return UsageError("--json: no such folder: " + folder.string());
  return kExitFinished;
}

// The stored settings, with this run's overrides; never written back.
int ApplySettings(const GlobalOptions& o) {
  LoadSettings();
  if (!o.cardAddress.empty()) {
    long v = 0;
    if (!ParseInt(o.cardAddress, v) || !IsCardAddress(v)) return UsageError("--card-address takes 0 or 1");
    TheSettings().CardAddress = static_cast<int32_t>(v);
  }
  if (!o.pulsateDelay.empty()) {
    long v = 0;
    if (!ParseInt(o.pulsateDelay, v) || v < 0 || v > kMaxPulsateDelay)
      return UsageError("--pulsate-delay takes milliseconds from 0");
    TheSettings().PulsateDelay = static_cast<int32_t>(v);
  }
  if (o.noBackup) TheSettings().Backups = 0;
  if (o.requireMatch) TheSettings().RequireDatMatch = 1;
  if (o.dat) {
    std::error_code ec;
    if (o.dat->empty() || !ValidDatPath(*o.dat) || !std::filesystem::exists(*o.dat, ec))
      return UsageError("--dat: no such DAT file or folder: " + *o.dat);
    TheSettings().SetDatPath(*o.dat);
  }
  return kExitFinished;
}

// The command the first word names, or one without a run.
CliCommand FindCommand(const std::string& name) {
  CliCommand command;
  for (const auto& c : CliCommands())
    if (c.name == name) command = c;
  return command;
}

// What a command's Ready() opens: the card (the bench was set up with the usage), then the trace.
int OpenCard(CardSession& session, const std::string& trace) {
  std::string error;
  if (!session.Bench() && !session.UseCard(error)) {
    std::fprintf(stderr, "ostrel-cli: %s\n", error.c_str());
    return kExitNoCardAccess;
  }
  if (!trace.empty() && !session.StartTrace(trace, false, error)) {
    std::fprintf(stderr, "ostrel-cli: %s\n", error.c_str());
    return kExitFailed;
  }
  session.Connect();
  return kExitFinished;
}

// Something the run could not finish fails it, unless a worse outcome came first.
int Failed(int status) {
  return status == kExitFinished || status == kExitDoubtful ? kExitFailed : status;
}

// A lost trace or battery write-back fails a run that had nothing else against it.
int EndSession(CardSession& session, int status) {
  const CardSession::Ending ending = session.End();
  if (ending.traceFailure) {
    std::fprintf(stderr, "ostrel-cli: %s\n", ending.traceFailure->c_str());
    status = Failed(status);
  }
  if (ending.writeBackFailure) {
    std::fprintf(stderr, "ostrel-cli: the battery RAM was not written back: %s\n",
                 ending.writeBackFailure->c_str());
    status = Failed(status);
  }
  return status;
}

// Last, so it holds the status the program ends with; replaced as a whole, like the other
// files the program writes.
int WriteJson(const std::string& json, const CliHost& host, int status) {
  const std::optional<DumpSummary>& summary = host.LastSummary();
  const std::string text = DumpSummaryJson(summary ? &*summary : nullptr, status);
  std::string error;
  if (WriteFileReplacing(json, text.data(), text.size(), error)) return status;
  std::fprintf(stderr, "ostrel-cli: the JSON file %s was not written: %s\n", json.c_str(), error.c_str());
  return Failed(status);
}

}  // namespace

std::vector<CliCommand> CliCommands() {
  static const std::vector<CliCommand> commands = {GbCommand(), NesCommand(), QuickTestCommand(),
                                                   SnesCommand()};
  return commands;
}

int UsageError(const std::string& message) {
  PrintUsageError("ostrel-cli", message);
  return kExitUsage;
}

int CliContext::RunOperation(const OperationFamily& family, int code, const Job& job) {
  if (const int status = Ready()) return status;
  BackgroundOperation op(host_, ui_, family);
  host_.Route(&op);
  host_.ClearDeclined();
  host_.ClearDoubtful();
  if (EndSignalled()) {  // stopped before it began; the flag stays for the command's later jobs
    host_.Route(nullptr);
    return kExitTerminated;
  }
  bool userStop = false;
  if (op.StartOrStop(code, job)) {
    while (op.AnyRunning()) {
      ui_.RunFor(std::chrono::milliseconds(20));
      if (op.FinishLostWorker()) {
        std::fprintf(stderr, "ostrel-cli: the operation ended without reporting its end (out of memory?)\n");
        break;
      }
      if (EndSignalled() && !userStop && op.AnyRunning()) {
        userStop = true;
        op.StartOrStop(code, Job{});  // Ctrl-C, SIGTERM, SIGHUP: Stop
      }
    }
    op.JoinFinished();
  } else if (!host_.Started()) {
    // No worker could be had (its box said why): nothing ran, so nothing finished.
    ui_.RunPending();
    host_.Route(nullptr);
    std::fprintf(stderr, "ostrel-cli: the operation could not be started\n");
    return kExitFailed;
  }
  ui_.RunPending();
  host_.Route(nullptr);
  if (host_.ReplaceDeclined()) return kExitFailed;  // refused by the overwrite guard
  // A job stops itself only on a failure (a file error, a refusal, a byte that
  // never settled); the user's Stop is Ctrl-C or a signal.
  if (host_.LastStopped()) return userStop ? kExitTerminated : kExitFailed;
  return host_.Doubtful() ? kExitDoubtful : kExitFinished;
}

int CliContext::Ready() {
  if (!opened_) opened_ = open_ ? open_() : kExitFinished;
  return *opened_;
}

int CliContext::RunOnUiThread(const std::function<void(OperationHost&)>& fn) {
  if (const int status = Ready()) return status;
  fn(host_);
  return kExitFinished;
}

int CliContext::RunOnUiThreadChecked(const std::function<bool(OperationHost&)>& fn) {
  if (const int status = Ready()) return status;
  return fn(host_) ? kExitFinished : kExitFailed;
}

int Main(int argc, char** argv) {
  // Ctrl-C, a SIGTERM (shutdown, kill) and a SIGHUP (the terminal went away) all stop the job
  // the same way, so the battery RAM is still written back. Caught from the start: one that
  // comes while the bench is being set up stops the command before its job begins. A typed
  // answer they interrupt is a No.
  CatchEndSignals({SIGINT, SIGTERM, SIGHUP}, false);
  IgnoreLostReaders();

  GlobalOptions options;
  if (const std::optional<int> ended = ReadCommandLine(argc, argv, options)) return *ended;
  if (options.json)
    if (const int status = CheckJsonTarget(*options.json)) return status;
  if (const int status = ApplySettings(options)) return status;
  const CliCommand command = FindCommand(options.rest[0]);
  if (!command.run) return UsageError("unknown command '" + options.rest[0] + "'");

  // The bench is set up here (its preset is part of the usage), the card and the trace only
  // once the command has taken all its words: a usage error never reaches the card.
  CardSession session;
  std::string error;
  if (options.simulate && !session.UseBench(*options.simulate, error))
    return UsageError("--simulate: " + error);
  QueueDispatcher ui;
  CliHost host(options.yes, options.overwrite, options.keepDoubtful, options.quiet);
  CliContext ctx(host, ui);
  ctx.SetOpener([&] { return OpenCard(session, options.trace); });
  const std::vector<std::string> args(options.rest.begin() + 1, options.rest.end());
  int status = command.run(ctx, args);

  status = EndSession(session, status);
  if (options.json) status = WriteJson(*options.json, host, status);
  return status;
}

}  // namespace ostrel::cli

int main(int argc, char** argv) {
  return ostrel::RunSecurely("ostrel-cli", argc, argv, ostrel::cli::Main);
}
