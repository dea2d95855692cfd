// Analysis and image save of the NES dialog: iNES (16-byte header, optional
// 512-byte trainer) or raw, program banks then character banks, each optionally
// read a second time and compared byte by byte before it is written.
#include "nes/NesCartridge.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "nes/NesControls.h"
#include "ops/DumpReport.h"
#include "ops/FieldRules.h"
#include "ops/Format.h"

namespace ostrel {

namespace {

int BoxValue(OperationHost& dialog, int id) {
  std::string text = dialog.ControlText(id);
  return text == kNesUnknown ? -1 : NesTextNumber(text);
}

// A failed write stops the save: the box names the field's text as it stands.
[[noreturn]] void WriteFailure(JobContext& ctx) {
  std::string name = ctx.host.ControlText(IDC_NES_FILENAME);
  ctx.host.MessageBox(Format(kNesFileErrorText, name.c_str()), kNesFileErrorCaption, BoxKind::Error);
  ctx.host.SendFinished(true, ctx.code);
  throw OperationStopped{};  // the stop request ends the worker; never carry on
}

[[noreturn]] void StopOnFailure(JobContext& ctx, const std::string& line) {
  ctx.host.AppendToPane(IDC_NES_STATUS, line);
  ctx.host.SendFinished(true, ctx.code);
  throw OperationStopped{};
}

// Each bank is read, compared and settled in memory, and only then written, so
// the file holds exactly what was verified.
void NesDumpBanks(JobContext& ctx, NesReader& reader, const NesCartridgeInfo& info, NesMemory memory) {
  bool program = memory == NesMemory::Program;
  int count = program ? info.prgBanks : info.chrBanks;
  uint32_t size = static_cast<uint32_t>((program ? info.prgBankKb : info.chrBankKb)) * 1024u;
  bool verify = reader.verifyLevel == kVerifyOnce || reader.verifyLevel == kVerifyTwice;
  std::vector<uint8_t> first, second;
  for (int j = 0; j < count; ++j) {
    ctx.host.AppendToPane(IDC_NES_STATUS,
                          Format(program ? "Reading PRG bank %03d " : "Reading CHR bank %03d ", j));
    NesSelectBank(reader, info, j, memory);
    NesReadBlock(reader, size, memory, first, true);
    uint32_t sum = 0;
    for (uint8_t b : first) sum += b;
    ctx.host.AppendToPane(IDC_NES_STATUS, Format(" (%06X)\r\n", sum));
    if (verify) {
      ctx.host.AppendToPane(IDC_NES_STATUS, Format("Verifying bank %03d\r\n", j));
      NesReadBlock(reader, size, memory, second, true);
      uint32_t sum2 = 0;
      for (uint8_t b : second) sum2 += b;
      ctx.host.AppendToPane(IDC_NES_STATUS, Format(" (%06X)\r\n", sum2));
      if (!NesSettlePasses(reader, first, second, memory)) throw OperationStopped{};
    }
    if (reader.failed) throw OperationStopped{};
    NesFlushRereadLines(reader);
    if (!first.empty() && !ctx.file.Write(first.data(), first.size())) WriteFailure(ctx);
  }
}

// Every bank read, and read again when verifying.
void SetSaveProgressTotal(OperationHost& dialog, const NesReader& reader, const NesCartridgeInfo& info) {
  int64_t bytes = int64_t{info.prgBanks} * info.prgBankKb * 1024;
  if (info.videoRam == 0) bytes += int64_t{info.chrBanks} * info.chrBankKb * 1024;
  const bool verify = reader.verifyLevel == kVerifyOnce || reader.verifyLevel == kVerifyTwice;
  dialog.SetProgressTotal(verify ? 2 * bytes : bytes);
}

// The closing lines: how many bytes needed re-reads, or that nothing was verified.
void ReportReads(OperationHost& dialog, const NesReader& reader, bool dump) {
  if (reader.rereadBytes > 0) dialog.AppendToPane(IDC_NES_STATUS, RereadCountLine(reader.rereadBytes));
  if (dump && reader.verifyLevel == kVerifyNone) dialog.AppendToPane(IDC_NES_STATUS, kNotVerifiedLine);
}

// A program bank count left to the probe that came back 0: nothing answered.
bool FoundProgram(OperationHost& dialog, const NesCartridgeInfo& info) {
  return !(BoxValue(dialog, IDC_NES_PRG_BANKS) < 0 && info.prgBanks == 0);
}
constexpr const char* kNoProgramLine =
    "The probe found no program banks (no cartridge, or dirty contacts?): nothing to save.\r\n";

// The banks the save would read must be ones the mapper's bank selection can
// present; otherwise the image would silently differ from the cartridge.
void CheckBankLayout(JobContext& ctx, const NesCartridgeInfo& info) {
  struct Part {
    NesMemory memory;
    int banks, kb;
    bool used;
  } parts[] = {{NesMemory::Program, info.prgBanks, info.prgBankKb, true},
               {NesMemory::Character, info.chrBanks, info.chrBankKb, info.videoRam == 0}};
  for (const Part& p : parts) {
    if (!p.used || p.banks <= 0) continue;
    const char* name = NesMemoryText(p.memory);
    if (!NesMapperSwitches(info.mapper, p.memory) && p.banks > 1)
      StopOnFailure(ctx, Format("\r\nMapper %d does not switch %s banks, so %d of them cannot be read: "
                                "nothing was saved.\r\n",
                                info.mapper, name, p.banks));
    if (!NesBankSizeServed(info.mapper, p.memory, p.banks, p.kb))
      StopOnFailure(ctx, Format("\r\nMapper %d cannot select %s banks of %d kB: the image would not "
                                "match the cartridge, nothing was saved.\r\n",
                                info.mapper, name, p.kb));
    const int maxKb = NesMapperMaxKb(info.mapper, p.memory);
    if (maxKb > 0 && static_cast<long long>(p.banks) * p.kb > maxKb)
      StopOnFailure(ctx, Format("\r\nMapper %d reaches at most %d kB of %s, not %d banks of %d kB: the image "
                                "would not match the cartridge, nothing was saved.\r\n",
                                info.mapper, maxKb, name, p.banks, p.kb));
  }
}

}  // namespace

int NesVerifyLevelOf(OperationHost& dialog) {
  if (dialog.IsChecked(IDC_NES_VERIFY_X2)) return kVerifyTwice;
  if (dialog.IsChecked(IDC_NES_VERIFY)) return kVerifyOnce;
  return kVerifyNone;
}

void NesAnalyzeCartridge(NesReader& reader, NesCartridgeInfo& info) {
  OperationHost& dialog = reader.dialog;
  NesSetupPorts();
  info.mapper = NesTextNumber(dialog.ControlText(IDC_NES_MAPPER));
  info.prgBanks = BoxValue(dialog, IDC_NES_PRG_BANKS);
  info.prgBankKb = BoxValue(dialog, IDC_NES_PRG_BANK_SIZE);
  info.chrBanks = BoxValue(dialog, IDC_NES_CHR_BANKS);
  info.chrBankKb = BoxValue(dialog, IDC_NES_CHR_BANK_SIZE);
  std::string video = dialog.ControlText(IDC_NES_VIDEO_MEMORY);
  info.videoRam = video == kNesVideoUnknown ? -1 : video == kNesVideoRam ? 1 : 0;
  const std::string wiring = dialog.ControlText(IDC_NES_SUBMAPPER);
  const bool probeWiring = wiring == kNesUnknown;
  info.submapper = probeWiring ? 0u : static_cast<unsigned>(std::max(0, NesTextNumber(wiring)));
  NesProbeCartridge(reader, info, probeWiring);
  if (reader.failed) throw OperationStopped{};
  NesFlushRereadLines(reader);
  dialog.AppendToPane(IDC_NES_STATISTICS, Format("iNES Memory Mapper: %d\r\n", info.mapper));
  dialog.AppendToPane(IDC_NES_STATISTICS, Format("Number Of Program Banks: %d\r\n", info.prgBanks));
  dialog.AppendToPane(IDC_NES_STATISTICS, Format("Size Of Program Banks: %d\r\n", info.prgBankKb));
  dialog.AppendToPane(IDC_NES_STATISTICS, Format("Number Of Character Banks: %d\r\n", info.chrBanks));
  dialog.AppendToPane(IDC_NES_STATISTICS, Format("Size Of Character Banks: %d\r\n", info.chrBankKb));
  dialog.AppendToPane(IDC_NES_STATISTICS,
                      Format("Type Of Character Banks: %s\r\n", info.videoRam != 0 ? "VRAM" : "VROM"));
  if (NesMapperHasWirings(info.mapper))
    dialog.AppendToPane(IDC_NES_STATISTICS, Format("Submapper (Wiring): %u\r\n", info.submapper));
}

bool NesWholeHeaderUnits(const NesCartridgeInfo& info, std::string& why) {
  const long long prgKb = static_cast<long long>(info.prgBanks) * info.prgBankKb;
  if (prgKb % 16 == 0) return true;
  why = Format("%d program banks of %d kB (%lld kB) are not a whole number of the header's 16 kB units.\r\n",
               info.prgBanks, info.prgBankKb, prgKb);
  return false;
}

bool NesImageSizeFits(const NesCartridgeInfo& info, bool ines, std::string& why) {
  const long long maxUnits = ines ? 255 : 4095;
  const char* format = ines ? "an iNES 1.0 header" : "a NES 2.0 size field";
  if (info.prgBankKb != 8 && info.prgBankKb != 16 && info.prgBankKb != 32) {
    why = Format("Program banks of %d kB cannot be read (8, 16 or 32 kB).\r\n", info.prgBankKb);
    return false;
  }
  if (info.prgBanks < 0 || info.prgBanks > 255) {
    why = Format("%d program banks cannot be read (0 to 255).\r\n", info.prgBanks);
    return false;
  }
  const long long prgKb = static_cast<long long>(info.prgBanks) * info.prgBankKb;
  if (ines && !NesWholeHeaderUnits(info, why)) return false;
  if (prgKb / 16 > maxUnits) {
    why = Format("%d program banks of %d kB (%lld kB) are more than %s holds (%lld kB).\r\n", info.prgBanks,
                 info.prgBankKb, prgKb, format, maxUnits * 16);
    return false;
  }
  if (info.videoRam != 0) return true;  // character RAM is not part of the image
  if (info.chrBankKb != 4 && info.chrBankKb != 8) {
    why = Format("Character banks of %d kB cannot be read (4 or 8 kB).\r\n", info.chrBankKb);
    return false;
  }
  if (info.chrBanks < 0 || info.chrBanks > 255) {
    why = Format("%d character banks cannot be read (0 to 255).\r\n", info.chrBanks);
    return false;
  }
  const long long chrKb = static_cast<long long>(info.chrBanks) * info.chrBankKb;
  if (chrKb / 8 > maxUnits) {
    why = Format("%d character banks of %d kB (%lld kB) are more than %s holds (%lld kB).\r\n", info.chrBanks,
                 info.chrBankKb, chrKb, format, maxUnits * 8);
    return false;
  }
  return true;
}

void NesBuildHeader(OperationHost& dialog, const NesCartridgeInfo& info, uint8_t header[16]) {
  std::memset(header, 0, 16);
  header[0] = 'N';
  header[1] = 'E';
  header[2] = 'S';
  header[3] = 0x1A;
  // In range (NesImageSizeFits) before it gets here; worked out wide all the same.
  const long long prgKb = static_cast<long long>(info.prgBanks) * info.prgBankKb;
  const long long chrKb = static_cast<long long>(info.chrBanks) * info.chrBankKb;
  header[4] = static_cast<uint8_t>(prgKb >> 4);
  header[5] = info.videoRam != 0 ? 0 : static_cast<uint8_t>(chrKb >> 3);
  uint8_t flags = static_cast<uint8_t>(info.mapper << 4);
  const bool battery = dialog.IsChecked(IDC_NES_BATTERY);
  if (dialog.IsChecked(IDC_NES_FOUR_SCREEN)) flags |= 0x08;
  if (dialog.IsChecked(IDC_NES_TRAINER)) flags |= 0x04;
  if (battery) flags |= 0x02;
  if (dialog.ControlText(IDC_NES_MIRRORING) == kNesVertical) flags |= 0x01;
  header[6] = flags;
  header[7] = static_cast<uint8_t>(info.mapper & 0xF0);  // the mapper's high four bits
  if (!dialog.IsChecked(IDC_NES_NES2)) return;
  // NES 2.0: byte 7 bits 2-3 = 10 mark the format; byte 8 holds mapper bits 8-11
  // and the submapper; byte 9 the high nibbles of both ROM sizes; bytes 10 and 11
  // the RAM sizes as shift counts (64 << n bytes; 0 for none), volatile in the low
  // nibble, battery-backed in the high one. The battery RAM counts as the 8 kB at
  // 0x6000; character RAM as 8 kB.
  const long long prgUnits = prgKb >> 4, chrUnits = info.videoRam != 0 ? 0 : chrKb >> 3;
  constexpr uint8_t kShift8Kb = 7;  // 64 << 7 = 8192
  header[4] = static_cast<uint8_t>(prgUnits);
  header[5] = static_cast<uint8_t>(chrUnits);
  header[7] |= 0x08;
  header[8] = static_cast<uint8_t>(((info.submapper & 0x0F) << 4) | ((info.mapper >> 8) & 0x0F));
  header[9] = static_cast<uint8_t>(((chrUnits >> 8) & 0x0F) << 4 | ((prgUnits >> 8) & 0x0F));
  header[10] = battery ? static_cast<uint8_t>(kShift8Kb << 4) : 0;
  header[11] = info.videoRam != 0 ? kShift8Kb : 0;
}

bool NesAnalyzeOperation(JobContext& ctx, int verifyLevel) {
  NesReader reader{ctx.host, verifyLevel, kNesAnalyzing};
  NesCartridgeInfo info;
  NesAnalyzeCartridge(reader, info);
  ReportReads(ctx.host, reader, false);
  if (!FoundProgram(ctx.host, info)) StopOnFailure(ctx, kNoProgramLine);
  return true;
}

bool NesSaveOperation(JobContext& ctx, int verifyLevel) {
  std::string name = EnsureExtension(ctx.host, IDC_NES_FILENAME, "nes");
  switch (OpenOutputFile(ctx.host, ctx.file, name, IDC_NES_STATUS)) {
    case OutputOpen::Opened: break;
    case OutputOpen::Declined: return false;
    case OutputOpen::Failed:
      ctx.host.MessageBox(Format(kNesFileErrorText, name.c_str()), kNesFileErrorCaption, BoxKind::Error);
      return false;
  }
  NesReader reader{ctx.host, verifyLevel, kNesSaving};
  NesCartridgeInfo info;
  NesAnalyzeCartridge(reader, info);
  if (!FoundProgram(ctx.host, info)) StopOnFailure(ctx, kNoProgramLine);
  const bool raw = ctx.host.IsChecked(IDC_NES_RAW);
  const bool nes2 = !raw && ctx.host.IsChecked(IDC_NES_NES2);
  std::string why;
  if (!NesImageSizeFits(info, !raw && !nes2, why) || (nes2 && !NesWholeHeaderUnits(info, why))) {
    ctx.host.AppendToPane(IDC_NES_STATUS, why);
    return false;
  }
  CheckBankLayout(ctx, info);
  SetSaveProgressTotal(ctx.host, reader, info);
  DumpWatch watch(ctx.file, raw ? 0 : ctx.host.IsChecked(IDC_NES_TRAINER) ? 16 + 512 : 16);
  if (!raw) {
    uint8_t header[16];
    NesBuildHeader(ctx.host, info, header);
    ctx.file.Write(header, sizeof header);  // not checked here; a failure sticks to the file
    if (ctx.host.IsChecked(IDC_NES_TRAINER))
      for (int i = 0; i < 512; ++i)
        if (!ctx.file.WriteByte(0)) WriteFailure(ctx);
  }
  NesDumpBanks(ctx, reader, info, NesMemory::Program);
  if (info.videoRam == 0) NesDumpBanks(ctx, reader, info, NesMemory::Character);
  ReportReads(ctx.host, reader, true);
  // The last buffered bytes reach the disk only here.
  if (!ctx.file.Seal()) WriteFailure(ctx);
  AppendDumpReport(ctx.host, IDC_NES_STATUS, watch, DumpKind::Rom);
  return true;
}

Job NesAnalyzeJob(int verifyLevel) {
  return [verifyLevel](JobContext& ctx) { return NesAnalyzeOperation(ctx, verifyLevel); };
}

Job NesSaveJob(int verifyLevel) {
  return [verifyLevel](JobContext& ctx) { return NesSaveOperation(ctx, verifyLevel); };
}

}  // namespace ostrel
