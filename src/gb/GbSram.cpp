#include "gb/GbSram.h"

#include <iterator>
#include <vector>

#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbBus.h"
#include "gb/GbControls.h"
#include "gb/GbDump.h"
#include "gb/GbOperations.h"
#include "gb/GbRtc.h"
#include "ops/DumpReport.h"
#include "ops/Format.h"
#include "ops/SramBackup.h"

namespace ostrel {

namespace {

constexpr int kMbc1BankKb = 8;
constexpr int kMbc1Window = 0x2000;
constexpr int kMbc1MaxKb = 32;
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

// Called once for each address of a pass with dots: its dot, and the byte counted.
void DotIfDue(OperationHost& dialog, int address) {
  if (address % kGbDotEvery == 0) Status(dialog, ".");
  dialog.AdvanceProgress(1);
}

// The common beginning: analysis, layout, RAM enable. Empty when the operation
// ends here: `finished` tells whether it ended normally (no save RAM) or on a
// failure (RAM size not known).
std::optional<GbSramLayout> Begin(OperationHost& dialog, const SramOperation& op, bool& finished) {
  GbAnalyze(dialog);
  std::string why;
  std::optional<GbSramLayout> layout = GbSramLayoutForType(GbCartridgeTypeCode(), GbRamSizeCode(), why);
  if (!layout) {
    Status(dialog, why);
    finished = false;
    return std::nullopt;
  }
  // Test and clear work on the RAM alone; a clock without RAM has nothing for them.
  const bool ramOnly = &op == &kTest || &op == &kClear;
  if (ramOnly && layout->clock && layout->banks == 0) layout->kind = GbSaveRamKind::NoSaveRam;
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

// One bank's window, read once without progress dots (the RAM enabled and the
// bank already selected).
std::vector<uint8_t> ReadWindow(const GbSramLayout& layout) {
  std::vector<uint8_t> window(static_cast<size_t>(layout.windowSize));
  for (int i = 0; i < layout.windowSize; ++i) window[i] = static_cast<uint8_t>(GbReadRamByte(layout.start + i));
  return window;
}

// The first index where two reads differ in the cells' data bits, or the size.
size_t FirstDifference(const GbSramLayout& layout, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t i = 0;
  while (i < a.size() && ((a[i] ^ b[i]) & layout.dataMask) == 0) ++i;
  return i;
}

// Reads a bank's window back after it was written; a cell that did not take ends
// the operation with its address.
bool WindowReadsBack(OperationHost& dialog, const GbSramLayout& layout, const std::vector<uint8_t>& wanted) {
  const std::vector<uint8_t> got = ReadWindow(layout);
  dialog.AdvanceProgress(static_cast<int64_t>(got.size()));
  const size_t bad = FirstDifference(layout, wanted, got);
  if (bad == wanted.size()) return true;
  Status(dialog, Format("\r\nError at address 0x%04X: wrote 0x%02X, read back 0x%02X\r\n",
                        layout.start + static_cast<int>(bad), wanted[bad], got[bad]));
  return false;
}

// Every bank of the RAM in file order, read once.
std::vector<uint8_t> ReadWholeRam(const GbSramLayout& layout) {
  std::vector<uint8_t> ram;
  WithRamEnabled(layout, [&] {
    for (int bank = 0; bank < layout.banks; ++bank) {
      if (layout.selectBanks) GbSelectBank(bank, GbBankKind::RamBank);
      const std::vector<uint8_t> window = ReadWindow(layout);
      ram.insert(ram.end(), window.begin(), window.end());
    }
    return true;
  });
  return ram;
}

// Before the RAM is overwritten: read it twice, and only when both reads agree keep
// it as a backup file. False (nothing may be written) when either step failed.
bool BackUpRam(OperationHost& dialog, const GbSramLayout& layout) {
  if (!TheSettings().Backups.load() || layout.TotalSize() == 0) return true;
  const std::vector<uint8_t> first = ReadWholeRam(layout);
  const std::vector<uint8_t> second = ReadWholeRam(layout);
  dialog.AdvanceProgress(int64_t{layout.TotalSize()} * 2);
  if (const size_t bad = FirstDifference(layout, first, second); bad != first.size()) {
    const int window = layout.windowSize;
    Status(dialog, Format("The Static RAM read differently twice at address 0x%04X of bank %d (0x%02X, then "
                          "0x%02X): it cannot be backed up, so nothing was done.\r\n",
                          layout.start + static_cast<int>(bad) % window, static_cast<int>(bad) / window,
                          first[bad], second[bad]));
    return false;
  }
  std::string error;
  const std::string path = WriteSramBackup("gb", GbGameName(), "grm", first, error);
  if (path.empty()) {
    Status(dialog, Format("The Static RAM could not be backed up (%s), so nothing was done.\r\n", error.c_str()));
    return false;
  }
  Status(dialog, Format("Static RAM backed up to \"%s\"\r\n", path.c_str()));
  return true;
}

// The backup's two reads, when one is made.
int BackupPasses(const GbSramLayout& layout) {
  return TheSettings().Backups.load() && layout.TotalSize() > 0 ? 2 : 0;
}

// The progress total: `passes` over the whole RAM.
void SetPasses(OperationHost& dialog, const GbSramLayout& layout, int passes) {
  dialog.SetProgressTotal(int64_t{layout.TotalSize()} * passes);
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
      if (!kb || *kb > kMbc1MaxKb) return std::nullopt;  // its 2-bit bank register reaches 32 kB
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
    case GbSaveRamKind::BankedRam: break;  // needs the board: GbSramLayoutForType
  }
  return std::nullopt;
}

namespace {

struct RamReach {
  GbBoard board;
  int maxKb;
};
constexpr RamReach kRamReach[] = {
    {GbBoard::Mbc1, 32}, {GbBoard::RomRam, 8},  {GbBoard::Mbc3, 32},
    {GbBoard::Mbc5, 128}, {GbBoard::HuC1, 32}, {GbBoard::Camera, 128},
};
// A rumble MBC5 spends bit 3 of its RAM bank on the motor.
constexpr int kRumbleTypes[] = {0x1C, 0x1D, 0x1E};
constexpr int kRumbleMaxKb = 64;

}  // namespace

int GbBoardMaxRamKb(int type) {
  for (int rumble : kRumbleTypes) {
    if (rumble == type) return kRumbleMaxKb;
  }
  for (const RamReach& r : kRamReach) {
    if (r.board == GbBoardOf(type)) return r.maxKb;
  }
  return 0;
}

std::optional<GbSramLayout> GbSramLayoutForType(int type, int ramSizeCode, std::string& why) {
  const GbSaveRamKind kind = GbSaveRamKindOf(type);
  const GbBoard board = GbBoardOf(type);
  const std::optional<int> kb = GbRamSizeKb(ramSizeCode);
  auto unknownSize = [&] {
    why = Format("RAM size code %d is unknown: the size of the static RAM is not known, so nothing was done!\r\n",
                 ramSizeCode);
    return std::nullopt;
  };
  if (kind != GbSaveRamKind::NoSaveRam && board == GbBoard::Refused) {
    why = Format("Cartridge type %d (%s) cannot be served by this adapter: %s, so nothing was done!\r\n", type,
                 GbCartridgeTypeName(type), GbRefusalOf(type));
    return std::nullopt;
  }
  const bool reachable = kind == GbSaveRamKind::Mbc1Ram || kind == GbSaveRamKind::BankedRam;
  if (reachable && kb && *kb > GbBoardMaxRamKb(type)) {
    why = Format("RAM size code %d (%d kB) is more than the %s reaches (%d kB): the layout of the static RAM is "
                 "not known, so nothing was done!\r\n",
                 ramSizeCode, *kb, GbBoardName(board), GbBoardMaxRamKb(type));
    return std::nullopt;
  }
  if (kind != GbSaveRamKind::BankedRam) {
    std::optional<GbSramLayout> layout = GbSramLayoutFor(kind, ramSizeCode);
    if (!layout) return unknownSize();
    return layout;
  }
  if (!kb) return unknownSize();
  GbSramLayout layout;
  layout.kind = kind;
  layout.clock = GbHasClock(type);
  layout.selectBanks = board != GbBoard::RomRam;
  if (*kb >= kMbc1BankKb) {
    layout.banks = *kb / kMbc1BankKb;
    layout.windowSize = kMbc1Window;
  } else if (*kb > 0) {
    layout.banks = 1;
    layout.windowSize = *kb * 1024;
  }
  if (layout.banks == 0 && !layout.clock) layout.kind = GbSaveRamKind::NoSaveRam;
  return layout;
}

bool GbSaveSram(OperationHost& dialog, JobFile& file) {
  if (!GbHeaderGate(dialog, false)) return false;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, kSave, finished);
  if (layout) SetPasses(dialog, *layout, 2);  // the save and its second read
  DumpWatch watch(file);
  if (layout) {
    bool writeFailed = false;
    const bool read = WithRamEnabled(*layout, [&] {
      for (int bank = 0; bank < layout->banks; ++bank) {
        OpenBank(dialog, kSave, *layout, bank);
        std::vector<uint8_t> first;
        for (int address = layout->start; address < layout->start + layout->windowSize; ++address) {
          DotIfDue(dialog, address);
          first.push_back(static_cast<uint8_t>(GbReadRamByte(address)));
          if (!file.WriteByte(first.back())) {
            writeFailed = true;
            return false;
          }
        }
        Status(dialog, "\r\n");
        // A second read must agree cell for cell before the file counts as a save.
        const std::vector<uint8_t> second = ReadWindow(*layout);
        dialog.AdvanceProgress(static_cast<int64_t>(second.size()));
        if (const size_t bad = FirstDifference(*layout, first, second); bad != first.size()) {
          Status(dialog, Format("Error at address 0x%04X of bank %d: read 0x%02X, then 0x%02X\r\n",
                                layout->start + static_cast<int>(bad), bank, first[bad], second[bad]));
          return false;
        }
      }
      if (layout->clock) {
        // The clock as the latch caught it: emulators keep it behind the RAM.
        const GbClockRegisters clock = GbReadClock();
        GbClockFooter footer;
        footer.current = clock;
        footer.latched = clock;
        footer.savedAt = GbUnixTime();
        const std::vector<uint8_t> bytes = GbEncodeClockFooter(footer);
        if (!file.Write(bytes.data(), bytes.size())) {
          writeFailed = true;
          return false;
        }
        Status(dialog, "Clock: " + GbClockText(clock) + "\r\n");
      }
      return true;
    });
    if (writeFailed) return SramWriteFailure(dialog);
    if (!read) return false;
  } else if (!finished) {
    return false;
  }
  // Also for a board without save RAM: the emptied file has to reach the disk.
  if (!file.Seal()) return SramWriteFailure(dialog);
  if (layout && layout->TotalSize() > 0) AppendDumpReport(dialog, IDC_GB_STATUS, watch, DumpKind::StaticRam);
  return true;
}

bool GbRestoreSram(OperationHost& dialog, JobFile& file) {
  if (!GbHeaderGate(dialog, true)) return false;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, kRestore, finished);
  if (!layout) return finished;
  SetPasses(dialog, *layout, BackupPasses(*layout) + 2);  // writes and read-back
  if (!BackUpRam(dialog, *layout)) return false;
  // The whole image is read before the first write: a short file leaves the
  // cartridge's save untouched instead of half overwritten.
  std::vector<uint8_t> image(static_cast<size_t>(layout->TotalSize()));
  if (!image.empty() && file.Read(image.data(), image.size()) != image.size()) {
    Status(dialog, "Unexpected End Of File!\r\n");
    GbFileErrorBox(dialog, kGbReadFailure, dialog.ControlText(IDC_GB_SRAM_FILE), kGbSramFileErrorCaption);
    return false;
  }
  // What follows the RAM: a clock footer for a board with a clock; surplus bytes
  // are ignored otherwise.
  std::optional<GbClockFooter> footer;
  if (layout->clock) {
    std::vector<uint8_t> tail(kGbClockFooterSize + 1);
    tail.resize(file.Read(tail.data(), tail.size()));
    footer = GbDecodeClockFooter(tail);
    if (!footer) {
      Status(dialog, tail.empty() ? std::string("The file has no clock footer: the clock is left as it is.\r\n")
                                  : Format("The %zu bytes after the RAM are no clock footer (48 or 44 bytes): "
                                           "the clock is left as it is.\r\n",
                                           tail.size()));
    }
  }
  size_t next = 0;
  return WithRamEnabled(*layout, [&] {
    if (footer) {
      // As emulators load a save: the time since the footer was written is added to
      // a running clock.
      const GbClockRegisters clock = GbAdvanceClock(footer->current, GbUnixTime() - footer->savedAt);
      GbWriteClock(clock);
      Status(dialog, "Clock set to " + GbClockText(clock) + "\r\n");
    }
    for (int bank = 0; bank < layout->banks; ++bank) {
      OpenBank(dialog, kRestore, *layout, bank);
      const size_t first = next;
      for (int address = layout->start; address < layout->start + layout->windowSize; ++address) {
        DotIfDue(dialog, address);
        GbWriteRamByte(image[next++], address);
      }
      Status(dialog, "\r\n");
      const std::vector<uint8_t> wanted(image.begin() + static_cast<std::ptrdiff_t>(first),
                                        image.begin() + static_cast<std::ptrdiff_t>(next));
      if (!WindowReadsBack(dialog, *layout, wanted)) return false;
    }
    return true;
  });
}

bool GbClearSram(OperationHost& dialog) {
  if (!GbHeaderGate(dialog, true)) return false;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, kClear, finished);
  if (!layout) return finished;
  SetPasses(dialog, *layout, BackupPasses(*layout) + 2);  // writes and read-back
  if (!BackUpRam(dialog, *layout)) return false;
  return WithRamEnabled(*layout, [&] {
    for (int bank = 0; bank < layout->banks; ++bank) {
      OpenBank(dialog, kClear, *layout, bank);
      for (int address = layout->start; address < layout->start + layout->windowSize; ++address) {
        DotIfDue(dialog, address);
        GbWriteRamByte(0x00, address);
      }
      Status(dialog, "\r\n");
      if (!WindowReadsBack(dialog, *layout, std::vector<uint8_t>(static_cast<size_t>(layout->windowSize), 0x00)))
        return false;
    }
    return true;
  });
}

bool GbTestSram(OperationHost& dialog) {
  if (!GbHeaderGate(dialog, true)) return false;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, kTest, finished);
  if (!layout) return finished;
  SetPasses(dialog, *layout, BackupPasses(*layout) + 2 * static_cast<int>(std::size(kTestPatterns)));
  if (!BackUpRam(dialog, *layout)) return false;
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

bool GbShowClock(OperationHost& dialog) {
  if (!GbHeaderGate(dialog, false)) return false;
  GbAnalyze(dialog);
  const int type = GbCartridgeTypeCode();
  if (!GbHasClock(type)) {
    Status(dialog, Format("Cartridge type %d (%s) has no clock.\r\n", type, GbCartridgeTypeName(type)));
    return true;
  }
  GbSramLayout layout;  // only the enable matters here
  const GbClockRegisters clock = [&] {
    GbClockRegisters read{};
    WithRamEnabled(layout, [&] {
      read = GbReadClock();
      return true;
    });
    return read;
  }();
  Status(dialog, "Clock: " + GbClockText(clock) + "\r\n");
  return true;
}

}  // namespace ostrel
