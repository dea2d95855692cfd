#include "snes/SnesDump.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ops/DumpReport.h"
#include "ops/FieldRules.h"
#include "ops/Format.h"
#include "ops/Reread.h"
#include "snes/SnesAnalyze.h"
#include "snes/SnesBus.h"
#include "snes/SnesControls.h"

namespace ostrel {
namespace {

bool CreateFailure(OperationHost& dialog, const std::string& name) {
  dialog.MessageBox(Format(kSnesCreateFailure, name.c_str()), kSnesFileErrorCaption, BoxKind::Error);
  return false;
}

}  // namespace

uint32_t SnesRomAddress(uint32_t offset, bool hiRom) {
  if (hiRom) return offset;
  const uint32_t bank = offset >> 15;
  const uint32_t upperHalf = (bank & 0x70) == 0x70 ? 0x8000 : 0;
  return (bank << 16) | upperHalf | (offset & 0x7FFF);
}

namespace {

// Re-read bytes of the running dump and their lines, shown after each chunk.
struct Rereads {
  int bytes = 0;
  std::vector<std::string> lines;
};

std::string Where(uint32_t address) {
  return Format("Address 0x%06X", address);
}

bool Unsettled(OperationHost& dialog, uint32_t address, const SettledByte& s) {
  dialog.AppendToPane(IDC_SNES_STATUS, UnsettledLine(Where(address), s));
  return false;
}

// One pass over the image offsets [begin, end) into `bytes`, a dot per 4 kB of
// addresses. With Verify x2 each byte is read twice and a pair that differs is
// settled by re-reads. False after the line of a byte that never settled.
bool ReadPass(OperationHost& dialog, uint32_t begin, uint32_t end, bool hiRom, int level,
              std::vector<uint8_t>& bytes, Rereads& rereads) {
  bytes.resize(end - begin);
  for (uint32_t offset = begin; offset < end; ++offset) {
    const uint32_t address = SnesRomAddress(offset, hiRom);
    if ((address & 0xFFF) == 0) dialog.AppendToPane(IDC_SNES_STATUS, ".");
    uint8_t byte = SnesReadByte(address);
    if (level == kVerifyTwice) {
      const uint8_t again = SnesReadByte(address);
      if (again != byte) {
        SettledByte settled = SettleByte({byte, again}, [&] { return SnesReadByte(address); });
        if (!settled.settled) return Unsettled(dialog, address, settled);
        ++rereads.bytes;
        rereads.lines.push_back(SettledLine(Where(address), settled));
        byte = settled.value;
      }
    }
    bytes[offset - begin] = byte;
    dialog.AdvanceProgress(1);
  }
  return true;
}

}  // namespace

bool SnesDumpRom(OperationHost& dialog, JobFile& image) {
  const int status = IDC_SNES_STATUS;
  if (!SnesHeaderGate(dialog, false)) return false;
  SnesAnalyze(dialog);
  const int code = SnesRomSizeCode();
  if (code > kSnesMaxRomSizeCode) {
    dialog.AppendToPane(status, Format("ROM size code %d is beyond any SNES cartridge (over 8 MB): "
                                       "the header was misread, nothing is dumped.\r\n",
                                       code));
    return false;
  }
  const int level = VerifyLevelOf(dialog, IDC_SNES_VERIFY_NONE, IDC_SNES_VERIFY_X2);
  const bool hiRom = SnesIsHiRom();
  // Cartridges under 512 kB (256 kB is common) are one short chunk, not none.
  const uint32_t romBytes = SnesPowerKb(code) * 1024;
  const uint32_t chunks = (romBytes + kSnesChunkBytes - 1) / kSnesChunkBytes;
  dialog.SetProgressTotal(int64_t{romBytes} * (level == kVerifyNone ? 1 : 2));

  SnesSetCommandBits(kSnesReadRom);
  DumpWatch watch(image);
  uint32_t sum = 0;
  Rereads rereads;
  std::vector<uint8_t> first, second;
  for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
    dialog.AppendToPane(status, Format("Reading chunk %ld\r\n", static_cast<long>(chunk)));
    const uint32_t begin = chunk * kSnesChunkBytes;
    const uint32_t end = std::min(romBytes, (chunk + 1) * kSnesChunkBytes);
    if (!ReadPass(dialog, begin, end, hiRom, level, first, rereads)) return false;
    dialog.AppendToPane(status, "\r\n");
    if (level != kVerifyNone) {
      // The chunk is compared byte by byte and settled before any of it is written.
      dialog.AppendToPane(status, Format("Verifying chunk %ld\r\n", static_cast<long>(chunk)));
      if (!ReadPass(dialog, begin, end, hiRom, level, second, rereads)) return false;
      dialog.AppendToPane(status, "\r\n");
      BlockCheck check = SettleBlock(
          first, second, [&](size_t i) { return SnesReadByte(SnesRomAddress(begin + uint32_t(i), hiRom)); },
          [&](size_t i, const SettledByte& s) {
            rereads.lines.push_back(SettledLine(Where(SnesRomAddress(begin + uint32_t(i), hiRom)), s));
          });
      rereads.bytes += check.rereadBytes;
      if (!check.settled)
        return Unsettled(dialog, SnesRomAddress(begin + uint32_t(check.failedIndex), hiRom), check.failed);
    }
    for (const std::string& line : rereads.lines) dialog.AppendToPane(status, line);
    rereads.lines.clear();
    for (uint8_t byte : first) sum += byte;
    if (!first.empty() && !image.Write(first.data(), first.size()))
      return CreateFailure(dialog, dialog.ControlText(IDC_SNES_IMAGE_FILE));
  }
  if (!image.Close()) return CreateFailure(dialog, dialog.ControlText(IDC_SNES_IMAGE_FILE));
  if (rereads.bytes > 0) dialog.AppendToPane(status, RereadCountLine(rereads.bytes));
  if (level == kVerifyNone) dialog.AppendToPane(status, kNotVerifiedLine);
  AppendDumpReport(dialog, status, watch, DumpKind::Rom);

  const unsigned expected = SnesHeaderChecksum();
  const unsigned got = sum & 0xFFFF;
  if (expected == got) {
    dialog.AppendToPane(status, "Checksum OK!\r\n");
  } else {
    dialog.AppendToPane(status,
                        Format("Warning: checksum is wrong (waiting for %X, got %X)\r\n", expected, got));
    dialog.NoteDoubtful();
  }
  return true;
}

bool SnesSaveJob(JobContext& ctx) {
  const std::string name = EnsureExtension(ctx.host, IDC_SNES_IMAGE_FILE, "smc");
  switch (OpenOutputFile(ctx.host, ctx.file, name, IDC_SNES_STATUS)) {
    case OutputOpen::Opened: break;
    case OutputOpen::Declined: return false;
    case OutputOpen::Failed: return CreateFailure(ctx.host, name);
  }
  return SnesDumpRom(ctx.host, ctx.file);
}

}  // namespace ostrel
