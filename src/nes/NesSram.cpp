// Battery RAM of the NES boards. Each board turns its work RAM on in its own way;
// reads go with the RAM write-protected wherever the board can protect it, and
// every operation leaves the RAM off or protected again, finished or failed.
#include "nes/NesSram.h"

#include <array>
#include <cerrno>
#include <iterator>
#include <memory>
#include <vector>

#include "nes/NesBoards.h"
#include "nes/NesBus.h"
#include "nes/NesCartridge.h"
#include "nes/NesContacts.h"
#include "nes/NesControls.h"
#include "nes/NesEeprom.h"
#include "nes/NesMappers.h"
#include "batteryram/BatteryRam.h"
#include "worker/FieldRules.h"
#include "text/Format.h"
#include "files/InputFile.h"
#include "checks/Presence.h"

namespace ostrel {

namespace {

constexpr int kStatus = IDC_NES_STATUS;
constexpr uint8_t kTestPatterns[] = {0xFF, 0x00};

void Run(const std::vector<NesRegWrite>& steps) {
  for (const NesRegWrite& s : steps) {
    switch (s.cycle) {
      case NesCycle::Program: NesWritePrg(s.address, s.value); break;
      case NesCycle::Low: NesWriteLow(s.address, s.value); break;
      case NesCycle::Serial: NesMmc1Write(s.address, s.value); break;
    }
  }
}

void Status(OperationHost& dialog, const std::string& text) {
  dialog.AppendToPane(kStatus, text);
}

// The battery RAM through the board's sequences: its pages (those the cartridge
// has, in save-file order) shown one at a time at the window, or a RAM behind an
// address port whose data port is the window.
class NesRamAccess final : public BatteryRamAccess {
 public:
  NesRamAccess(const NesRamLayout& layout, std::vector<uint32_t> pages) : layout_(layout), pages_(std::move(pages)) {}
  uint32_t Size() const override { return uint32_t(pages_.size()) * layout_.pageBytes; }
  void EnableRead() override {
    EndWrites();
    Run(layout_.read);
    page_ = -1;
    NesSelectWorkRead();
  }
  void EnableWrite() override {
    EndWrites();
    Run(layout_.write);
    page_ = -1;
    NesSelectWorkRead();
  }
  void Disable() override {
    EndWrites();
    Run(layout_.off);
  }
  uint8_t Read(uint32_t offset) override {
    const uint32_t address = At(offset);
    EndWrites();
    return NesReadWork(address);
  }
  uint8_t ReadDeselected(uint32_t offset) override {
    const uint32_t address = At(offset);
    EndWrites();
    return NesReadWorkDeselected(address);
  }
  // Writes come in runs: the data port driven by the first and kept while the address
  // moves, until a read, a page change or the end.
  void Write(uint32_t offset, uint8_t value) override {
    const uint32_t address = At(offset);
    if (!writing_) {
      NesBeginLowWrites();
      writing_ = true;
    }
    NesWriteLowInRun(address, value);
  }
  void Reselect() override {
    EndWrites();
    page_ = -1;
  }
  std::string Where(uint32_t offset) const override {
    if (layout_.port) return Format("%s cell 0x%02X", layout_.name, offset);
    const uint32_t address = layout_.window + offset % layout_.pageBytes;
    if (pages_.size() == 1) return Format("address 0x%04X", address);
    return Format("address 0x%04X of page %u", address, pages_[offset / layout_.pageBytes]);
  }
  EdgeSignal OffsetBit(int bit) const override {
    int windowBits = 0;  // the lines that reach a cell of a page (5 kB: A0-A12)
    while ((1u << windowBits) < layout_.pageBytes) ++windowBits;
    if (layout_.port) return {Format("chip RAM address bit %d", bit), "the address port at 0xF800"};
    if (bit < windowBits) return NesCpuAddressLine(bit);
    return {Format("RAM page bit %d", bit - windowBits),
            "the board's page register, written over CPU D0-D7 (pins 49-42)"};
  }
  // The board selects its work RAM at 0x6000-0x7FFF from CPU A13, A14 and M2 with
  // /ROMSEL high.
  std::vector<EdgeSignal> SelectLines() const override {
    return {NesCpuAddressLine(14), NesCpuAddressLine(13), {"M2", "pin 38"}, {"/ROMSEL", "pin 50"}};
  }

 private:
  // The cell's CPU address, its page shown (or its address put on the port) first.
  // The run of writes ends first where a register is written.
  uint32_t At(uint32_t offset) {
    if (layout_.port) {
      EndWrites();
      NesWritePrg(layout_.addressPort, static_cast<uint8_t>(offset & 0x7F));
      NesSelectWorkRead();
      return layout_.window;
    }
    const int page = int(offset / layout_.pageBytes);
    if (page != page_) {
      EndWrites();
      Run(layout_.pages[pages_[size_t(page)]]);
      NesSelectWorkRead();
      page_ = page;
    }
    return layout_.window + offset % layout_.pageBytes;
  }

  void EndWrites() {
    if (!writing_) return;
    NesEndLowWrites();
    writing_ = false;
  }

  const NesRamLayout& layout_;
  std::vector<uint32_t> pages_;
  int page_ = -1;
  bool writing_ = false;
};

// The battery RAM's own access: its window or ports, or its serial EEPROM's lines.
std::unique_ptr<BatteryRamAccess> Access(const NesBoardRecord& record, const std::vector<uint32_t>& pages) {
  if (record.battery->eeprom != NesEepromChip::None) return MakeNesEepromAccess(*record.battery);
  return std::make_unique<NesRamAccess>(*record.battery, pages);
}

BatteryRamTexts Texts(const NesBoardRecord& record) {
  const NesRamLayout& ram = *record.battery;
  const bool chip = ram.port, eeprom = ram.eeprom != NesEepromChip::None;
  // The battery RAM's lines, the chip RAM's or the EEPROM's.
  const auto pick = [&](const char* battery, const char* chipRam, const char* serial) {
    return chip ? chipRam : eeprom ? serial : battery;
  };
  BatteryRamTexts t;
  t.statusPane = kStatus;
  t.dotEvery = chip ? 0x40 : eeprom ? 0x20 : ram.Bytes() < 0x400 ? 0x40 : 0x400;
  t.ramName = ram.name;
  t.backedUp = pick("Battery RAM backed up to \"%s\"\r\n", "Chip RAM backed up to \"%s\"\r\n",
                    "Serial EEPROM backed up to \"%s\"\r\n");
  t.reading = pick("Reading battery RAM\r\n", "Reading chip RAM\r\n", "Reading serial EEPROM\r\n");
  t.restoring = pick("Restoring battery RAM\r\n", "Restoring chip RAM\r\n", "Restoring serial EEPROM\r\n");
  t.clearing = pick("Clearing battery RAM:\r\n\r\n", "Clearing chip RAM:\r\n\r\n", "Clearing serial EEPROM:\r\n\r\n");
  t.testing = pick("Testing battery RAM:\r\n\r\n", "Testing chip RAM:\r\n\r\n", "Testing serial EEPROM:\r\n\r\n");
  if (chip)
    t.noRam = "No chip RAM answers at 0x4800 (no such chip on this board, or dirty contacts?)";
  else if (eeprom)
    t.noRam = "No serial EEPROM answers at 0x6000 bit 4 (no EEPROM on this board, or dirty contacts?)";
  else
    t.noRam = Format("No battery RAM answers at 0x%04X-0x%04X (no RAM on this board, or dirty contacts?)",
                     ram.window, ram.window + ram.pageBytes - 1);
  t.testError = "\r\n\r\nError at %s\r\n";
  t.backupSystem = "nes";
  t.backupName = Format("mapper%d", record.mapper) + (chip ? "-chip" : "");
  t.backupExtension = "sav";
  return t;
}

// Whether a RAM answers at [start, start + size) as things stand: what reads there
// differs from the bus with the RAM deselected at some of the sampled cells.
PresenceResult RamAnswers(uint32_t start, uint32_t size) {
  PresenceProbe probe;
  probe.addresses = SpreadAddresses(start, size, 32);
  probe.selected = [](uint32_t address) { return NesReadWork(address); };
  probe.again = [] { return NesReadAgain(NesMemory::Program); };
  probe.deselected = [] {
    const uint8_t floating = NesReadDeselected();
    NesSelectWorkRead();
    return floating;
  };
  NesSelectWorkRead();
  return ProbePresence(probe);
}

// A cell written at `write`'s view and read at `read`'s: whether the two views are
// one RAM. The cell is put back as it was.
bool SameCell(const std::vector<NesRegWrite>& enable, const std::vector<NesRegWrite>& write,
              const std::vector<NesRegWrite>& read, uint32_t address) {
  Run(enable);
  Run(write);
  NesSelectWorkRead();
  const uint8_t was = NesReadWork(address);
  const uint8_t probe = static_cast<uint8_t>(~was);
  NesWriteLow(address, probe);
  Run(read);
  NesSelectWorkRead();
  const bool same = NesReadWork(address) == probe;
  Run(write);
  NesWriteLow(address, was);
  return same;
}

// MMC1 boards with a battery RAM differ in what the upper character lines do
// there: on SNROM and SUROM nothing (one 8 kB chip), on SOROM bit 3 chooses one of
// two chips, on SXROM bits 2-3 one of four banks. The views are read first; where
// they read alike, one cell written in the first view tells whether the third is
// the same chip (on SOROM the first view is the chip without a battery).
unsigned RecogniseMmc1() {
  const auto view = [](uint8_t bits) {
    return std::vector<NesRegWrite>{{NesCycle::Serial, 0xBFFF, bits}, {NesCycle::Serial, 0xDFFF, bits}};
  };
  const std::vector<NesRegWrite> on = {{NesCycle::Serial, 0xFFFF, 0x00}};
  Run(on);
  std::vector<uint8_t> seen[4];
  for (uint8_t v = 0; v < 4; ++v) {
    Run(view(uint8_t(v << 2)));
    seen[v] = RamAnswers(kNesSramStart, kNesSramBytes).bytes;
  }
  bool twoChips = seen[2] != seen[0];
  if (!twoChips) twoChips = !SameCell(on, view(0x00), view(0x08), kNesSramStart);
  if (!twoChips) return 0;
  bool fourBanks = seen[1] != seen[0] || seen[3] != seen[2];
  if (!fourBanks) fourBanks = !SameCell(on, view(0x08), view(0x0C), kNesSramStart);
  return fourBanks ? 4 : 2;
}

// MMC3 (TKROM) keeps its RAM at 0x6000-0x7FFF on 0xA001 bit 7; the MMC6 has 1 kB at
// 0x7000 on 0x8000 bit 5. Told apart by reads alone: what answers at 0x6000 with the
// MMC3's enable, else at 0x7000 with the MMC6's. Neither: the MMC3's.
unsigned RecogniseMmc3() {
  Run({{NesCycle::Program, 0xA001, 0xC0}});
  const bool mmc3 = RamAnswers(0x6000, 0x1000).Answers();
  Run({{NesCycle::Program, 0xA001, 0x40}});
  if (mmc3) return 0;
  Run({{NesCycle::Program, 0x8000, 0x20}, {NesCycle::Program, 0xA001, 0xA0}});
  const bool mmc6 = RamAnswers(0x7000, 0x400).Answers();
  Run({{NesCycle::Program, 0xA001, 0x00}, {NesCycle::Program, 0x8000, 0x00}});
  return mmc6 ? 1 : 0;
}

// The pages of a RAM whose chips vary by board (MMC5): a page that nothing answers
// in is not there, nor one that is another page over again (a cell written in it
// shows in the other).
std::vector<uint32_t> DiscoverPages(const NesRamLayout& ram) {
  std::vector<uint32_t> present;
  std::vector<std::vector<uint8_t>> samples;
  for (uint32_t k = 0; k < ram.pages.size(); ++k) {
    Run(ram.read);
    Run(ram.pages[k]);
    const PresenceResult p = RamAnswers(ram.window, ram.pageBytes);
    if (!p.Answers()) {
      // A blank page of 0xFF reads like the floating bus: one cell written tells.
      if (!(p.floatingSame && p.floating == 0xFF) || !SameCell(ram.write, ram.pages[k], ram.pages[k], ram.window))
        continue;
    }
    bool again = false;
    for (size_t j = 0; j < present.size() && !again; ++j)
      again = samples[j] == p.bytes && SameCell(ram.write, ram.pages[k], ram.pages[present[j]], ram.window);
    if (again) continue;
    present.push_back(k);
    samples.push_back(p.bytes);
  }
  Run(ram.off);
  return present;
}

// One battery RAM operation: the port set-up, a cartridge that answers, the board
// (as chosen, or recognised on the cartridge) and its workflow; at the end the
// cartridge must still answer.
struct SramRun {
  SramRun(OperationHost& host, int mapperNumber, int submapperNumber, int code)
      : dialog(host),
        mapper(mapperNumber),
        submapper(submapperNumber),
        verdict(NesEdge(), IDC_NES_STATUS),
        reader(host, kVerifyNone, code) {
    reader.verdict = &verdict;
  }

  // The board, or false (with the board's line) when the program reaches no battery
  // RAM on it.
  bool Begin() {
    NesSetupPorts();
    NesCartridgeAnswers(reader);
    // The RAM shares the program data lines: what the ROM shows of them counts here.
    sample = reader.presenceSample;
    NesCartridgeInfo info;
    info.mapper = mapper;
    NesInitMmc1(info);
    record = NesFindBoard(mapper, submapper < 0 ? 0 : unsigned(submapper));
    if (record && submapper < 0 && NesBoardsOf(mapper).size() > 1) {
      const unsigned found = mapper == 1 ? RecogniseMmc1() : mapper == 4 ? RecogniseMmc3() : 0;
      record = NesFindBoard(mapper, found);
      if (found != 0) Status(dialog, Format("The board reads as %s.\r\n", record->FullName().c_str()));
    }
    if (!record || !record->battery) {
      Status(dialog, Format("Mapper %d has no battery RAM the program can reach.\r\n", mapper));
      return false;
    }
    const NesRamLayout& ram = *record->battery;
    if (ram.discoverPages) {
      pages = DiscoverPages(ram);
      if (pages.size() > 1)
        Status(dialog, Format("%u kB of battery RAM in %zu pages of 8 kB.\r\n", unsigned(pages.size()) * 8,
                              pages.size()));
      if (pages.empty()) pages = {0};  // the workflow says that nothing answers
    } else {
      for (uint32_t k = 0; k < ram.pages.size(); ++k) pages.push_back(k);
    }
    return true;
  }

  bool End(bool done, JobFile* file, bool report) {
    if (!done) return false;
    verdict.CheckSample(dialog, kStatus, sample);
    if (!NesCartridgeAnswers(reader, false))
      verdict.Add(dialog, kStatus,
                  {FindingKind::Cartridge,
                   "At the end no cartridge answers any more: it was pulled or moved during the run.",
                   {"the cartridge moved in the slot or was pulled: reseat it"}});
    verdict.Close(dialog, kStatus, file, report);
    return true;
  }

  OperationHost& dialog;
  int mapper, submapper;
  RunVerdict verdict;
  NesReader reader;
  std::vector<uint8_t> sample;
  const NesBoardRecord* record = nullptr;
  std::vector<uint32_t> pages;
};

bool FileFailure(OperationHost& dialog, int field, const std::string& why) {
  dialog.MessageBox(FileProblemText(dialog.ControlText(field), why), kNesSramFileErrorCaption, BoxKind::Error);
  return false;
}

}  // namespace

bool NesSramSupported(int mapper) {
  for (const NesBoardRecord* r : NesBoardsOf(mapper))
    if (r->battery) return true;
  return false;
}

std::span<const int> NesSramMappers() {
  static const std::vector<int> mappers = [] {
    std::vector<int> out;
    for (const NesBoardRecord& r : NesBoardRecords())
      if (r.battery && (out.empty() || out.back() != r.mapper)) out.push_back(r.mapper);
    return out;
  }();
  return mappers;
}

bool NesSaveSram(OperationHost& dialog, JobFile& file, int mapper, int submapper) {
  SramRun run(dialog, mapper, submapper, kNesSramSave);
  if (!run.Begin()) {
    if (!file.Seal()) return FileFailure(dialog, IDC_ADV_FILENAME, WriteProblem(errno));
    return run.End(true, &file, false);
  }
  const std::unique_ptr<BatteryRamAccess> access = Access(*run.record, run.pages);
  BatteryRamAccess& ram = *access;
  BatteryRamWorkflow workflow(dialog, ram, Texts(*run.record), run.verdict);
  run.verdict.Describe("NES", NesBoardText(run.record->mapper, run.record->submapper));
  if (!workflow.Save(file))
    return workflow.WriteFailed() ? FileFailure(dialog, IDC_ADV_FILENAME, WriteProblem(workflow.WriteError()))
                                  : false;
  return run.End(true, &file, true);
}

bool NesRestoreSram(OperationHost& dialog, JobFile& file, int mapper, int submapper) {
  SramRun run(dialog, mapper, submapper, kNesSramRestore);
  if (!run.Begin()) return run.End(true, nullptr, false);
  const std::unique_ptr<BatteryRamAccess> access = Access(*run.record, run.pages);
  BatteryRamAccess& ram = *access;
  // The whole save is read before the first write: a short or unreadable file must
  // leave the RAM as it was, not half overwritten.
  std::vector<uint8_t> save(ram.Size());
  if (file.Read(save.data(), save.size()) != save.size()) {
    Status(dialog, "Unexpected End Of File!\r\n");
    return FileFailure(dialog, IDC_ADV_FILENAME, ShortFileProblem(file, save.size(), "battery RAM"));
  }
  BatteryRamWorkflow workflow(dialog, ram, Texts(*run.record), run.verdict);
  return run.End(workflow.Restore(save), nullptr, false);
}

bool NesClearSram(OperationHost& dialog, int mapper, int submapper) {
  SramRun run(dialog, mapper, submapper, kNesSramClear);
  if (!run.Begin()) return run.End(true, nullptr, false);
  const std::unique_ptr<BatteryRamAccess> access = Access(*run.record, run.pages);
  BatteryRamAccess& ram = *access;
  BatteryRamWorkflow workflow(dialog, ram, Texts(*run.record), run.verdict);
  return run.End(workflow.Clear(), nullptr, false);
}

bool NesTestSram(OperationHost& dialog, int mapper, int submapper) {
  SramRun run(dialog, mapper, submapper, kNesSramTest);
  if (!run.Begin()) return run.End(true, nullptr, false);
  const std::unique_ptr<BatteryRamAccess> access = Access(*run.record, run.pages);
  BatteryRamAccess& ram = *access;
  BatteryRamWorkflow workflow(dialog, ram, Texts(*run.record), run.verdict);
  const std::vector<uint8_t> patterns(std::begin(kTestPatterns), std::end(kTestPatterns));
  return run.End(workflow.Test(patterns), nullptr, false);
}

Job NesSramJob(int code, int mapper, int fileField) {
  return NesSramJob(code, mapper, -1, fileField);
}

Job NesSramJob(int code, int mapper, int submapper, int fileField) {
  Job::Step opening;
  if (code == kNesSramSave)
    opening = [fileField](JobContext& ctx) {
      return AskBeforeReplacing(ctx, EnsureExtension(ctx.host, fileField, "sav"));
    };
  return {opening, [code, mapper, submapper, fileField](JobContext& ctx) {
    if (code == kNesSramTest) return NesTestSram(ctx.host, mapper, submapper);
    if (code == kNesSramClear) return NesClearSram(ctx.host, mapper, submapper);
    const bool save = code == kNesSramSave;
    const std::string name = EnsureExtension(ctx.host, fileField, "sav");
    std::string why;
    if (save) {
      switch (OpenOutputFile(ctx, name, kStatus, why)) {
        case OutputOpen::Opened: break;
        case OutputOpen::Declined: return false;
        case OutputOpen::Failed:
          ctx.host.MessageBox(FileProblemText(name, why), kNesSramFileErrorCaption, BoxKind::Error);
          return false;
      }
      return NesSaveSram(ctx.host, ctx.file, mapper, submapper);
    }
    bool missing = false;
    if (!CheckInputFile(name, why, &missing)) {
      if (!missing) Status(ctx.host, Format("\"%s\" %s.\r\n", name.c_str(), why.c_str()));
    } else if (ctx.file.Open(name, "rb")) {
      return NesRestoreSram(ctx.host, ctx.file, mapper, submapper);
    } else {
      why = OpenProblem(errno);
    }
    ctx.host.MessageBox(FileProblemText(name, why), kNesSramFileErrorCaption, BoxKind::Error);
    return false;
  }};
}

OperationFamily NesSramFamily() {
  OperationFamily f;
  f.names = {{kNesSramSave, "Saving Battery RAM"},
             {kNesSramRestore, "Restoring Battery RAM"},
             {kNesSramTest, "Testing Battery RAM"},
             {kNesSramClear, "Clearing Battery RAM"}};
  f.headerPane = kStatus;
  f.blankLineBeforeStart = true;
  return f;
}

const char* NesSramWarning(int code) {
  switch (code) {
    case kNesSramRestore: return kNesSramRestoreWarning;
    case kNesSramTest: return kNesSramTestWarning;
    case kNesSramClear: return kNesSramClearWarning;
    default: return nullptr;
  }
}

}  // namespace ostrel
