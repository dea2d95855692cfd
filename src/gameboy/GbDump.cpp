#include "gameboy/GbDump.h"

#include <optional>

#include "gameboy/GbAnalysis.h"
#include "gameboy/GbBus.h"
#include "gameboy/GbControls.h"
#include "gameboy/GbOperations.h"
#include "ops/DumpReport.h"
#include "ops/Format.h"

namespace ostrel {

namespace {

bool ReportWriteFailure(OperationHost& dialog) {
  GbFileErrorBox(dialog, kGbCreateFailure, dialog.ControlText(IDC_GB_IMAGE_FILE), kGbFileErrorCaption);
  return false;
}

}  // namespace

bool GbDumpRom(OperationHost& dialog, JobFile& file) {
  GbAnalyze(dialog);
  const std::optional<int> romKb = GbRomSizeKb(GbRomSizeCode());
  if (!romKb) {
    // Guessing a bank count would give a short or padded image that looks whole.
    dialog.AppendToPane(IDC_GB_STATUS,
                        Format("ROM size code %d is unknown: the number of banks to read is not "
                               "known, so nothing was saved!\r\n",
                               GbRomSizeCode()));
    return false;
  }
  const int banks = *romKb / 16;
  DumpWatch watch(file);
  uint32_t sum = 0;
  for (int bank = 0; bank < banks; ++bank) {
    dialog.AppendToPane(IDC_GB_STATUS, Format("Reading bank %d\r\n", bank));
    GbSelectBank(bank, GbBankKind::RomBank);
    const int start = bank == 0 ? 0x0000 : kGbBankSize;
    for (int address = start; address < start + kGbBankSize; ++address) {
      if (address % kGbDotEvery == 0) dialog.AppendToPane(IDC_GB_STATUS, ".");
      const int byte = GbReadByte(address);
      if (!file.WriteByte(static_cast<uint8_t>(byte))) return ReportWriteFailure(dialog);
      sum += static_cast<uint32_t>(byte);
    }
    dialog.AppendToPane(IDC_GB_STATUS, "\r\n");
  }
  // A failed final flush loses the tail of the image: a write failure like any other.
  if (!file.Close()) return ReportWriteFailure(dialog);
  AppendDumpReport(dialog, IDC_GB_STATUS, watch, DumpKind::Rom);
  GbVerifyChecksum(sum, dialog);
  return true;
}

}  // namespace ostrel
