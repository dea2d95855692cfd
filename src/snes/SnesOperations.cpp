#include "snes/SnesOperations.h"

#include <cstdio>

#include "text/Format.h"
#include "checks/Verdict.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesBus.h"
#include "snes/SnesContacts.h"
#include "snes/SnesControls.h"
#include "snes/SnesDump.h"
#include "snes/SnesSram.h"

namespace ostrel {
Job SnesOperationJob(int code, VerifyRequest verify) {
  switch (code) {
    case kSnesAnalyze: return SnesAnalyzeJob;
    case kSnesSave: return SnesSaveJob(verify);
    case kSnesTestSram: return SnesTestSramJob;
    case kSnesClearSram: return SnesClearSramJob;
    case kSnesSaveSram: return {SnesSaveSramOpening, SnesSaveSramJob};
    case kSnesRestoreSram: return SnesRestoreSramJob;
    default: return {};
  }
}

namespace {

constexpr CartridgeOperation kOperations[] = {
    {kSnesAnalyze, "analyze", "", "the SNES cartridge header", IDC_SNES_ANALYZE, "Analyze", nullptr, 0, false,
     false, JobOfCode<SnesOperationJob, kSnesAnalyze>},
    {kSnesSave, "save", "FILE",
     "the cartridge ROM to FILE (.smc, no copier header), read twice and compared (verify), checksum checked",
     IDC_SNES_SAVE, "Save", nullptr, IDC_SNES_IMAGE_FILE, true, false, JobOfCode<SnesOperationJob, kSnesSave>},
    {kSnesSaveSram, "sram-save", "FILE", "the battery RAM to FILE (.srm)", IDC_SNES_SAVE_SRAM, "Save Static RAM",
     nullptr, IDC_SNES_SRAM_FILE, false, false, JobOfCode<SnesOperationJob, kSnesSaveSram>},
    {kSnesRestoreSram, "sram-restore", "FILE", "FILE (.srm) back into the battery RAM (asks first)",
     IDC_SNES_RESTORE_SRAM, "Restore Static RAM", kSnesRestoreWarning, IDC_SNES_SRAM_FILE, false, false,
     JobOfCode<SnesOperationJob, kSnesRestoreSram>},
    {kSnesTestSram, "sram-test", "", "test the battery RAM, which erases it (asks first)", IDC_SNES_TEST_SRAM,
     "Test Static RAM", kSnesTestWarning, 0, false, false, JobOfCode<SnesOperationJob, kSnesTestSram>},
    {kSnesClearSram, "sram-clear", "", "clear the battery RAM (asks first)", IDC_SNES_CLEAR_SRAM,
     "Clear Static RAM", kSnesClearWarning, 0, false, false, JobOfCode<SnesOperationJob, kSnesClearSram>},
    // The advanced controls: run on the UI thread while idle.
    {0, "set-command-bit", "RD|WR|RAME|POE", "that command line high, the other three low"},
    {0, "set-address", "HEX", "put a 24-bit address on the extension's address lines"},
};

constexpr CartridgeSystem kSystem = {"snes", kOperations, kSnesWarningCaption, SnesFamily, SnesForgetCartridge,
                                     nullptr, IDC_SNES_STATUS};

}  // namespace

const CartridgeSystem& SnesSystem() {
  return kSystem;
}

OperationFamily SnesFamily() {
  return CartridgeFamily(IDC_SNES_STATISTICS, IDC_SNES_STATUS, false);
}

bool SnesAnalyzeJob(JobContext& ctx) {
  RunVerdict verdict(SnesEdge(), IDC_SNES_STATUS);
  if (!SnesBeginOperation(ctx.host, verdict, false)) return false;
  SnesAnalyze(ctx.host);
  SnesCheckHeaderAtEnd(ctx.host, verdict);
  verdict.Close(ctx.host, IDC_SNES_STATUS, nullptr, false);
  return true;
}

void SnesSetCommandBit(OperationHost& dialog, int index) {
  if (index < 0 || index > 3) return;
  dialog.AppendToPane(IDC_SNES_STATUS, Format("\r\nCommand Bit %s Set\r\n", kSnesCommandBitNames[index]));
  SnesSetCommandBits(static_cast<uint8_t>((1u << index) | kSnesCommandUpper));
}

uint32_t SnesScanAddress(const std::string& text) {
  unsigned value = 0;
  if (std::sscanf(text.c_str(), "%6x", &value) != 1) return 0;
  return value;
}

void SnesSetAddressFromField(OperationHost& dialog) {
  const uint32_t address = SnesScanAddress(dialog.ControlText(IDC_SNES_ADDRESS));
  dialog.AppendToPane(IDC_SNES_STATUS, Format("\r\nAddress Set To %06X\r\n", address));
  SnesSetAddress(address);
}

}  // namespace ostrel
