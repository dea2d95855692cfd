#pragma once
// The dump and battery RAM jobs of every system, run as their dialogs run them, for the
// tests that try one operation across all three.
#include <string>

#include "FakeHost.h"
#include "NesTestSupport.h"
#include "gb/GbAnalysis.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "nes/NesSram.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel::testing {

enum class Cart { Nes, Snes, Gb };
enum class CartOp { RomSave, RamSave, RamRestore };

inline int StatusPaneOf(Cart system) {
  return system == Cart::Nes ? IDC_NES_STATUS : system == Cart::Snes ? IDC_SNES_STATUS : IDC_GB_STATUS;
}

// The job of `op` on the plugged cartridge with `file` in its file field, verified once:
// NES with `mapper` and every other box "??", SNES and Game Boy with their held header
// forgotten first (as a dialog that opens). True when the run finished.
inline bool RunCartridgeOp(Cart system, CartOp op, FakeHost& host, const std::string& file, int mapper = 0) {
  switch (system) {
    case Cart::Nes: {
      if (op == CartOp::RomSave) {
        SetNesBoxes(host, mapper, kNesVideoUnknown);
        host.SetText(IDC_NES_FILENAME, file);
        return RunNesJob(host, kNesSaving, NesSaveJob(kVerifyOnce));
      }
      const int code = op == CartOp::RamSave ? kNesSramSave : kNesSramRestore;
      host.SetText(IDC_ADV_FILENAME, file);
      OperationHarness run(host, NesSramFamily());
      return run.Run(code, NesSramJob(code, mapper, IDC_ADV_FILENAME));
    }
    case Cart::Snes: {
      SnesForgetCartridge();
      const int code = op == CartOp::RomSave ? kSnesSave : op == CartOp::RamSave ? kSnesSaveSram : kSnesRestoreSram;
      host.SetChecked(IDC_VERIFY, true);
      host.SetText(op == CartOp::RomSave ? IDC_SNES_IMAGE_FILE : IDC_SNES_SRAM_FILE, file);
      OperationHarness run(host, SnesFamily());
      return run.Run(code, SnesOperationJob(code, VerifyRequestOf(host)));
    }
    case Cart::Gb: {
      GbForgetHeader();
      const int code = op == CartOp::RomSave ? kGbSave : op == CartOp::RamSave ? kGbSaveSram : kGbRestoreSram;
      host.SetChecked(IDC_VERIFY, true);
      host.SetText(op == CartOp::RomSave ? IDC_GB_IMAGE_FILE : IDC_GB_SRAM_FILE, file);
      OperationHarness run(host, GbOperationFamily());
      return run.Run(code, GbOperationJob(code, VerifyRequestOf(host)));
    }
  }
  return false;
}

// The run ended doubtful.
inline bool Doubtful(const FakeHost& host) {
  for (const std::string& e : host.Events())
    if (e == "doubtful") return true;
  return false;
}

}  // namespace ostrel::testing
