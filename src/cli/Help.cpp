// ostrel-cli's help texts: the global help, each command's and each operation's own, and
// the bench presets, all laid out in lines of at most 80 columns.
#include <cctype>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/HelpText.h"
#include "sim/Bench.h"

namespace ostrel::cli {

namespace {

// The options ostrel-cli itself takes, wherever they stand on the line.
const std::vector<CliOptionHelp>& GlobalOptions() {
  static const std::vector<CliOptionHelp> options = {
      {"--simulate PRESET",
       "work on the simulated bench, not on the card (PRESET: ostrel-cli --help presets)"},
      {"--card-address 0|1", "the card's jumper: 0 for ports 0x300-0x308, 1 for 0x310-0x318"},
      {"--pulsate-delay MS", "milliseconds between the diagnostics' pulses, 0 to 1000000"},
      {"--trace FILE", "write every port access to FILE, one a line (W 0x303 0x92)"},
      {"--yes", "answer every warning Yes"},
      {"--dat FILE|DIR", "look dumps up in this Logiqx XML DAT file, or in the DAT files of this folder"},
      {"--overwrite", "replace an existing output file without asking"},
      {"--no-backup", "no battery-RAM backup before a restore, clear or test"},
      {"--keep-doubtful", "a doubtful dump or save keeps its file's name (not NAME.partial)"},
      {"--require-match", "a dump that no loaded DAT entry matches is doubtful"},
      {"--quiet", "print only the summary of a dump or save (errors on stderr)"},
      {"--json FILE", "write the summary's facts and the exit status to FILE as JSON"},
      {"-h, --help", "this text; after a command or operation, its own help"},
      {"--version", "the program's version"},
  };
  return options;
}

constexpr size_t kColumn = 28;

// "what it does" as a sentence: "What it does."
std::string Sentence(std::string what) {
  if (!what.empty()) what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
  if (!what.empty() && what.back() != '.') what += '.';
  return what;
}

// "nes save FILE [OPTIONS]": an operation as the command lists show it.
std::string OperationTerm(const CliCommand& command, const CliOperation& op) {
  std::string term = command.name;
  if (!op.name.empty()) term += " " + op.name;
  if (!op.words.empty()) term += " " + op.words;
  if (!op.options.empty()) term += " [OPTIONS]";
  return term;
}

const char* const kGlobalPointer = "The global options: ostrel-cli --help\n";

}  // namespace

const char* const kExitStatusHelp =
    "Exit status:\n"
    "  0 finished, every check passed (a dump read once with --verify none too; its\n"
    "    report says it was not verified)\n"
    "  1 stopped (Ctrl-C, SIGTERM, SIGHUP), or a warning answered No\n"
    "  2 bad usage (options, arguments, preset)\n"
    "  3 no card access, or the card in use by another program\n"
    "  4 failed (a file error, a header, size or other refusal, a byte that never\n"
    "    settled)\n"
    "  5 finished but doubtful (a checksum warning, a content check, a DAT verdict,\n"
    "    Quick Test errors); a doubtful file is kept as NAME.partial\n";

std::string GlobalHelp() {
  std::string help =
      "usage: ostrel-cli [OPTIONS] COMMAND [OPERATION] [ARGS...]\n"
      "       ostrel-cli COMMAND [OPERATION] --help    a command's or operation's help\n"
      "       ostrel-cli --help presets | all          the bench presets | every help\n"
      "       ostrel-cli --version\n";
  for (const CliOptionHelp& o : GlobalOptions()) help += HelpEntry(o.form, o.what, kColumn);
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "\n" + string.
  help += '\n';
  help += WrapText(
                     "The global options may stand before or after the command, as --name VALUE or "
                     "--name=VALUE. The card address, pulsate delay, DAT path and backups override the "
                     "stored settings for the run (never written back); without --dat the DATs are those "
                     "of Preferences, or $XDG_DATA_HOME/ostrel/dat. Backups go to "
                     "$XDG_DATA_HOME/ostrel/backups. Without --overwrite an existing file is replaced "
                     "only after a Yes typed on a terminal.",
                     0, 0);
  help += "\ncommands:\n";
  for (const CliCommand& c : CliCommands())
    for (const CliOperation& op : c.operations) help += HelpEntry(OperationTerm(c, op), op.what, kColumn);
  help += "\n";
  help += kExitStatusHelp;
  return help;
}

std::string PresetsHelp() {
  return "usage: ostrel-cli --simulate PRESET [OPTIONS] COMMAND ...\n"
         "The simulated bench: what PRESET plugs into the simulated card.\n\n"
         "presets:\n" +
         sim::PresetHelp();
}

std::string CommandHelp(const CliCommand& command, const std::string& operation) {
  const CliOperation* only = nullptr;
  for (const CliOperation& op : command.operations)
    if (op.name == operation || (command.operations.size() == 1 && op.name.empty())) only = &op;
  std::string help;
  const std::vector<CliOptionHelp>* listed = &command.options;
  std::vector<CliOptionHelp> taken;
  if (only) {
    help = "usage: ostrel-cli [GLOBAL OPTIONS] " + OperationTerm(command, *only) + "\n";
    help += WrapText(Sentence(only->what), 0, 0);
    for (const CliOptionHelp& o : command.options) {
      const std::string name = o.form.substr(0, o.form.find(' '));
      for (const std::string& wanted : only->options)
        if (wanted == name) taken.push_back(o);
    }
    listed = &taken;
  } else {
    help = "usage: ostrel-cli [GLOBAL OPTIONS] " + command.name + " OPERATION [ARGS...] [OPTIONS]\n";
    help += "       ostrel-cli " + command.name + " OPERATION --help\n";
    help += WrapText(command.title, 0, 0);
    help += "\noperations:\n";
    for (const CliOperation& op : command.operations)
      help += HelpEntry(OperationTerm(command, op), op.what, kColumn);
  }
  if (!listed->empty()) {
    help += "\noptions:\n";
    for (const CliOptionHelp& o : *listed) help += HelpEntry(o.form, o.what, kColumn);
  }
  help += "\n";
  help += kGlobalPointer;
  return help;
}

std::string AllHelp() {
  std::string help = GlobalHelp();
  for (const CliCommand& c : CliCommands()) {
    help += '\n';
    help += CommandHelp(c);
  }
  help += '\n';
  help += PresetsHelp();
  return help;
}

std::optional<std::string> HelpFor(const std::vector<std::string>& words, std::string& error) {
  if (words.empty()) return GlobalHelp();
  if (words[0] == "presets") return PresetsHelp();
  if (words[0] == "all") return AllHelp();
  for (const CliCommand& c : CliCommands()) {
    if (c.name != words[0]) continue;
    if (c.operations.size() == 1 && c.operations[0].name.empty()) return CommandHelp(c);
    // The operation: the first word that is neither an option nor an option's value.
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (w.size() > 1 && w[0] == '-') {
        if (w.find('=') != std::string::npos) continue;
        for (const CliOptionHelp& o : c.options)
          if (o.form.compare(0, w.size() + 1, w + " ") == 0) ++i;  // its value follows
        continue;
      }
      for (const CliOperation& op : c.operations)
        if (op.name == w) return CommandHelp(c, w);
      error = c.name + ": unknown operation '" + w + "'";
      return std::nullopt;
    }
    return CommandHelp(c);
  }
  error = "unknown command '" + words[0] + "'";
  return std::nullopt;
}

}  // namespace ostrel::cli
