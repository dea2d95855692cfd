#include "cli/Cli.h"
#include "diag/QuickTest.h"

namespace ostrel::cli {

namespace {

int RunQuickTestCommand(CliContext& ctx, const std::vector<std::string>& args) {
  if (!args.empty()) return UsageError("quicktest takes no arguments");
  if (const int status = ctx.Ready()) return status;
  // Typing the command is the answer to the dialog's "attach the Test extension"
  // question; nothing here can harm a cartridge.
  QuickTest test;
  OperationFamily family = QuickTestFamily();
  // Emptied when the run starts, as the dialog does.
  return ctx.RunOperation(family, 0, [&test](JobContext& job) {
    test.ClearSummary();
    return test.Run(job);
  });
}

}  // namespace

CliCommand QuickTestCommand() {
  return {"quicktest",
          "The card's loopback test, with the Test connector plugged in.",
          {{"", "", "the ten loopback tests (Test connector plugged)", {}}},
          {},
          RunQuickTestCommand};
}
}  // namespace ostrel::cli
