#include "snes/SnesOperations.h"

#include <cstdio>

#include "ops/Format.h"
#include "ops/Verdict.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesBus.h"
#include "snes/SnesContacts.h"
#include "snes/SnesControls.h"
#include "snes/SnesDump.h"
#include "snes/SnesSram.h"

namespace ostrel {
namespace {

constexpr SnesOperation kOperations[kSnesOperationCount] = {
    {kSnesAnalyze, IDC_SNES_ANALYZE, "Analyze", nullptr, SnesAnalyzeJob},
    {kSnesSave, IDC_SNES_SAVE, "Save", nullptr, SnesSaveJob, SnesSaveOpening},
    {kSnesTestSram, IDC_SNES_TEST_SRAM, "Test Static RAM", kSnesTestWarning, SnesTestSramJob},
    {kSnesClearSram, IDC_SNES_CLEAR_SRAM, "Clear Static RAM", kSnesClearWarning, SnesClearSramJob},
    {kSnesSaveSram, IDC_SNES_SAVE_SRAM, "Save Static RAM", nullptr, SnesSaveSramJob, SnesSaveSramOpening},
    {kSnesRestoreSram, IDC_SNES_RESTORE_SRAM, "Restore Static RAM", kSnesRestoreWarning, SnesRestoreSramJob},
};

}  // namespace

const SnesOperation* SnesOperations() {
  return kOperations;
}

const SnesOperation* FindSnesOperation(int code) {
  for (const SnesOperation& op : kOperations) {
    if (op.code == code) return &op;
  }
  return nullptr;
}

Job SnesOperationJob(int code) {
  const SnesOperation* op = FindSnesOperation(code);
  if (!op) return {};
  return op->opening ? Job(op->opening, op->job) : Job(op->job);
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
