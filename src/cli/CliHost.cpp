#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "cli/Cli.h"
#include "core/CommandLine.h"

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
}  // namespace

void CliHost::AppendToPane(int pane, std::string_view text) {
  (void)pane;
  PrintPaneText(text);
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
  std::fflush(stdout);
  std::cerr << "\n[" << caption << "]\n" << text << "\n";
  if (kind == BoxKind::Error) {
    std::cerr.flush();
    return BoxAnswer::Ok;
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
  if (op_) op_->HandleStarted(code);
}

void CliHost::SendFinished(bool stopped, int code) {
  lastStopped_ = stopped;
  if (op_) op_->HandleFinished(stopped, code);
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
