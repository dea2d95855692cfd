#include "gb/GbSram.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include "core/Settings.h"
#include "gb/GbAnalysis.h"
#include "gb/GbBus.h"
#include "gb/GbContacts.h"
#include "gb/GbControls.h"
#include "gb/GbDump.h"
#include "gb/GbOperations.h"
#include "gb/GbRtc.h"
#include "batteryram/BatteryRam.h"
#include "worker/FieldRules.h"
#include "text/Format.h"
#include "checks/Verdict.h"

namespace ostrel {

namespace {

constexpr int kMbc1BankKb = 8;
constexpr int kMbc1Window = 0x2000;
constexpr int kMbc2Cells = 512;
// Bytes of the packed MBC2 save: two cells a byte.
constexpr size_t kMbc2PackedBytes = kMbc2Cells / 2;

// Test patterns, in order; each is masked with the board's data mask.
constexpr uint8_t kTestPatterns[] = {0xFF, 0x00};

// The operations differ in their bank line and the no-save-RAM line.
struct SramOperation {
  const char* bankLine;
  const char* noSaveRamLine;
};
constexpr SramOperation kTest = {"Testing bank %d\r\n", "No save-RAM\r\n"};
constexpr SramOperation kClear = {"Clearing bank %d\r\n", "No save-RAM\r\n"};
constexpr SramOperation kSave = {"Reading bank %d\r\n", "No save-RAM!\r\n"};
constexpr SramOperation kRestore = {"Restoring bank %d\r\n", "No save-RAM!\r\n"};

void Status(OperationHost& dialog, const std::string& text) {
  dialog.AppendToPane(IDC_GB_STATUS, text);
}

// The common beginning: a cartridge that answers, its header, the analysis and the
// layout. Empty when the operation ends here: `finished` tells whether it ended
// normally (no save RAM) or on a failure (no cartridge, RAM size not known).
// One operation's findings, and the ROM bytes its presence check read: the RAM shares
// their data lines.
struct Run {
  RunVerdict verdict{GbEdge(), IDC_GB_STATUS};
  std::vector<uint8_t> sample;
};

std::optional<GbSramLayout> Begin(OperationHost& dialog, Run& run, const SramOperation& op, bool writesRam,
                                  bool& finished) {
  finished = false;
  if (!GbBeginOperation(dialog, run.verdict, writesRam, &run.sample)) return std::nullopt;
  GbAnalyze(dialog);
  std::string why;
  std::optional<GbSramLayout> layout = GbSramLayoutForType(GbCartridgeTypeCode(), GbRamSizeCode(), why);
  if (!layout) {
    Status(dialog, why);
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

// The RAM through the bank controller: the RAM bank register before each bank, the
// select low around each cell.
class GbRamAccess final : public BatteryRamAccess {
 public:
  explicit GbRamAccess(const GbSramLayout& layout) : layout_(layout) {}
  uint32_t Size() const override { return uint32_t(layout_.TotalSize()); }
  uint8_t DataMask() const override { return layout_.dataMask; }
  void EnableRead() override { Enable(); }
  void EnableWrite() override { Enable(); }
  // Locked again at the end, finished or failed, so no later port set-up finds it
  // open. A Stop leaves the card alone at once; the next job's set-up parks the
  // address lines before its mode words.
  void Disable() override {
    EndRun();
    GbDisableRam();
  }
  // Reads and writes come in runs: the select (and for writes the driven data lines)
  // set up by the first and kept while the address moves, until the run's end.
  uint8_t Read(uint32_t offset) override {
    const int address = At(offset);
    if (run_ == RunKind::Writes) EndRun();
    run_ = RunKind::Reads;
    return static_cast<uint8_t>(GbReadRamInRun(address));
  }
  uint8_t ReadDeselected(uint32_t offset) override {
    const int address = At(offset);
    EndRun();
    return static_cast<uint8_t>(GbReadRamDeselected(address));
  }
  void Write(uint32_t offset, uint8_t value) override {
    const int address = At(offset);
    if (run_ != RunKind::Writes) {
      EndRun();
      GbBeginRamWrites();
      run_ = RunKind::Writes;
    }
    GbWriteRamInRun(value, address);
  }
  std::string Where(uint32_t offset) const override {
    return Format("address 0x%04X of bank %d", layout_.start + int(offset % Window()), int(offset / Window()));
  }
  EdgeSignal OffsetBit(int bit) const override {
    int windowBits = 0;
    while ((1u << (windowBits + 1)) <= Window()) ++windowBits;
    return GbRamOffsetBit(bit, windowBits);
  }
  // 0xA000-0xBFFF: A15 and A13 high, the select (low from 0xA000 up) active.
  std::vector<EdgeSignal> SelectLines() const override {
    return {GbAddressLine(15), GbAddressLine(13), {"/CS", "pin 5"}};
  }
  void Reselect() override {
    EndRun();
    bank_ = -1;
  }

 private:
  uint32_t Window() const { return uint32_t(std::max(layout_.windowSize, 1)); }
  enum class RunKind { None, Reads, Writes };
  void EndRun() {
    if (run_ == RunKind::Reads) GbEndRamReads();
    if (run_ == RunKind::Writes) GbEndRamWrites();
    run_ = RunKind::None;
  }
  // The bank register keeps its value through the enable and disable writes.
  void Enable() {
    EndRun();
    EnableRam(layout_);
  }
  // The cell's address in the window, its bank selected first (a register write
  // ends a run: the select is up for it).
  int At(uint32_t offset) {
    const int bank = int(offset / Window());
    if (layout_.selectBanks && bank != bank_) {
      EndRun();
      GbSelectBank(bank, GbBankKind::RamBank);
      bank_ = bank;
    }
    return layout_.start + int(offset % Window());
  }

  GbSramLayout layout_;
  int bank_ = -1;
  RunKind run_ = RunKind::None;
};

BatteryRamTexts Texts(const GbSramLayout& layout) {
  BatteryRamTexts t;
  t.statusPane = IDC_GB_STATUS;
  t.perBank = true;
  t.bankSize = uint32_t(std::max(layout.windowSize, 1));
  t.emptyBanks = uint32_t(layout.banks);
  t.dotEvery = kGbDotEvery;
  t.ramName = "Static RAM";
  t.backedUp = "Static RAM backed up to \"%s\"\r\n";
  t.reading = kSave.bankLine;
  t.restoring = kRestore.bankLine;
  t.clearing = kClear.bankLine;
  t.testing = kTest.bankLine;
  t.noRam = "No static RAM answers at 0xA000-0xBFFF (dirty contacts, or an address line open?)";
  t.testError = "\r\nError at %s\r\n";
  t.backupSystem = "gb";
  t.backupName = GbGameName();
  t.backupExtension = "grm";
  return t;
}

// `err`: the errno of the write that failed.
bool SramWriteFailure(OperationHost& dialog, int err) {
  GbFileErrorBox(dialog, dialog.ControlText(IDC_GB_SRAM_FILE), WriteProblem(err), kGbSramFileErrorCaption);
  return false;
}

// The end of an operation that ran: the header must still be the cartridge's.
bool End(OperationHost& dialog, Run& run, bool done, JobFile* file, bool report) {
  if (!done) return false;
  run.verdict.CheckSample(dialog, IDC_GB_STATUS, run.sample);
  GbCheckHeaderAtEnd(dialog, run.verdict);
  run.verdict.Close(dialog, IDC_GB_STATUS, file, report);
  return true;
}

// How far the 2-bit RAM bank register of the board whose battery keeps Mbc1Ram reaches.
int Mbc1MaxRamKb() {
  for (const GbBoardRecord& r : GbBoardRecords())
    if (r.saveKind == GbSaveRamKind::Mbc1Ram) return r.maxRamKb;
  return 0;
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
      if (!kb || *kb > Mbc1MaxRamKb()) return std::nullopt;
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

std::optional<GbSramLayout> GbSramLayoutForType(int type, int ramSizeCode, std::string& why) {
  const GbSaveRamKind kind = GbSaveRamKindOf(type);
  const std::optional<int> kb = GbRamSizeKb(ramSizeCode);
  // The ROM's size does not change the RAM's layout: the RAM's alone picks the chip.
  const GbBoardRecord* board = GbFindBoard(type, std::nullopt, kb);
  auto unknownSize = [&] {
    why = Format("RAM size code %d is unknown: the size of the static RAM is not known, so nothing was done!\r\n",
                 ramSizeCode);
    return std::nullopt;
  };
  if (kind != GbSaveRamKind::NoSaveRam && board->refusal) {
    why = Format("Cartridge type %d (%s) cannot be served by this adapter: %s, so nothing was done!\r\n", type,
                 GbCartridgeTypeName(type), GbRefusalOf(type));
    return std::nullopt;
  }
  const bool reachable = kind == GbSaveRamKind::Mbc1Ram || kind == GbSaveRamKind::BankedRam;
  if (reachable && kb && *kb > GbBoardMaxRamKb(type, board)) {
    why = Format("RAM size code %d (%d kB) is more than the %s reaches (%d kB): the layout of the static RAM is "
                 "not known, so nothing was done!\r\n",
                 ramSizeCode, *kb, board->name, GbBoardMaxRamKb(type, board));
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
  layout.selectBanks = board->ramBanked;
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
  Run run;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, run, kSave, false, finished);
  if (!layout) {
    if (!finished) return false;
    // A board without save RAM: the emptied file has to reach the disk.
    if (!file.Seal()) return SramWriteFailure(dialog, errno);
    return End(dialog, run, true, &file, false);
  }
  GbRamAccess ram(*layout);
  BatteryRamWorkflow workflow(dialog, ram, Texts(*layout), run.verdict);
  // The clock as the latch caught it: emulators keep it behind the RAM.
  const auto clockFooter = [&](JobFile& out) {
    if (!layout->clock) return true;
    EnableRam(*layout);
    const GbClockRegisters clock = GbReadClock();
    GbDisableRam();
    GbClockFooter footer;
    footer.current = clock;
    footer.latched = clock;
    footer.savedAt = GbUnixTime();
    const std::vector<uint8_t> bytes = GbEncodeClockFooter(footer);
    if (!out.Write(bytes.data(), bytes.size())) return false;
    Status(dialog, "Clock: " + GbClockText(clock) + "\r\n");
    return true;
  };
  run.verdict.Describe("Game Boy", GbCartridgeTypeName(GbCartridgeTypeCode()), GbGameName());
  if (!workflow.Save(file, clockFooter))
    return workflow.WriteFailed() ? SramWriteFailure(dialog, workflow.WriteError()) : false;
  return End(dialog, run, true, &file, layout->TotalSize() > 0);
}

bool GbRestoreSram(OperationHost& dialog, JobFile& file) {
  Run run;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, run, kRestore, true, finished);
  if (!layout) return finished && End(dialog, run, true, nullptr, false);
  // The whole image is read before anything is done: a short file leaves the
  // cartridge's save untouched instead of half overwritten.
  std::vector<uint8_t> image(static_cast<size_t>(layout->TotalSize()));
  const size_t got = image.empty() ? 0 : file.Read(image.data(), image.size());
  if (layout->kind == GbSaveRamKind::Mbc2Ram && got == kMbc2PackedBytes) {
    // The packed form some emulators write: two cells a byte, the even cell in the
    // low nibble. Unpacked from the end, to the cells as they read (high nibble set).
    for (size_t i = kMbc2PackedBytes; i-- > 0;) {
      const uint8_t pair = image[i];
      image[2 * i + 1] = static_cast<uint8_t>(0xF0 | pair >> 4);
      image[2 * i] = static_cast<uint8_t>(0xF0 | (pair & 0x0F));
    }
    Status(dialog, Format("Save file: %zu bytes, two cells a byte (the even cell in the low nibble).\r\n",
                          kMbc2PackedBytes));
  } else if (got != image.size()) {
    Status(dialog, "Unexpected End Of File!\r\n");
    const std::string why = ShortFileProblem(file, image.size(), "static RAM");
    GbFileErrorBox(dialog, dialog.ControlText(IDC_GB_SRAM_FILE), why, kGbSramFileErrorCaption);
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
  GbRamAccess ram(*layout);
  BatteryRamWorkflow workflow(dialog, ram, Texts(*layout), run.verdict);
  const auto setClock = [&] {
    if (!footer) return;
    // As emulators load a save: the time since the footer was written is added to a
    // running clock.
    const GbClockRegisters clock = GbAdvanceClock(footer->current, GbUnixTime() - footer->savedAt);
    GbWriteClock(clock);
    Status(dialog, "Clock set to " + GbClockText(clock) + "\r\n");
  };
  return End(dialog, run, workflow.Restore(image, setClock), nullptr, false);
}

bool GbClearSram(OperationHost& dialog) {
  Run run;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, run, kClear, true, finished);
  if (!layout) return finished && End(dialog, run, true, nullptr, false);
  GbRamAccess ram(*layout);
  BatteryRamWorkflow workflow(dialog, ram, Texts(*layout), run.verdict);
  return End(dialog, run, workflow.Clear(), nullptr, false);
}

bool GbTestSram(OperationHost& dialog) {
  Run run;
  bool finished = true;
  const std::optional<GbSramLayout> layout = Begin(dialog, run, kTest, true, finished);
  if (!layout) return finished && End(dialog, run, true, nullptr, false);
  GbRamAccess ram(*layout);
  BatteryRamWorkflow workflow(dialog, ram, Texts(*layout), run.verdict);
  const std::vector<uint8_t> patterns(std::begin(kTestPatterns), std::end(kTestPatterns));
  return End(dialog, run, workflow.Test(patterns), nullptr, false);
}

bool GbShowClock(OperationHost& dialog) {
  Run run;
  if (!GbBeginOperation(dialog, run.verdict, false, &run.sample)) return false;
  GbAnalyze(dialog);
  const int type = GbCartridgeTypeCode();
  if (!GbHasClock(type)) {
    Status(dialog, Format("Cartridge type %d (%s) has no clock.\r\n", type, GbCartridgeTypeName(type)));
    return true;
  }
  GbSramLayout layout;  // only the enable matters here
  EnableRam(layout);
  const GbClockRegisters clock = GbReadClock();
  GbDisableRam();
  Status(dialog, "Clock: " + GbClockText(clock) + "\r\n");
  return End(dialog, run, true, nullptr, false);
}

}  // namespace ostrel
