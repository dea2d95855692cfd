#include "snes/SnesDump.h"

#include <algorithm>

#include "ops/DumpReport.h"
#include "ops/FieldRules.h"
#include "ops/Format.h"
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

bool SnesDumpRom(OperationHost& dialog, JobFile& image) {
  const int status = IDC_SNES_STATUS;
  SnesAnalyze(dialog);
  const int code = SnesRomSizeCode();
  if (code > kSnesMaxRomSizeCode) {
    dialog.AppendToPane(status, Format("ROM size code %d is beyond any SNES cartridge (over 8 MB): "
                                       "the header was misread, nothing is dumped.\r\n",
                                       code));
    return false;
  }
  const bool hiRom = SnesIsHiRom();
  // Cartridges under 512 kB (256 kB is common) are one short chunk, not none.
  const uint32_t romBytes = SnesPowerKb(code) * 1024;
  const uint32_t chunks = (romBytes + kSnesChunkBytes - 1) / kSnesChunkBytes;

  SnesSetCommandBits(kSnesReadRom);
  DumpWatch watch(image);
  uint32_t sum = 0;
  for (uint32_t chunk = 0; chunk < chunks; ++chunk) {
    dialog.AppendToPane(status, Format("Reading chunk %ld\r\n", static_cast<long>(chunk)));
    const uint32_t end = std::min(romBytes, (chunk + 1) * kSnesChunkBytes);
    for (uint32_t offset = chunk * kSnesChunkBytes; offset < end; ++offset) {
      const uint32_t address = SnesRomAddress(offset, hiRom);
      if ((address & 0xFFF) == 0) dialog.AppendToPane(status, ".");
      const uint8_t byte = SnesReadByte(address);
      sum += byte;
      if (!image.WriteByte(byte)) return CreateFailure(dialog, dialog.ControlText(IDC_SNES_IMAGE_FILE));
    }
    dialog.AppendToPane(status, "\r\n");
  }
  if (!image.Close()) return CreateFailure(dialog, dialog.ControlText(IDC_SNES_IMAGE_FILE));
  AppendDumpReport(dialog, status, watch, DumpKind::Rom);

  const unsigned expected = SnesHeaderChecksum();
  const unsigned got = sum & 0xFFFF;
  if (expected == got) {
    dialog.AppendToPane(status, "Checksum OK!\r\n");
  } else {
    dialog.AppendToPane(status,
                        Format("Warning: checksum is wrong (waiting for %X, got %X)\r\n", expected, got));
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
