#include "snes/SnesSram.h"

#include <vector>

#include "core/Settings.h"
#include "ops/DumpReport.h"
#include "ops/FieldRules.h"
#include "ops/Format.h"
#include "ops/InputFile.h"
#include "ops/SramBackup.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesBus.h"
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

void Dot(OperationHost& dialog, uint32_t address) {
  if ((address & 0xFFF) == 0) dialog.AppendToPane(kStatus, ".");
}

// Every static RAM address in the board's windows, in order, with the progress
// dots; stops at the first address `visit` refuses.
template <class Visit>
bool ForEachSramAddress(OperationHost& dialog, uint32_t bytes, Visit visit) {
  const bool hiRom = SnesIsHiRom();
  for (uint32_t offset = 0; offset < bytes; ++offset) {
    const uint32_t address = SnesSramAddress(offset, hiRom);
    Dot(dialog, address);
    if (!visit(offset, address)) return false;
    dialog.AdvanceProgress(1);
  }
  return true;
}

// The whole static RAM, read once without progress dots.
std::vector<uint8_t> ReadWholeSram(uint32_t bytes) {
  SnesSetCommandBits(SramReadCommand());
  const bool hiRom = SnesIsHiRom();
  std::vector<uint8_t> ram(bytes);
  for (uint32_t offset = 0; offset < bytes; ++offset) ram[offset] = SnesReadByte(SnesSramAddress(offset, hiRom));
  return ram;
}

// The first offset where two images of the static RAM differ, or `bytes`.
uint32_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  uint32_t offset = 0;
  while (offset < a.size() && a[offset] == b[offset]) ++offset;
  return offset;
}

unsigned long BusAddress(uint32_t offset) {
  return SnesSramAddress(offset, SnesIsHiRom());
}

// Reads the RAM back after a restore or clear; a byte that did not take ends the
// operation with its address.
bool ReadBackMatches(OperationHost& dialog, const std::vector<uint8_t>& wanted) {
  const std::vector<uint8_t> got = ReadWholeSram(static_cast<uint32_t>(wanted.size()));
  dialog.AdvanceProgress(static_cast<int64_t>(got.size()));
  const uint32_t bad = FirstDifference(wanted, got);
  if (bad == wanted.size()) return true;
  dialog.AppendToPane(kStatus, Format("\r\nError at address 0x%06lX: wrote 0x%02X, read back 0x%02X\r\n",
                                      BusAddress(bad), wanted[bad], got[bad]));
  return false;
}

// The backup's two reads, when backups are made.
int BackupPasses() {
  return TheSettings().Backups.load() ? 2 : 0;
}

// Before the RAM is overwritten: read it twice, and only when both reads agree keep
// it as a backup file. False (nothing may be written) when either step failed.
bool BackUpSram(OperationHost& dialog, uint32_t bytes) {
  if (!TheSettings().Backups.load()) return true;
  const std::vector<uint8_t> first = ReadWholeSram(bytes);
  const std::vector<uint8_t> second = ReadWholeSram(bytes);
  dialog.AdvanceProgress(int64_t{bytes} * 2);
  const uint32_t bad = FirstDifference(first, second);
  if (bad != bytes) {
    dialog.AppendToPane(kStatus, Format("The Static RAM read differently twice at address 0x%06lX (0x%02X, then "
                                        "0x%02X): it cannot be backed up, so nothing was done.\r\n",
                                        BusAddress(bad), first[bad], second[bad]));
    return false;
  }
  std::string error;
  const std::string path = WriteSramBackup("snes", SnesCartridgeName(), "srm", first, error);
  if (path.empty()) {
    dialog.AppendToPane(kStatus,
                        Format("The Static RAM could not be backed up (%s), so nothing was done.\r\n", error.c_str()));
    return false;
  }
  dialog.AppendToPane(kStatus, Format("Static RAM backed up to \"%s\"\r\n", path.c_str()));
  return true;
}

bool SramFileFailure(OperationHost& dialog, const char* text) {
  dialog.MessageBox(Format(text, dialog.ControlText(IDC_SNES_SRAM_FILE).c_str()), kSnesSramFileErrorCaption,
                    BoxKind::Error);
  return false;
}

// Opening the file is the dialog's part of operations 5 and 6.
bool OpenSramFile(JobContext& ctx, const char* mode, const char* failure) {
  const std::string name = EnsureExtension(ctx.host, IDC_SNES_SRAM_FILE, "srm");
  std::string why;
  bool missing = false;  // the box alone says so, as for any file that cannot be opened
  if (mode[0] == 'w') {
    switch (OpenOutputFile(ctx.host, ctx.file, name, kStatus)) {
      case OutputOpen::Opened: return true;
      case OutputOpen::Declined: return false;
      case OutputOpen::Failed: break;
    }
  } else if (!CheckInputFile(name, why, &missing) && !missing) {
    ctx.host.AppendToPane(kStatus, Format("\"%s\" %s.\r\n", name.c_str(), why.c_str()));
  } else if (ctx.file.Open(name, mode)) {
    return true;
  }
  ctx.host.MessageBox(Format(failure, name.c_str()), kSnesFileErrorCaption, BoxKind::Error);
  return false;
}

}  // namespace

uint32_t SnesSramAddress(uint32_t offset, bool hiRom) {
  const uint32_t window = hiRom ? 0x2000 : 0x8000;
  return SramBase + (offset / window) * 0x10000 + offset % window;
}

bool SnesSaveSram(OperationHost& dialog, JobFile& file) {
  if (!SnesHeaderGate(dialog, false)) return false;
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (SramRange(dialog, bytes)) {
    case Range::None:
      dialog.AppendToPane(kStatus, "No save-RAM\r\n");
      return file.Seal() || SramFileFailure(dialog, kSnesCreateFailure);
    case Range::Bad: return false;
    case Range::Ok: break;
  }
  dialog.SetProgressTotal(int64_t{bytes} * 2);  // the save and its second read
  SnesSetCommandBits(SramReadCommand());
  DumpWatch watch(file);
  dialog.AppendToPane(kStatus, "Reading SRAM\r\n");
  std::vector<uint8_t> first(bytes);
  if (!ForEachSramAddress(dialog, bytes, [&](uint32_t offset, uint32_t address) {
        first[offset] = SnesReadByte(address);
        return file.WriteByte(first[offset]);
      }))
    return SramFileFailure(dialog, kSnesCreateFailure);
  dialog.AppendToPane(kStatus, "\r\n");
  // A second read must agree byte for byte before the file counts as a save.
  const std::vector<uint8_t> second = ReadWholeSram(bytes);
  dialog.AdvanceProgress(bytes);
  if (const uint32_t bad = FirstDifference(first, second); bad != bytes) {
    dialog.AppendToPane(kStatus, Format("Error at address 0x%06lX: read 0x%02X, then 0x%02X\r\n", BusAddress(bad),
                                        first[bad], second[bad]));
    return false;
  }
  if (!file.Seal()) return SramFileFailure(dialog, kSnesCreateFailure);
  AppendDumpReport(dialog, kStatus, watch, DumpKind::StaticRam);
  return true;
}

bool SnesRestoreSram(OperationHost& dialog, JobFile& file) {
  if (!SnesHeaderGate(dialog, true)) return false;
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (WritableSramRange(dialog, bytes)) {
    case Range::None: dialog.AppendToPane(kStatus, "No save-RAM\r\n"); return true;
    case Range::Bad: return false;
    case Range::Ok: break;
  }
  dialog.SetProgressTotal(int64_t{bytes} * (BackupPasses() + 2));  // writes and read-back
  if (!BackUpSram(dialog, bytes)) return false;
  dialog.AppendToPane(kStatus, "Restoring SRAM\r\n");
  // The whole save is read before the first write: a short or unreadable file
  // must leave the cartridge's RAM as it was, not half overwritten.
  std::vector<uint8_t> save(bytes);
  if (file.Read(save.data(), bytes) != bytes) {
    dialog.AppendToPane(kStatus, "Unexpected End Of File!\r\n");
    return SramFileFailure(dialog, kSnesReadFailure);
  }
  ForEachSramAddress(dialog, bytes, [&](uint32_t offset, uint32_t address) {
    SnesWriteByte(save[offset], address);
    return true;
  });
  dialog.AppendToPane(kStatus, "\r\n");
  return ReadBackMatches(dialog, save);
}

bool SnesClearSram(OperationHost& dialog) {
  if (!SnesHeaderGate(dialog, true)) return false;
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (WritableSramRange(dialog, bytes)) {
    case Range::None: dialog.AppendToPane(kStatus, "No Static RAM!\r\n"); return true;
    case Range::Bad: return false;
    case Range::Ok: break;
  }
  dialog.SetProgressTotal(int64_t{bytes} * (BackupPasses() + 2));  // writes and read-back
  if (!BackUpSram(dialog, bytes)) return false;
  dialog.AppendToPane(kStatus, "Clearing Static RAM:\r\n\r\n");
  ForEachSramAddress(dialog, bytes, [](uint32_t, uint32_t address) {
    SnesWriteByte(0x00, address);
    return true;
  });
  dialog.AppendToPane(kStatus, "\r\n");
  return ReadBackMatches(dialog, std::vector<uint8_t>(bytes, 0x00));
}

bool SnesTestSram(OperationHost& dialog) {
  if (!SnesHeaderGate(dialog, true)) return false;
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (WritableSramRange(dialog, bytes)) {
    case Range::None: dialog.AppendToPane(kStatus, "No Static RAM!\r\n"); return true;
    case Range::Bad: return false;
    case Range::Ok: break;
  }
  int patterns = 0;
  for (const int* v = SramTestPatterns; *v >= 0; ++v) ++patterns;
  dialog.SetProgressTotal(int64_t{bytes} * (BackupPasses() + 2 * patterns));  // each written and verified
  if (!BackUpSram(dialog, bytes)) return false;
  dialog.AppendToPane(kStatus, "Testing Static RAM:\r\n\r\n");
  for (const int* v = SramTestPatterns; *v >= 0; ++v) {
    const uint8_t value = static_cast<uint8_t>(*v);
    dialog.AppendToPane(kStatus, Format("Writing 0x%02X's\r\n", value));
    ForEachSramAddress(dialog, bytes, [&](uint32_t, uint32_t address) {
      SnesWriteByte(value, address);
      return true;
    });
    dialog.AppendToPane(kStatus, "\r\n");
    SnesSetCommandBits(SramReadCommand());
    dialog.AppendToPane(kStatus, Format("Verifying 0x%02X's\r\n", value));
    const bool same = ForEachSramAddress(dialog, bytes, [&](uint32_t, uint32_t address) {
      if (SnesReadByte(address) == value) return true;
      dialog.AppendToPane(
          kStatus, Format("\r\n\r\nError at address 0x%06lX\r\n", static_cast<unsigned long>(address)));
      return false;
    });
    if (!same) return false;
    dialog.AppendToPane(kStatus, "\r\n");
  }
  dialog.AppendToPane(kStatus, "OK!\r\n");
  return true;
}

bool SnesTestSramJob(JobContext& ctx) {
  return SnesTestSram(ctx.host);
}
bool SnesClearSramJob(JobContext& ctx) {
  return SnesClearSram(ctx.host);
}

bool SnesSaveSramJob(JobContext& ctx) {
  if (!OpenSramFile(ctx, "wb", kSnesCreateFailure)) return false;
  return SnesSaveSram(ctx.host, ctx.file);
}

bool SnesRestoreSramJob(JobContext& ctx) {
  if (!OpenSramFile(ctx, "rb", kSnesReadFailure)) return false;
  return SnesRestoreSram(ctx.host, ctx.file);
}

}  // namespace ostrel
