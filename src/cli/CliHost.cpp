#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "cli/Cli.h"
#include "startup/CommandLine.h"
#include "worker/ProgressText.h"

namespace ostrel::cli {

namespace {
// How often progress dots without a line end reach the terminal.
constexpr auto kDotFlushInterval = std::chrono::milliseconds(50);
std::chrono::steady_clock::time_point gLastFlush;

// Pane text uses "\r\n"; a terminal wants plain line ends. A line end goes out at
// once; text without one (the progress dots) at most every kDotFlushInterval, so a
// dot costs no write of its own.
void PrintPaneText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  const auto now = std::chrono::steady_clock::now();
  if (out.find('\n') != std::string::npos || now - gLastFlush >= kDotFlushInterval) {
    std::fflush(stdout);
    gLastFlush = now;
  }
}

bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

// Columns of the terminal on `fd`, 0 when it does not say.
size_t TerminalColumns(int fd) {
  struct winsize size {};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}
}  // namespace

CliHost::CliHost(bool yes, bool overwrite, bool keepDoubtful, bool quiet)
    : yes_(yes),
      overwrite_(overwrite),
      keepDoubtful_(keepDoubtful),
      quiet_(quiet),
      progressTerminal_(!quiet && isatty(STDERR_FILENO) != 0),
      sameTerminal_(progressTerminal_ && isatty(STDOUT_FILENO) && SameTerminal(STDOUT_FILENO, STDERR_FILENO)) {}

void CliHost::PrintPane(std::string_view text) {
  if (text.empty()) return;
  PrintPaneText(text);
  atLineStart_ = text.back() == '\n';
}

void CliHost::AppendToPane(int pane, std::string_view text) {
  (void)pane;
  if (quiet_ && inJob_) {
    quietLog_ += text;
    return;
  }
  if (!sameTerminal_ || !progressWanted_) {
    PrintPane(text);
    return;
  }
  // Whole lines only, around the progress line; the rest waits for its line end.
  heldPane_ += text;
  const size_t end = heldPane_.rfind('\n');
  if (end == std::string::npos) return;
  ClearProgress();
  PrintPane(std::string_view(heldPane_).substr(0, end + 1));
  heldPane_.erase(0, end + 1);
  DrawProgress();
}

void CliHost::Progress(const ProgressReport& report) {
  if (!progressTerminal_) return;
  progressReport_ = report;
  progressWanted_ = true;
  SetProgressLine(ProgressEnd::Running);
  DrawProgress();
}

void CliHost::SetProgressLine(ProgressEnd end) {
  ProgressFigures f;
  f.report = progressReport_;
  f.end = end;
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart_).count();
  progressLine_ = ProgressLineText(f, progressTick_++);
}

void CliHost::DrawProgress() {
  // On the same terminal the line waits until the pane text has ended its line.
  if (!progressWanted_ || (sameTerminal_ && !atLineStart_)) return;
  std::string line = progressLine_;
  // One row: a wrapped line could not be cleared in place.
  if (const size_t columns = TerminalColumns(STDERR_FILENO); columns > 1 && line.size() >= columns)
    line.resize(columns - 1);
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  progressShown_ = true;
}

void CliHost::ClearProgress() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown_ = false;
}

void CliHost::FlushHeldPane() {
  if (heldPane_.empty()) return;
  ClearProgress();
  PrintPane(heldPane_);
  heldPane_.clear();
  std::fflush(stdout);
}

// The run is over: pane text held back goes out, and the last figures stay on a
// line of their own, as the run ended (a finished one at 100 %, a stopped one
// without a time left).
void CliHost::EndProgress(ProgressEnd end) {
  FlushHeldPane();
  if (progressWanted_) {
    // Drawn again below, over the line on the screen.
    if (end != ProgressEnd::Running) {
      SetProgressLine(end);
      progressShown_ = false;
    }
    if (sameTerminal_ && !atLineStart_) {
      std::fputs("\n", stdout);
      std::fflush(stdout);
      atLineStart_ = true;
    }
    if (!progressShown_) DrawProgress();
    if (progressShown_) std::fputs("\n", stderr);
    std::fflush(stderr);
  }
  progressWanted_ = progressShown_ = false;
}

std::string CliHost::ControlText(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? std::string() : it->second;
}

bool CliHost::IsChecked(int id) {
  auto it = checks_.find(id);
  return it != checks_.end() && it->second;
}

void CliHost::SetControlText(int id, std::string_view text) { controls_[id] = std::string(text); }

BoxAnswer CliHost::MessageBox(std::string_view text, std::string_view caption, BoxKind kind) {
  // Quiet: this is no question to anybody, and the summary's last line says where the
  // result went.
  if (quiet_ && kind == BoxKind::KeepDoubtful) return keepDoubtful_ ? BoxAnswer::Yes : BoxAnswer::No;
  FlushHeldPane();
  ClearProgress();
  std::fflush(stdout);
  atLineStart_ = true;  // the box's lines end where the next pane line starts
  std::cerr << "\n[" << caption << "]\n" << text << "\n";
  if (kind == BoxKind::Error) {
    std::cerr.flush();
    return BoxAnswer::Ok;
  }
  // Scripts and people alike decide this beforehand: a prompt at the very end of a
  // long dump would hold the terminal for an answer nobody is there to give.
  if (kind == BoxKind::KeepDoubtful) {
    std::cerr << (keepDoubtful_ ? "Yes (--keep-doubtful)\n" : "No (pass --keep-doubtful to keep it under its name)\n");
    std::cerr.flush();
    return keepDoubtful_ ? BoxAnswer::Yes : BoxAnswer::No;
  }
  const bool replace = kind == BoxKind::Replace;
  if (replace ? overwrite_ : yes_) {
    std::cerr << (replace ? "Yes (--overwrite)\n" : "Yes (--yes)\n");
    return BoxAnswer::Yes;
  }
  if (isatty(STDIN_FILENO)) {
    std::cerr << "Yes/No? " << std::flush;
    std::string answer;
    if (std::getline(std::cin, answer) && !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y'))
      return BoxAnswer::Yes;
    if (replace) replaceDeclined_ = true;
    return BoxAnswer::No;
  }
  std::cerr << (replace ? "No (not a terminal; pass --overwrite to replace it)\n"
                        : "No (not a terminal; pass --yes to answer Yes)\n");
  if (replace) replaceDeclined_ = true;
  return BoxAnswer::No;
}

void CliHost::SendStarted(int code) {
  started_ = true;
  inJob_ = true;
  summarised_ = false;
  quietLog_.clear();
  EndProgress(ProgressEnd::Running);
  ResetProgress();
  runStart_ = std::chrono::steady_clock::now();
  if (op_) op_->HandleStarted(code);
}

void CliHost::SendFinished(bool stopped, int code) {
  lastStopped_ = stopped;
  if (op_) {
    op_->HandleFinished(stopped, code);
    // A finish can still fail at the end (the file cannot take its target's place).
    lastStopped_ = op_->LastEndedStopped();
  }
  EndProgress(lastStopped_ ? ProgressEnd::Stopped : ProgressEnd::Finished);
  inJob_ = false;
  // What went wrong, or what made a run without a summary doubtful, is worth the lines.
  if (quiet_ && (lastStopped_ || (doubtful_ && !summarised_))) PrintQuietLogTail();
  quietLog_.clear();
}

void CliHost::ShowSummary(const DumpSummary& summary, std::string_view text) {
  summary_ = summary;
  summarised_ = true;
  if (!quiet_) return;  // the pane text holds it already
  PrintPaneText(text);
  std::fflush(stdout);
}

// A quiet job that failed or was stopped: the last lines of what its pane said (the
// cause comes last, just before the terminated line) go to stderr.
void CliHost::PrintQuietLogTail() {
  constexpr size_t kTailLines = 24;
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < quietLog_.size(); ++i) {
    const char c = quietLog_[i];
    if (c == '\r' && i + 1 < quietLog_.size() && quietLog_[i + 1] == '\n') continue;
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
  const size_t first = lines.size() > kTailLines ? lines.size() - kTailLines : 0;
  if (first > 0) std::fprintf(stderr, "ostrel-cli: (the first %zu lines of the Status pane are left out)\n", first);
  for (size_t i = first; i < lines.size(); ++i) std::fprintf(stderr, "%s\n", lines[i].c_str());
  std::fflush(stderr);
}

bool ParseCliArgs(const std::vector<std::string>& args, const std::set<std::string>& valued,
                  const std::set<std::string>& flags, CliArgs& out, std::string& error) {
  out = CliArgs{};
  CLI::App parser;
  parser.set_help_flag();
  LastValueWins(parser);
  std::vector<std::pair<std::string, CLI::Option*>> options, switches;
  for (const std::string& name : valued) options.emplace_back(name, parser.add_option(name));
  for (const std::string& name : flags) switches.emplace_back(name, parser.add_flag(name)->disable_flag_override());
  parser.add_option("words", out.positionals);
  // CLI11 takes the words last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    parser.parse(reversed);
  } catch (const CLI::ParseError& e) {
    error = ParseErrorText(e);
    return false;
  }
  for (const auto& [name, option] : options)
    if (option->count() > 0) out.options[name] = option->results().back();
  for (const auto& [name, option] : switches)
    if (option->count() > 0) out.flags.insert(name);
  return true;
}

}  // namespace ostrel::cli
