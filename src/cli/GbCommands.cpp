// ostrel-cli gb: the Game Boy dialog's six operations and the clock in the terminal.
#include "cli/Cli.h"
#include "gb/GbOperations.h"

namespace ostrel::cli {

CliCommand GbCommand() {
  return CartridgeCommand({
      .system = GbSystem(),
      .title = "The Game Boy extension's cartridge: its header, ROM, battery RAM and clock.",
      .options = {kSaveVerifyOption},
  });
}

}  // namespace ostrel::cli
