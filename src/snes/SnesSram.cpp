#include "snes/SnesSram.h"

#include <vector>

#include "ops/FieldRules.h"
#include "ops/Format.h"
#include "ops/InputFile.h"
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
  const int code = SnesSramSizeCode();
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
  }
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
  if (mode[0] == 'r' && !CheckInputFile(name, why, &missing) && !missing) {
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
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (SramRange(dialog, bytes)) {
    case Range::None: dialog.AppendToPane(kStatus, "No save-RAM\r\n"); return true;
    case Range::Bad: return false;
    case Range::Ok: break;
  }
  SnesSetCommandBits(SramReadCommand());
  dialog.AppendToPane(kStatus, "Reading SRAM\r\n");
  if (!ForEachSramAddress(dialog, bytes,
                          [&](uint32_t, uint32_t address) { return file.WriteByte(SnesReadByte(address)); }))
    return SramFileFailure(dialog, kSnesCreateFailure);
  dialog.AppendToPane(kStatus, "\r\n");
  if (!file.Close()) return SramFileFailure(dialog, kSnesCreateFailure);
  return true;
}

bool SnesRestoreSram(OperationHost& dialog, JobFile& file) {
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (SramRange(dialog, bytes)) {
    case Range::None: dialog.AppendToPane(kStatus, "No save-RAM\r\n"); return true;
    case Range::Bad: return false;
    case Range::Ok: break;
  }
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
  return true;
}

bool SnesClearSram(OperationHost& dialog) {
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (SramRange(dialog, bytes)) {
    case Range::None: dialog.AppendToPane(kStatus, "No Static RAM!\r\n"); return true;
    case Range::Bad: return false;
    case Range::Ok: break;
  }
  dialog.AppendToPane(kStatus, "Clearing Static RAM:\r\n\r\n");
  ForEachSramAddress(dialog, bytes, [](uint32_t, uint32_t address) {
    SnesWriteByte(0x00, address);
    return true;
  });
  dialog.AppendToPane(kStatus, "\r\n");
  return true;
}

bool SnesTestSram(OperationHost& dialog) {
  SnesAnalyze(dialog);
  uint32_t bytes = 0;
  switch (SramRange(dialog, bytes)) {
    case Range::None: dialog.AppendToPane(kStatus, "No Static RAM!\r\n"); return true;
    case Range::Bad: return false;
    case Range::Ok: break;
  }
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
