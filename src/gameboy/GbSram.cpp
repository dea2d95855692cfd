#include "gameboy/GbSram.h"

#include <vector>

#include "gameboy/GbBus.h"
#include "gameboy/GbControls.h"
#include "gameboy/GbDump.h"
#include "gameboy/GbOperations.h"
#include "ops/DumpReport.h"
#include "ops/Format.h"

namespace ostrel {

namespace {

constexpr int kMbc1BankKb = 8;
constexpr int kMbc1Window = 0x2000;
constexpr int kMbc2Cells = 512;

// Test patterns, in order; each is masked with the board's data mask.
constexpr uint8_t kTestPatterns[] = {0xFF, 0x00};

// The operations differ in their bank line, the no-save-RAM line and whether a
// bank ends with a line break.
struct SramOperation {
  const char* bankLine;
  const char* noSaveRamLine;
  bool lineAfterBank;
};
constexpr SramOperation kTest = {"Testing bank %d\r\n", "No save-RAM\r\n", false};
constexpr SramOperation kClear = {"Clearing bank %d\r\n", "No save-RAM\r\n", true};
constexpr SramOperation kSave = {"Reading bank %d\r\n", "No save-RAM!\r\n", true};
constexpr SramOperation kRestore = {"Restoring bank %d\r\n", "No save-RAM!\r\n", true};

void Status(OperationHost& dialog, const std::string& text) {
  dialog.AppendToPane(IDC_GB_STATUS, text);
}

void DotIfDue(OperationHost& dialog, int address) {
  if (address % kGbDotEvery == 0) Status(dialog, ".");
}

// The common beginning: analysis, layout, RAM enable. Empty when the operation
// ends here: `finished` tells whether it ended normally (no save RAM) or on a
// failure (RAM size not known).
std::optional<GbSramLayout> Begin(OperationHost& dialog, const SramOperation& op, bool& finished) {
  GbAnalyze(dialog);
  const std::optional<GbSramLayout> layout = GbSramLayoutFor(GbHeaderSaveRamKind(), GbRamSizeCode());
  if (!layout) {
    Status(dialog, Format("RAM size code %d is unknown: the size of the static RAM is not "
                          "known, so nothing was done!\r\n",
                          GbRamSizeCode()));
    finished = false;
    return std::nullopt;
  }
  if (layout->kind == GbSaveRamKind::NoSaveRam) {
    Status(dialog, op.noSaveRamLine);
    finished = true;
    return std::nullopt;
  }
  return layout;
}

void EnableRam(const GbSramLayout& layout) {
  GbEnableRam();
  if (layout.ramBankingMode) GbSelectRamBankingMode();
}

// Runs `work` with the cartridge RAM enabled and locks the RAM again when it ends,
// finished or failed, so no later port set-up finds it open. A Stop leaves the card
// alone at once; the next job's set-up parks the address lines before its mode words.
template <class Work>
bool WithRamEnabled(const GbSramLayout& layout, Work work) {
  EnableRam(layout);
  const bool done = work();
  GbDisableRam();
  return done;
}

// Bank line and bank register for bank `bank`.
void OpenBank(OperationHost& dialog, const SramOperation& op, const GbSramLayout& layout, int bank) {
  Status(dialog, Format(op.bankLine, bank));
  if (layout.selectBanks) GbSelectBank(bank, GbBankKind::RamBank);
}

bool SramWriteFailure(OperationHost& dialog) {
  GbFileErrorBox(dialog, kGbCreateFailure, dialog.ControlText(IDC_GB_SRAM_FILE), kGbSramFileErrorCaption);
  return false;
}

}  // namespace

std::optional<GbSramLayout> GbSramLayoutFor(GbSaveRamKind kind, int ramSizeCode) {
  GbSramLayout layout;
  layout.kind = kind;
  switch (kind) {
    case GbSaveRamKind::NoSaveRam: return layout;
    case GbSaveRamKind::Mbc2Ram:
      layout.banks = 1;
      layout.windowSize = kMbc2Cells;
      layout.dataMask = 0x0F;
      return layout;
    case GbSaveRamKind::Mbc1Ram: {
      const std::optional<int> kb = GbRamSizeKb(ramSizeCode);
      if (!kb) return std::nullopt;
      layout.selectBanks = true;
      if (*kb >= kMbc1BankKb) {
        layout.banks = *kb / kMbc1BankKb;
        layout.windowSize = kMbc1Window;
      } else {
        layout.banks = 1;
        layout.windowSize = *kb * 1024;
      }
      layout.ramBankingMode = layout.banks > 1;
      return layout;
    }
  }
  return std::nullopt;
}

bool GbSaveSram(OperationHost& dialog, JobFile& file) {
  if (!GbHeaderGate(dialog, false)) return false;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, kSave, finished);
  DumpWatch watch(file);
  if (layout) {
    const bool read = WithRamEnabled(*layout, [&] {
      for (int bank = 0; bank < layout->banks; ++bank) {
        OpenBank(dialog, kSave, *layout, bank);
        for (int address = layout->start; address < layout->start + layout->windowSize; ++address) {
          DotIfDue(dialog, address);
          if (!file.WriteByte(static_cast<uint8_t>(GbReadRamByte(address)))) return false;
        }
        Status(dialog, "\r\n");
      }
      return true;
    });
    if (!read) return SramWriteFailure(dialog);
  } else if (!finished) {
    return false;
  }
  // Also for a board without save RAM: the emptied file has to reach the disk.
  if (!file.Close()) return SramWriteFailure(dialog);
  if (layout && layout->TotalSize() > 0) AppendDumpReport(dialog, IDC_GB_STATUS, watch, DumpKind::StaticRam);
  return true;
}

bool GbRestoreSram(OperationHost& dialog, JobFile& file) {
  if (!GbHeaderGate(dialog, true)) return false;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, kRestore, finished);
  if (!layout) return finished;
  // The whole image is read before the first write: a short file leaves the
  // cartridge's save untouched instead of half overwritten.
  std::vector<uint8_t> image(static_cast<size_t>(layout->TotalSize()));
  if (!image.empty() && file.Read(image.data(), image.size()) != image.size()) {
    Status(dialog, "Unexpected End Of File!\r\n");
    GbFileErrorBox(dialog, kGbReadFailure, dialog.ControlText(IDC_GB_SRAM_FILE), kGbSramFileErrorCaption);
    return false;
  }
  size_t next = 0;
  return WithRamEnabled(*layout, [&] {
    for (int bank = 0; bank < layout->banks; ++bank) {
      OpenBank(dialog, kRestore, *layout, bank);
      for (int address = layout->start; address < layout->start + layout->windowSize; ++address) {
        DotIfDue(dialog, address);
        GbWriteRamByte(image[next++], address);
      }
      Status(dialog, "\r\n");
    }
    return true;
  });
}

bool GbClearSram(OperationHost& dialog) {
  if (!GbHeaderGate(dialog, true)) return false;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, kClear, finished);
  if (!layout) return finished;
  return WithRamEnabled(*layout, [&] {
    for (int bank = 0; bank < layout->banks; ++bank) {
      OpenBank(dialog, kClear, *layout, bank);
      for (int address = layout->start; address < layout->start + layout->windowSize; ++address) {
        DotIfDue(dialog, address);
        GbWriteRamByte(0x00, address);
      }
      Status(dialog, "\r\n");
    }
    return true;
  });
}

bool GbTestSram(OperationHost& dialog) {
  if (!GbHeaderGate(dialog, true)) return false;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, kTest, finished);
  if (!layout) return finished;
  const int end = layout->start + layout->windowSize;
  const bool passed = WithRamEnabled(*layout, [&] {
    for (int bank = 0; bank < layout->banks; ++bank) {
      OpenBank(dialog, kTest, *layout, bank);
      for (const uint8_t pattern : kTestPatterns) {
        const uint8_t value = pattern & layout->dataMask;
        Status(dialog, Format("Writing 0x%02X's\r\n", value));
        for (int address = layout->start; address < end; ++address) {
          DotIfDue(dialog, address);
          GbWriteRamByte(value, address);
        }
        Status(dialog, "\r\n");
        Status(dialog, Format("Verifying 0x%02X's\r\n", value));
        for (int address = layout->start; address < end; ++address) {
          DotIfDue(dialog, address);
          if ((GbReadRamByte(address) & layout->dataMask) != value) {
            Status(dialog, Format("\r\nError at address 0x%04X\r\n", address));
            return false;
          }
        }
        Status(dialog, "\r\n");
      }
    }
    return true;
  });
  if (!passed) return false;
  Status(dialog, "OK!\r\n");
  return true;
}

}  // namespace ostrel
