// ostrel-cli snes: the SNES dialog's six operations and its two advanced controls.
#include <string>

#include "cli/Cli.h"
#include "worker/FieldRules.h"
#include "snes/SnesBus.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel::cli {

namespace {

// The command line's index (0 RD, 1 WR, 2 RAME, 3 POE), -1 for another word.
int CommandBitIndex(const std::string& line) {
  for (int i = 0; i < 4; ++i) {
    if (line == kSnesCommandBitNames[i]) return i;
  }
  return -1;
}

int SetCommandBit(CliContext& ctx, const std::string& line) {
  const int i = CommandBitIndex(line);
  return ctx.RunOnUiThread([i](OperationHost& host) { SnesSetCommandBit(host, i); });
}

int SetAddress(CliContext& ctx, const std::string& hex) {
  // The field's rule as on leaving it: zero-filled to six digits, clamped.
  const auto text = NormalizeHexText(hex, 6, 0xFFFFFF, 0, true);
  ctx.Host().SetControl(IDC_SNES_ADDRESS, text ? *text : hex);
  return ctx.RunOnUiThread([](OperationHost& host) { SnesSetAddressFromField(host); });
}

bool IsSetAddress(const CartridgeOperation& op) {
  return std::string(op.word) == "set-address";
}

}  // namespace

CliCommand SnesCommand() {
  return CartridgeCommand({
      .system = SnesSystem(),
      .title = "The SNES extension's cartridge: its header, ROM and battery RAM, and the extension's lines.",
      .options = {kSaveVerifyOption},
      .countError =
          [](const CartridgeOperation& op) -> std::string {
        if (op.job) return op.fileField ? "takes one FILE" : "takes no arguments";
        return IsSetAddress(op) ? "takes one HEX address" : "takes one line";
      },
      .checkWords =
          [](const CartridgeOperation& op, const CliArgs& args) -> std::string {
        if (op.job || IsSetAddress(op) || CommandBitIndex(args.positionals[1]) >= 0) return "";
        return "snes set-command-bit: the line is RD, WR, RAME or POE, not '" + args.positionals[1] + "'";
      },
      .tool =
          [](CliContext& ctx, const CartridgeOperation& op, const CliArgs& args, VerifyRequest) {
            return IsSetAddress(op) ? SetAddress(ctx, args.positionals[1]) : SetCommandBit(ctx, args.positionals[1]);
          },
  });
}

}  // namespace ostrel::cli
