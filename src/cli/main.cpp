// ostrel-cli: the card's jobs in a terminal, over the same seam as the dialogs.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>

#include "card/CardIo.h"
#include "card/PortAccess.h"
#include "cli/Cli.h"
#include "core/CommandLine.h"
#include "core/SecureEnvironment.h"
#include "core/Settings.h"
#include "ops/DumpSummary.h"
#include "ops/JobFile.h"
#include "sim/Bench.h"
#include "sim/BusTrace.h"

namespace ostrel::cli {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;
void OnInterrupt(int) { gInterrupted = 1; }

// Writes every port access to a file as it happens, one a line.
class StreamTraceBus final : public PortBus {
 public:
  StreamTraceBus(PortBus& inner, std::FILE* out) : inner_(inner), out_(out) {}
  void Out(uint16_t port, uint8_t value) override {
    inner_.Out(port, value);
    Write({true, port, value});
  }
  uint8_t In(uint16_t port) override {
    uint8_t v = inner_.In(port);
    Write({false, port, v});
    return v;
  }

 private:
  void Write(const sim::BusAccess& a) {
    std::lock_guard lock(mutex_);
    std::fprintf(out_, "%s\n", sim::BusTrace::Line(a).c_str());
  }
  PortBus& inner_;
  std::FILE* out_;
  std::mutex mutex_;
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: ostrel-cli [--simulate PRESET] [--card-address 0|1] [--pulsate-delay MS]\n"
               "                  [--trace FILE] [--yes] [--dat FILE|DIR] [--overwrite] [--no-backup]\n"
               "                  [--keep-doubtful] [--require-match] COMMAND [ARGS...]\n"
               "       ostrel-cli --help | --version\n\n"
               "  --overwrite   replace an existing output file without asking (otherwise it is\n"
               "                replaced only after a Yes typed on a terminal)\n"
               "  --no-backup   no backup of the battery RAM before a restore, clear or test\n"
               "                (backups go to $XDG_DATA_HOME/ostrel/backups)\n"
               "  --keep-doubtful  a doubtful dump or save still takes its file's name\n"
               "                (otherwise it is kept as NAME.partial; the exit status is 5)\n"
               "  --require-match  a dump that no loaded DAT entry matches is doubtful\n"
               "  --quiet       print only the summary of a dump or save (errors on stderr)\n"
               "  --json FILE   write the summary's facts and the exit status to FILE as JSON\n\ncommands:\n");
  auto commands = CliCommands();
  for (const auto& c : commands) std::fprintf(to, "%s\n", c.usage.c_str());
  std::fprintf(to, "\nPRESET (the simulated bench): %s", sim::PresetUsage().c_str());
  std::fprintf(to,
               "\n        any preset may add ,base=0x310 ,flaky=RATE ,seed=N\n"
               "        cartridges: ,dstuck0|1=N ,dshort=N+M ,[p]aopen=N ,pull[hold]=N ,slow=1\n");
  std::fputs(kExitStatusHelp, to);
}

bool ParseInt(const std::string& text, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && errno == 0 && *end == '\0';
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
  BackgroundOperation op(host_, ui_, family);
  host_.Route(&op);
  host_.ClearDeclined();
  host_.ClearDoubtful();
  if (gInterrupted) {  // stopped before it began; the flag stays for the command's later jobs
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
      if (gInterrupted && !userStop && op.AnyRunning()) {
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

const char* const kExitStatusHelp =
    "Exit status: 0 finished, every check passed; 1 stopped (Ctrl-C, SIGTERM, SIGHUP);\n"
    "  2 bad usage (options, arguments, preset); 3 no card access, or the card in use\n"
    "    by another program;\n"
    "  4 failed (a file error, a header, size or other refusal, a byte that never settled);\n"
    "  5 finished but doubtful (a checksum warning, a content check, a DAT verdict,\n"
    "    Quick Test errors); a doubtful file is kept as NAME.partial.\n"
    "  A dump read once with --verify none finishes with 0; its report says it was not verified.\n";

int CliContext::RunOnUiThread(const std::function<void(OperationHost&)>& fn) {
  fn(host_);
  return kExitFinished;
}

int CliContext::RunOnUiThreadChecked(const std::function<bool(OperationHost&)>& fn) {
  return fn(host_) ? kExitFinished : kExitFailed;
}

int Main(int argc, char** argv) {
  // Ctrl-C, a SIGTERM (shutdown, kill) and a SIGHUP (the terminal went away) all
  // stop the job the same way, so the battery RAM is still written back. Caught from
  // the start: one that comes while the bench is being set up stops the command
  // before its job begins.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  // A reader that goes away early (`| head`) must not kill a job halfway through its
  // file: the lost pane text is only a display, the image and save files are not.
  std::signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> rest;
  std::string simulate, trace, cardAddress, pulsateDelay;
  bool help = false, version = false, yes = false, overwrite = false, noBackup = false;
  bool keepDoubtful = false, requireMatch = false, quiet = false;
  std::string json;  // where the run's facts go as JSON
  std::optional<std::string> dat;  // the DAT files dumps are matched against
  // The global options may stand anywhere, before or after the command; everything else
  // (the command, its words and its own options) stays in order for the command.
  CLI::App parser("", "ostrel-cli");
  parser.set_help_flag();  // the usage text is our own
  parser.allow_extras();
  LastValueWins(parser);
  parser.add_flag("-h,--help", help);
  parser.add_flag("--version", version);
  CLI::Option* simulateOpt = parser.add_option("--simulate", simulate);
  parser.add_option("--trace", trace);
  parser.add_option("--card-address", cardAddress);
  parser.add_option("--pulsate-delay", pulsateDelay);
  CLI::Option* datOpt = parser.add_option("--dat");
  parser.add_flag("--yes", yes);
  parser.add_flag("--overwrite", overwrite);
  parser.add_flag("--no-backup", noBackup);
  parser.add_flag("--keep-doubtful", keepDoubtful);
  parser.add_flag("--require-match", requireMatch);
  parser.add_flag("--quiet", quiet);
  CLI::Option* jsonOpt = parser.add_option("--json", json);
  try {
    parser.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return UsageError(ParseErrorText(e));
  }
  if (help) {
    PrintUsage(stdout);
    return kExitFinished;
  }
  if (version) {
    PrintVersion("ostrel-cli");
    return kExitFinished;
  }
  const bool simulated = simulateOpt->count() > 0;
  if (datOpt->count() > 0) dat = datOpt->results().back();
  rest = parser.remaining();
  if (!rest.empty() && rest[0].size() > 1 && rest[0][0] == '-') return UsageError("unknown option " + rest[0]);
  if (rest.empty()) return UsageError("no command given");
  if (jsonOpt->count() > 0) {
    // Checked before the card is touched: a dump must not end with nowhere to put its facts.
    std::string target, error;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(json, ec).parent_path();
    if (json.empty()) return UsageError("--json takes a file name");
    if (!ResolveOutputTarget(json, target, error)) return UsageError("--json: " + error);
    if (ec || !std::filesystem::is_directory(folder, ec))
      return UsageError("--json: no such folder: " + folder.string());
  }

  // The stored settings, with this run's overrides; never written back.
  LoadSettings();
  if (!cardAddress.empty()) {
    long v = 0;
    if (!ParseInt(cardAddress, v) || (v != 0 && v != 1)) return UsageError("--card-address takes 0 or 1");
    TheSettings().CardAddress = static_cast<int32_t>(v);
  }
  if (!pulsateDelay.empty()) {
    long v = 0;
    if (!ParseInt(pulsateDelay, v) || v < 0 || v > kMaxPulsateDelay)
      return UsageError("--pulsate-delay takes milliseconds from 0");
    TheSettings().PulsateDelay = static_cast<int32_t>(v);
  }
  if (noBackup) TheSettings().Backups = 0;
  if (requireMatch) TheSettings().RequireDatMatch = 1;
  if (dat) {
    std::error_code ec;
    if (dat->empty() || !ValidDatPath(*dat) || !std::filesystem::exists(*dat, ec))
      return UsageError("--dat: no such DAT file or folder: " + *dat);
    TheSettings().SetDatPath(*dat);
  }

  CliCommand command;
  for (const auto& c : CliCommands())
    if (c.name == rest[0]) command = c;
  if (!command.run) return UsageError("unknown command '" + rest[0] + "'");

  std::unique_ptr<sim::Bench> bench;
  std::unique_ptr<PortBus> card;
  PortBus* bus = nullptr;
  if (simulated) {
    bench = std::make_unique<sim::Bench>();
    std::string error;
    if (!bench->Apply(simulate, error)) return UsageError("--simulate: " + error);
    bus = &bench->Card();
  } else {
    std::string error;
    card = OpenCardBus(error);
    if (!card) {
      std::fprintf(stderr, "ostrel-cli: %s\n", error.c_str());
      return kExitNoCardAccess;
    }
    bus = card.get();
  }
  std::FILE* traceFile = nullptr;
  std::unique_ptr<StreamTraceBus> traced;
  if (!trace.empty()) {
    traceFile = std::fopen(trace.c_str(), "w");
    if (!traceFile) {
      std::fprintf(stderr, "ostrel-cli: cannot create the trace file %s: %s\n", trace.c_str(),
                   std::strerror(errno));
      return kExitFailed;
    }
    traced = std::make_unique<StreamTraceBus>(*bus, traceFile);
    bus = traced.get();
  }
  SetPortBus(bus);

  QueueDispatcher ui;
  CliHost host(yes, overwrite, keepDoubtful, quiet);
  CliContext ctx(host, ui);
  std::vector<std::string> args(rest.begin() + 1, rest.end());
  int status = command.run(ctx, args);

  SetPortBus(nullptr);
  // A lost trace or battery write-back fails a run that had nothing else against it.
  auto failed = [&status] {
    if (status == kExitFinished || status == kExitDoubtful) status = kExitFailed;
  };
  if (traceFile) {
    const bool traceFailed = std::ferror(traceFile) != 0;
    if (std::fclose(traceFile) != 0 || traceFailed) {
      std::fprintf(stderr, "ostrel-cli: writing the trace file %s failed\n", trace.c_str());
      failed();
    }
  }
  if (bench) {
    std::string error;
    if (!bench->Persist(error)) {
      std::fprintf(stderr, "ostrel-cli: the battery RAM was not written back: %s\n", error.c_str());
      failed();
    }
  }
  if (jsonOpt->count() > 0) {
    // Last, so it holds the status the program ends with; replaced as a whole, like the
    // other files the program writes.
    const std::optional<DumpSummary>& summary = host.LastSummary();
    const std::string text = DumpSummaryJson(summary ? &*summary : nullptr, status);
    std::string error;
    if (!WriteFileReplacing(json, text.data(), text.size(), error)) {
      std::fprintf(stderr, "ostrel-cli: the JSON file %s was not written: %s\n", json.c_str(), error.c_str());
      if (status == kExitFinished || status == kExitDoubtful) status = kExitFailed;
    }
  }
  return status;
}

}  // namespace ostrel::cli

int main(int argc, char** argv) {
  ostrel::ScrubSecureEnvironment(argc, argv);  // first: a file capability trusts no plugin path
  // Before anything is read or parsed: the card's ports, then no capability at all.
  std::string error;
  if (!ostrel::SecureStart(ostrel::WantsSimulation(argc, argv), error)) {
    std::fprintf(stderr, "ostrel-cli: %s\n", error.c_str());
    return ostrel::cli::kExitNoCardAccess;
  }
  return ostrel::cli::Main(argc, argv);
}
