// ostrel-cli gb: the Game Boy dialog's six operations in the terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"

namespace ostrel::cli {

namespace {

struct GbSubcommand {
  const char* name;
  int code;
  int fileField;  // 0: takes no file
};

constexpr GbSubcommand kSubcommands[] = {
    {"analyze", kGbAnalyze, 0},
    {"save", kGbSave, IDC_GB_IMAGE_FILE},
    {"sram-test", kGbTestSram, 0},
    {"sram-clear", kGbClearSram, 0},
    {"sram-save", kGbSaveSram, IDC_GB_SRAM_FILE},
    {"sram-restore", kGbRestoreSram, IDC_GB_SRAM_FILE},
    {"rtc", kGbReadClock, 0},
};

int RunGb(CliContext& ctx, const std::vector<std::string>& args) {
  CliArgs parsed;
  std::string error;
  if (!ParseCliArgs(args, {"--verify"}, {}, parsed, error)) return UsageError("gb: " + error);
  if (parsed.positionals.empty()) return UsageError("gb: which operation?");
  const std::string& name = parsed.positionals[0];
  const GbSubcommand* sub = nullptr;
  for (const GbSubcommand& s : kSubcommands) {
    if (name == s.name) sub = &s;
  }
  if (!sub) return UsageError("gb: unknown operation '" + name + "'");
  const size_t wanted = sub->fileField ? 2 : 1;
  if (parsed.positionals.size() != wanted) {
    return UsageError(sub->fileField ? "gb " + name + ": takes one FILE"
                                     : "gb " + name + ": takes no arguments");
  }
  if (sub->fileField) ctx.Host().SetControl(sub->fileField, parsed.positionals[1]);
  // The dialog's Verify group; the terminal verifies unless told otherwise.
  std::string verify = "verify";
  if (auto it = parsed.options.find("--verify"); it != parsed.options.end()) {
    if (sub->code != kGbSave) return UsageError("gb " + name + ": --verify is for save");
    verify = it->second;
  }
  if (verify != "none" && verify != "verify" && verify != "x2")
    return UsageError("gb save: --verify takes none|verify|x2");
  ctx.Host().SetChecked(IDC_GB_VERIFY_NONE, verify == "none");
  ctx.Host().SetChecked(IDC_GB_VERIFY_ONCE, verify == "verify");
  ctx.Host().SetChecked(IDC_GB_VERIFY_TWICE, verify == "x2");

  if (const int status = ctx.Ready()) return status;
  const GbOperationInfo* op = GbOperationByCode(sub->code);
  if (op && op->warning && !ConfirmWarning(ctx.Host(), op->warning, kGbWarningCaption)) {
    std::fprintf(stderr, "ostrel-cli: gb %s: not confirmed, nothing done\n", name.c_str());
    return kExitTerminated;
  }
  // Like opening the dialog: the header is read from the cartridge again.
  GbForgetHeader();
  return ctx.RunOperation(GbOperationFamily(), sub->code, GbOperationJob(sub->code));
}

}  // namespace

CliCommand GbCommand() {
  return {
      "gb",
      "The Game Boy extension's cartridge: its header, ROM, battery RAM and clock.",
      {
          {"analyze", "", "the Game Boy cartridge header", {}},
          {"save", "FILE", "the cartridge ROM to FILE (.gb), read twice and compared (verify), global checksum "
                           "checked",
           {"--verify"}},
          {"sram-save", "FILE", "the battery RAM to FILE (.grm, or .sav as emulators name it; an MBC3 clock "
                                "follows as the 48-byte footer emulators use)",
           {}},
          {"sram-restore", "FILE", "FILE (.grm or .sav) back into the battery RAM, and the clock from its footer "
                                   "(asks first)",
           {}},
          {"sram-test", "", "test the battery RAM, which erases it (asks first)", {}},
          {"sram-clear", "", "clear the battery RAM (asks first)", {}},
          {"rtc", "", "the real-time clock of an MBC3 cartridge", {}},
      },
      {{"--verify none|verify|x2", "how save reads the ROM: once (none), twice and compared (verify, the "
                                   "default), or twice with every byte read twice in each pass (x2)"}},
      RunGb,
  };
}

}  // namespace ostrel::cli
