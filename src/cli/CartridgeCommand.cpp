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

int RunCartridge(const CartridgeCommandSetup& setup, CliContext& ctx, const std::vector<std::string>& args) {
  const std::string command = setup.system.word;
  CliArgs parsed;
  std::string error;
  if (!ParseCliArgs(args, setup.valued, setup.flags, parsed, error)) return UsageError(command + ": " + error);
  if (parsed.positionals.empty()) return UsageError(command + ": which operation?");
  VerifyRequest verify;
  if (setup.fill && !setup.fill(ctx.Host(), parsed, verify, error)) return UsageError(command + ": " + error);
  const std::string& name = parsed.positionals[0];
  const CartridgeOperation* op = FindOperation(setup.system, name);
  if (!op) return UsageError(command + ": unknown operation '" + name + "'");
  if (parsed.positionals.size() != WordCount(*op) + 1)
    return UsageError(command + " " + name + ": " +
                      (setup.countError ? setup.countError(*op) : DefaultCountError(*op)));
  if (setup.checkWords) {
    if (const std::string wrong = setup.checkWords(*op, parsed); !wrong.empty()) return UsageError(wrong);
  }
  if (!setup.fill && op->job && !VerifyOption(command, *op, parsed, verify, error)) return UsageError(error);
  if (op->fileField && op->job) ctx.Host().SetControl(op->fileField, parsed.positionals[1]);
  if (const int status = ctx.Ready()) return status;
  if (!op->job) return setup.tool(ctx, *op, parsed, verify);
  return RunJob(ctx, setup.system, *op, verify);
}

}  // namespace

CliCommand CartridgeCommand(CartridgeCommandSetup setup) {
  CliCommand command{setup.system.word, setup.title, {}, setup.options, {}};
  for (const CartridgeOperation& op : setup.system.operations) {
    std::vector<std::string> options;
    if (setup.optionsOf)
      options = setup.optionsOf(op);
    else if (op.takesVerify)
      options = {"--verify"};
    command.operations.push_back({op.word, op.words, op.what, options});
  }
  command.run = [setup = std::move(setup)](CliContext& ctx, const std::vector<std::string>& args) {
    return RunCartridge(setup, ctx, args);
  };
  return command;
}

}  // namespace ostrel::cli
