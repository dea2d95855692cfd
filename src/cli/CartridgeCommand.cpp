// ostrel-cli nes, snes and gb: one dispatch over a system's table of operations.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace ostrel::cli {

const CliOptionHelp kSaveVerifyOption = {
    "--verify none|verify|x2",
    "how save reads the ROM: once (none), twice and compared (verify, the default), or twice with every byte "
    "read twice in each pass (x2)"};

namespace {

std::string DefaultCountError(const CartridgeOperation& op) {
  return op.fileField ? "takes one FILE" : "takes no arguments";
}

// The words of the operation: how many follow its name.
size_t WordCount(const CartridgeOperation& op) {
  size_t count = 0;
  bool inWord = false;
  for (const char* c = op.words; *c; ++c) {
    if (*c != ' ' && !inWord) ++count;
    inWord = *c != ' ';
  }
  return count;
}

// --verify for the operations that take it (the default: verify).
bool VerifyOption(const std::string& command, const CartridgeOperation& op, const CliArgs& args,
                  VerifyRequest& verify, std::string& error) {
  auto it = args.options.find("--verify");
  if (it == args.options.end()) return true;
  const std::string prefix = command + " " + op.word + ": ";
  if (!op.takesVerify) {
    error = prefix + "--verify is for save";
    return false;
  }
  const std::optional<VerifyRequest> asked = VerifyRequestFor(it->second);
  if (!asked) {
    error = prefix + "--verify takes none|verify|x2";
    return false;
  }
  verify = *asked;
  return true;
}

// Runs the operation's job as its dialog button would, once the card is ready.
int RunJob(CliContext& ctx, const CartridgeSystem& system, const CartridgeOperation& op,
           VerifyRequest verify) {
  CliHost& host = ctx.Host();
  switch (CheckBeforeStart(system, op, host)) {
    case StartCheck::Go: break;
    case StartCheck::Unsupported: std::fputc('\n', stdout); return kExitFailed;
    case StartCheck::NotConfirmed:
      std::fprintf(stderr, "ostrel-cli: %s %s: not confirmed, nothing done\n", system.word, op.word);
      return kExitTerminated;
  }
  // Like opening the dialog: what was read of the last cartridge is read afresh.
  if (system.forget) system.forget();
  return ctx.RunOperation(FamilyOf(system, op), op.code, op.job(host, verify));
}

int RunCartridge(const CartridgeCommandSpec& spec, CliContext& ctx, const std::vector<std::string>& args) {
  const std::string command = spec.system.word;
  CliArgs parsed;
  std::string error;
  if (!ParseCliArgs(args, spec.valued, spec.flags, parsed, error)) return UsageError(command + ": " + error);
  if (parsed.positionals.empty()) return UsageError(command + ": which operation?");
  VerifyRequest verify;
  if (spec.fill && !spec.fill(ctx.Host(), parsed, verify, error)) return UsageError(command + ": " + error);
  const std::string& name = parsed.positionals[0];
  const CartridgeOperation* op = FindOperation(spec.system, name);
  if (!op) return UsageError(command + ": unknown operation '" + name + "'");
  if (parsed.positionals.size() != WordCount(*op) + 1)
    return UsageError(command + " " + name + ": " +
                      (spec.countError ? spec.countError(*op) : DefaultCountError(*op)));
  if (spec.checkWords) {
    if (const std::string wrong = spec.checkWords(*op, parsed); !wrong.empty()) return UsageError(wrong);
  }
  if (!spec.fill && op->job && !VerifyOption(command, *op, parsed, verify, error)) return UsageError(error);
  if (op->fileField && op->job) ctx.Host().SetControl(op->fileField, parsed.positionals[1]);
  if (const int status = ctx.Ready()) return status;
  if (!op->job) return spec.tool(ctx, *op, parsed, verify);
  return RunJob(ctx, spec.system, *op, verify);
}

}  // namespace

CliCommand CartridgeCommand(CartridgeCommandSpec spec) {
  CliCommand command{spec.system.word, spec.title, {}, spec.options, {}};
  for (const CartridgeOperation& op : spec.system.operations) {
    std::vector<std::string> options;
    if (spec.optionsOf)
      options = spec.optionsOf(op);
    else if (op.takesVerify)
      options = {"--verify"};
    command.operations.push_back({op.word, op.words, op.what, options});
  }
  command.run = [spec = std::move(spec)](CliContext& ctx, const std::vector<std::string>& args) {
    return RunCartridge(spec, ctx, args);
  };
  return command;
}

}  // namespace ostrel::cli
