// ostrel-cli snes: the SNES dialog's six operations and its two advanced controls.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "ops/FieldRules.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesBus.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel::cli {

namespace {

struct SnesSubcommand {
  const char* name;
  int code;
  int fileField;  // 0: takes no file
};

constexpr SnesSubcommand kSubcommands[] = {
    {"analyze", kSnesAnalyze, 0},
    {"save", kSnesSave, IDC_SNES_IMAGE_FILE},
    {"sram-test", kSnesTestSram, 0},
    {"sram-clear", kSnesClearSram, 0},
    {"sram-save", kSnesSaveSram, IDC_SNES_SRAM_FILE},
    {"sram-restore", kSnesRestoreSram, IDC_SNES_SRAM_FILE},
};

int SetCommandBit(CliContext& ctx, const std::string& line) {
  for (int i = 0; i < 4; ++i) {
    if (line == kSnesCommandBitNames[i])
      return ctx.RunOnUiThread([i](OperationHost& host) { SnesSetCommandBit(host, i); });
  }
  return UsageError("snes set-command-bit: the line is RD, WR, RAME or POE, not '" + line + "'");
}

int SetAddress(CliContext& ctx, const std::string& hex) {
  // The field's rule as on leaving it: zero-filled to six digits, clamped.
  const auto text = NormalizeHexText(hex, 6, 0xFFFFFF, 0, true);
  ctx.Host().SetControl(IDC_SNES_ADDRESS, text ? *text : hex);
  return ctx.RunOnUiThread([](OperationHost& host) { SnesSetAddressFromField(host); });
}

int RunSnes(CliContext& ctx, const std::vector<std::string>& args) {
  CliArgs parsed;
  std::string error;
  if (!ParseCliArgs(args, {"--verify"}, {}, parsed, error)) return UsageError("snes: " + error);
  if (parsed.positionals.empty()) return UsageError("snes: which operation?");
  const std::string& name = parsed.positionals[0];

  if (name == "set-command-bit" || name == "set-address") {
    if (parsed.positionals.size() != 2)
      return UsageError("snes " + name +
                        (name == "set-address" ? ": takes one HEX address" : ": takes one line"));
    return name == "set-address" ? SetAddress(ctx, parsed.positionals[1])
                                 : SetCommandBit(ctx, parsed.positionals[1]);
  }

  const SnesSubcommand* sub = nullptr;
  for (const SnesSubcommand& s : kSubcommands) {
    if (name == s.name) sub = &s;
  }
  if (!sub) return UsageError("snes: unknown operation '" + name + "'");
  const size_t wanted = sub->fileField ? 2 : 1;
  if (parsed.positionals.size() != wanted)
    return UsageError(sub->fileField ? "snes " + name + ": takes one FILE"
                                     : "snes " + name + ": takes no arguments");
  if (sub->fileField) ctx.Host().SetControl(sub->fileField, parsed.positionals[1]);
  // The dialog's Verify group; the terminal verifies unless told otherwise.
  std::string verify = "verify";
  if (auto it = parsed.options.find("--verify"); it != parsed.options.end()) {
    if (sub->code != kSnesSave) return UsageError("snes " + name + ": --verify is for save");
    verify = it->second;
  }
  if (verify != "none" && verify != "verify" && verify != "x2")
    return UsageError("snes save: --verify takes none|verify|x2");
  ctx.Host().SetChecked(IDC_SNES_VERIFY_NONE, verify == "none");
  ctx.Host().SetChecked(IDC_SNES_VERIFY, verify == "verify");
  ctx.Host().SetChecked(IDC_SNES_VERIFY_X2, verify == "x2");

  if (const int status = ctx.Ready()) return status;
  const SnesOperation* op = FindSnesOperation(sub->code);
  if (op->warning && !ConfirmWarning(ctx.Host(), op->warning, kSnesWarningCaption)) {
    std::fprintf(stderr, "ostrel-cli: snes %s: not confirmed, nothing done\n", name.c_str());
    return kExitTerminated;
  }
  // Like opening the dialog: header and static RAM address are read afresh.
  SnesForgetCartridge();
  return ctx.RunOperation(SnesFamily(), sub->code, SnesOperationJob(sub->code));
}

}  // namespace

CliCommand SnesCommand() {
  return {
      "snes",
      "The SNES extension's cartridge: its header, ROM and battery RAM, and the extension's lines.",
      {
          {"analyze", "", "the SNES cartridge header", {}},
          {"save", "FILE", "the cartridge ROM to FILE (.smc, no copier header), read twice and compared "
                           "(verify), checksum checked",
           {"--verify"}},
          {"sram-save", "FILE", "the battery RAM to FILE (.srm)", {}},
          {"sram-restore", "FILE", "FILE (.srm) back into the battery RAM (asks first)", {}},
          {"sram-test", "", "test the battery RAM, which erases it (asks first)", {}},
          {"sram-clear", "", "clear the battery RAM (asks first)", {}},
          {"set-command-bit", "RD|WR|RAME|POE", "that command line high, the other three low", {}},
          {"set-address", "HEX", "put a 24-bit address on the extension's address lines", {}},
      },
      {{"--verify none|verify|x2", "how save reads the ROM: once (none), twice and compared (verify, the "
                                   "default), or twice with every byte read twice in each pass (x2)"}},
      RunSnes,
  };
}

}  // namespace ostrel::cli
