#include "snes/SnesSram.h"

#include <cerrno>
#include <vector>

#include "batteryram/BatteryRam.h"
#include "worker/FieldRules.h"
#include "text/Format.h"
#include "files/InputFile.h"
#include "checks/Verdict.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesBus.h"
#include "snes/SnesContacts.h"
#include "snes/SnesControls.h"

namespace ostrel {
namespace {

constexpr int kStatus = IDC_SNES_STATUS;

enum class Range { None, Ok, Bad };

// Size of the static RAM from the held header; a code no board has ends the
// operation with a line, before any access.
Range SramRange(OperationHost& dialog, uint32_t& bytes) {
  if (!SnesChipAllowsAccess(dialog)) return Range::Bad;
  const int code = SnesStaticRamSizeCode();
  if (code == 0) return Range::None;
  if (code > kSnesMaxSramSizeCode) {
    dialog.AppendToPane(kStatus, Format("SRAM size code %d is beyond any SNES cartridge (over 256 kB): "
                                        "the header was misread, the Static RAM is left alone.\r\n",
                                        code));
    return Range::Bad;
  }
  bytes = SnesPowerKb(code) * 1024;
  return Range::Ok;
}

// The operations that write the RAM: also refused while the map is in doubt, as
// the RAM's window depends on it.
Range WritableSramRange(OperationHost& dialog, uint32_t& bytes) {
  const Range range = SramRange(dialog, bytes);
  if (range != Range::Ok || !SnesMapDisputed()) return range;
  dialog.AppendToPane(kStatus, "The map-mode byte disagrees with what the bus shows (see Statistics), so the "
                               "Static RAM's window is in doubt: the static RAM was not touched.\r\n");
  return Range::Bad;
}

uint8_t SramReadCommand() {
  return SnesIsHiRom() ? kSnesReadHiRomRam : kSnesReadRom;
}

// The static RAM in the board's windows from SramBase.
class SnesRamAccess final : public BatteryRamAccess {
 public:
  explicit SnesRamAccess(uint32_t bytes) : bytes_(bytes), hiRom_(SnesIsHiRom()), read_(SramReadCommand()) {}
  uint32_t Size() const override { return bytes_; }
  void EnableRead() override { Reading(); }
  void EnableWrite() override { Reading(); }
  void Disable() override {
    EndWrites();
    SnesSetCommandBits(kSnesLinesReleased);
  }
  uint8_t Read(uint32_t offset) override {
    if (!reading_) Reading();
    return SnesReadByte(SnesSramAddress(offset, hiRom_));
  }
  uint8_t ReadDeselected(uint32_t offset) override {
    if (!reading_) Reading();
    SnesSetAddress(SnesSramAddress(offset, hiRom_));
    return SnesReadDeselected(read_, static_cast<uint8_t>(read_ & ~kSnesRamEnableBit));
  }
  // Writes come in runs: the data port and the write command are set up by the first
  // and stay while the address moves, until a read or the end.
  void Write(uint32_t offset, uint8_t value) override {
    if (!writing_) {
      SnesBeginWrites();
      writing_ = true;
      reading_ = false;
    }
    SnesWriteInRun(value, SnesSramAddress(offset, hiRom_));
  }
  std::string Where(uint32_t offset) const override {
    return Format("address 0x%06lX", static_cast<unsigned long>(SnesSramAddress(offset, hiRom_)));
  }
  EdgeSignal OffsetBit(int bit) const override { return SnesRamOffsetBit(bit, hiRom_ ? 13 : 15); }
  // The board decodes its RAM from the high address lines: each line set in the
  // RAM's first address, open, moves the reads elsewhere.
  std::vector<EdgeSignal> SelectLines() const override {
    std::vector<EdgeSignal> lines;
    const uint32_t first = SnesSramAddress(0, hiRom_);
    for (int n = 23; n >= 13; --n)
      if ((first >> n) & 1) lines.push_back(SnesAddressLine(n));
    return lines;
  }

 private:
  void Reading() {
    EndWrites();
    SnesSetCommandBits(read_);
    reading_ = true;
  }
  void EndWrites() {
    if (!writing_) return;
    SnesEndWrites();
    writing_ = false;
  }
  uint32_t bytes_;
  bool hiRom_;
  uint8_t read_;
  bool reading_ = false, writing_ = false;
};

BatteryRamTexts Texts() {
  BatteryRamTexts t;
  t.statusPane = kStatus;
  t.dotEvery = 0x1000;
  t.ramName = "Static RAM";
  t.backedUp = "Static RAM backed up to \"%s\"\r\n";
  t.reading = "Reading SRAM\r\n";
  t.restoring = "Restoring SRAM\r\n";
  t.clearing = "Clearing Static RAM:\r\n\r\n";
  t.testing = "Testing Static RAM:\r\n\r\n";
  t.noRam = "No static RAM answers where the map puts it (dirty contacts, or an address line open?)";
  t.testError = "\r\n\r\nError at %s\r\n";
  t.backupSystem = "snes";
  t.backupName = SnesCartridgeName();
  t.backupExtension = "srm";
  return t;
}

// One operation's findings, and the ROM bytes its presence check read: the RAM shares
// their data lines.
struct Run {
  RunVerdict verdict{SnesEdge(), IDC_SNES_STATUS};
  std::vector<uint8_t> sample;
};

// The end of an operation that ran: the data lines as the ROM showed them, and the
// header must still be the cartridge's.
bool End(OperationHost& dialog, Run& run, bool done, JobFile* file, bool report) {
  if (!done) return false;
  run.verdict.CheckSample(dialog, kStatus, run.sample);
  SnesCheckHeaderAtEnd(dialog, run.verdict);
  run.verdict.Close(dialog, kStatus, file, report);
  return true;
}

bool SramFileFailure(OperationHost& dialog, const std::string& why) {
  dialog.MessageBox(FileProblemText(dialog.ControlText(IDC_SNES_SRAM_FILE), why), kSnesSramFileErrorCaption,
                    BoxKind::Error);
  return false;
}

// Opening the file is the dialog's part of operations 5 and 6.
bool OpenSramFile(JobContext& ctx, const char* mode) {
  const std::string name = EnsureExtension(ctx.host, IDC_SNES_SRAM_FILE, "srm");
  std::string why;
  bool missing = false;  // the box alone says so
  if (mode[0] == 'w') {
    switch (OpenOutputFile(ctx, name, kStatus, why)) {
      case OutputOpen::Opened: return true;
      case OutputOpen::Declined: return false;
      case OutputOpen::Failed: break;
    }
  } else if (!CheckInputFile(name, why, &missing)) {
    if (!missing) ctx.host.AppendToPane(kStatus, Format("\"%s\" %s.\r\n", name.c_str(), why.c_str()));
  } else if (ctx.file.Open(name, mode)) {
    return true;
  } else {
    why = OpenProblem(errno);
  }
  ctx.host.MessageBox(FileProblemText(name, why), kSnesFileErrorCaption, BoxKind::Error);
  return false;
}

}  // namespace

uint32_t SnesSramAddress(uint32_t offset, bool hiRom) {
  const uint32_t window = hiRom ? 0x2000 : 0x8000;
  return SramBase + (offset / window) * 0x10000 + offset % window;
}

bool SnesSaveSram(OperationHost& dialog, JobFile& file) {
  Run run;
  if (!SnesBeginOperation(dialog, run.verdict, false, &run.sample)) return false;
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (SramRange(dialog, bytes)) {
    case Range::None:
      dialog.AppendToPane(kStatus, "No save-RAM\r\n");
      if (!file.Seal()) return SramFileFailure(dialog, WriteProblem(errno));
      return End(dialog, run, true, &file, false);
    case Range::Bad: return false;
    case Range::Ok: break;
  }
  SnesRamAccess ram(bytes);
  BatteryRamWorkflow workflow(dialog, ram, Texts(), run.verdict);
  run.verdict.Describe("SNES", SnesMapName(SnesCurrentMap()), SnesCartridgeName());
  if (!workflow.Save(file))
    return workflow.WriteFailed() ? SramFileFailure(dialog, WriteProblem(workflow.WriteError())) : false;
  return End(dialog, run, true, &file, true);
}

bool SnesRestoreSram(OperationHost& dialog, JobFile& file) {
  Run run;
  if (!SnesBeginOperation(dialog, run.verdict, true, &run.sample)) return false;
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (WritableSramRange(dialog, bytes)) {
    case Range::None: dialog.AppendToPane(kStatus, "No save-RAM\r\n"); return End(dialog, run, true, nullptr, false);
    case Range::Bad: return false;
    case Range::Ok: break;
  }
  // The whole save is read before anything is done: a short or unreadable file must
  // leave the cartridge's RAM as it was, not half overwritten.
  std::vector<uint8_t> save(bytes);
  if (file.Read(save.data(), bytes) != bytes) {
    dialog.AppendToPane(kStatus, "Unexpected End Of File!\r\n");
    return SramFileFailure(dialog, ShortFileProblem(file, bytes, "static RAM"));
  }
  SnesRamAccess ram(bytes);
  BatteryRamWorkflow workflow(dialog, ram, Texts(), run.verdict);
  return End(dialog, run, workflow.Restore(save), nullptr, false);
}

bool SnesClearSram(OperationHost& dialog) {
  Run run;
  if (!SnesBeginOperation(dialog, run.verdict, true, &run.sample)) return false;
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (WritableSramRange(dialog, bytes)) {
    case Range::None:
      dialog.AppendToPane(kStatus, "No Static RAM!\r\n");
      return End(dialog, run, true, nullptr, false);
    case Range::Bad: return false;
    case Range::Ok: break;
  }
  SnesRamAccess ram(bytes);
  BatteryRamWorkflow workflow(dialog, ram, Texts(), run.verdict);
  return End(dialog, run, workflow.Clear(), nullptr, false);
}

bool SnesTestSram(OperationHost& dialog) {
  Run run;
  if (!SnesBeginOperation(dialog, run.verdict, true, &run.sample)) return false;
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (WritableSramRange(dialog, bytes)) {
    case Range::None:
      dialog.AppendToPane(kStatus, "No Static RAM!\r\n");
      return End(dialog, run, true, nullptr, false);
    case Range::Bad: return false;
    case Range::Ok: break;
  }
  std::vector<uint8_t> patterns;
  for (const int* v = SramTestPatterns; *v >= 0; ++v) patterns.push_back(static_cast<uint8_t>(*v));
  SnesRamAccess ram(bytes);
  BatteryRamWorkflow workflow(dialog, ram, Texts(), run.verdict);
  return End(dialog, run, workflow.Test(patterns), nullptr, false);
}

bool SnesTestSramJob(JobContext& ctx) {
  return SnesTestSram(ctx.host);
}
bool SnesClearSramJob(JobContext& ctx) {
  return SnesClearSram(ctx.host);
}

bool SnesSaveSramOpening(JobContext& ctx) {
  return AskBeforeReplacing(ctx, EnsureExtension(ctx.host, IDC_SNES_SRAM_FILE, "srm"));
}

bool SnesSaveSramJob(JobContext& ctx) {
  if (!OpenSramFile(ctx, "wb")) return false;
  return SnesSaveSram(ctx.host, ctx.file);
}

bool SnesRestoreSramJob(JobContext& ctx) {
  if (!OpenSramFile(ctx, "rb")) return false;
  return SnesRestoreSram(ctx.host, ctx.file);
}

}  // namespace ostrel
