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

  // The system's reason for the first write that failed (0: none failed).
  int Failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  void Write(const sim::BusAccess& a) {
    std::lock_guard lock(mutex_);
    if (std::fprintf(out_, "%s\n", sim::BusTrace::Line(a).c_str()) < 0 && failure_ == 0) failure_ = errno;
  }
  PortBus& inner_;
  std::FILE* out_;
  std::mutex mutex_;
  int failure_ = 0;
};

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
  if (const int status = Ready()) return status;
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
    if (!ParseInt(cardAddress, v) || !IsCardAddress(v)) return UsageError("--card-address takes 0 or 1");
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

  // The bench is set up here (its preset is part of the usage), the card and the trace only
  // once the command has taken all its words: a usage error never reaches the card.
  std::unique_ptr<sim::Bench> bench;
  if (simulated) {
    bench = std::make_unique<sim::Bench>();
    std::string error;
    if (!bench->Apply(simulate, error)) return UsageError("--simulate: " + error);
  }
  std::unique_ptr<PortBus> card;
  std::FILE* traceFile = nullptr;
  std::unique_ptr<StreamTraceBus> traced;
  auto open = [&]() -> int {
    PortBus* bus = nullptr;
    if (bench) {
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
    if (!trace.empty()) {
      traceFile = std::fopen(trace.c_str(), "w");
      if (!traceFile) {
        std::fprintf(stderr, "ostrel-cli: the trace file %s could not be created: %s\n", trace.c_str(),
                     std::strerror(errno));
        return kExitFailed;
      }
      traced = std::make_unique<StreamTraceBus>(*bus, traceFile);
      bus = traced.get();
    }
    SetPortBus(bus);
    return kExitFinished;
  };

  QueueDispatcher ui;
  CliHost host(yes, overwrite, keepDoubtful, quiet);
  CliContext ctx(host, ui);
  ctx.SetOpener(open);
  std::vector<std::string> args(rest.begin() + 1, rest.end());
  int status = command.run(ctx, args);

  SetPortBus(nullptr);
  // A lost trace or battery write-back fails a run that had nothing else against it.
  auto failed = [&status] {
    if (status == kExitFinished || status == kExitDoubtful) status = kExitFailed;
  };
  if (traceFile) {
    const bool traceFailed = std::ferror(traceFile) != 0;
    int reason = traced->Failure();
    if (std::fclose(traceFile) != 0 && reason == 0) reason = errno;
    if (traceFailed || reason != 0) {
      std::fprintf(stderr, "ostrel-cli: the trace file %s could not be written: %s\n", trace.c_str(),
                   reason != 0 ? std::strerror(reason) : "a write failed");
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
