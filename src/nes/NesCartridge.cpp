// Analysis and image save of the NES dialog: iNES (16-byte header, optional
// 512-byte trainer) or raw, program banks then character banks, each optionally
// read a second time and compared byte by byte before it is written.
#include "nes/NesCartridge.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstring>
#include <vector>

#include "nes/NesBoards.h"
#include "nes/NesContacts.h"
#include "nes/NesControls.h"
#include "nes/NesSram.h"
#include "checks/ContentChecks.h"
#include "checks/DumpReport.h"
#include "worker/FieldRules.h"
#include "text/Format.h"
#include "checks/Presence.h"
#include "checks/Verdict.h"

namespace ostrel {

namespace {

int BoxValue(OperationHost& dialog, int id) {
  std::string text = dialog.ControlText(id);
  return text == kNesUnknown ? -1 : NesTextNumber(text);
}

// A failed write stops the save: the box names the field's text as it stands, and why (the
// errno of the write, which has just failed).
[[noreturn]] void WriteFailure(JobContext& ctx) {
  const std::string why = WriteProblem(errno);
  std::string name = ctx.host.ControlText(IDC_NES_FILENAME);
  ctx.host.MessageBox(FileProblemText(name, why), kNesFileErrorCaption, BoxKind::Error);
  ctx.host.SendFinished(true, ctx.code);
  throw OperationStopped{};  // the stop request ends the worker; never carry on
}

[[noreturn]] void StopOnFailure(JobContext& ctx, const std::string& line) {
  ctx.host.AppendToPane(IDC_NES_STATUS, line);
  ctx.host.SendFinished(true, ctx.code);
  throw OperationStopped{};
}

constexpr int kVectorBytes = 6;  // NMI, reset, IRQ

// The image's bytes: every program bank, and the character banks of a board with
// character ROM.
int64_t ImageRomBytes(const NesCartridgeInfo& info) {
  int64_t bytes = int64_t{info.prgBanks} * info.prgBankKb * 1024;
  if (info.videoRam == 0) bytes += int64_t{info.chrBanks} * info.chrBankKb * 1024;
  return bytes;
}

// What the dump keeps of the program ROM for the checks at its end.
struct DumpKeep {
  ImageChecks checks;
  std::vector<uint8_t> bank0;  // the first bank as written
  std::array<uint8_t, kVectorBytes> vectors{};
  uint32_t vectorOffset = 0;
};

// Each bank is read, compared and settled in memory, and only then written, so
// the file holds exactly what was verified.
void NesDumpBanks(JobContext& ctx, NesReader& reader, const NesCartridgeInfo& info, NesMemory memory,
                  DumpKeep& keep) {
  bool program = memory == NesMemory::Program;
  int count = program ? info.prgBanks : info.chrBanks;
  uint32_t size = static_cast<uint32_t>((program ? info.prgBankKb : info.chrBankKb)) * 1024u;
  bool verify = reader.verifyLevel == kVerifyOnce || reader.verifyLevel == kVerifyTwice;
  std::vector<uint8_t> first, second;
  for (int j = 0; j < count; ++j) {
    const int rereadsBefore = reader.rereadBytes;
    ctx.host.AppendToPane(IDC_NES_STATUS,
                          Format(program ? "Reading PRG bank %03d " : "Reading CHR bank %03d ", j));
    ctx.host.ProgressPass(kReadingPass, ImageRomBytes(info));
    if (!NesSelectBank(reader, info, j, memory))
      StopOnFailure(ctx, Format("\r\nNo byte of the latch's window holds %d, so %s bank %d cannot be selected "
                                "without a bus conflict: nothing was saved.\r\n",
                                j, NesMemoryText(memory), j));
    const uint32_t window = NesBankWindow(info, j, memory);
    NesReadBlock(reader, size, memory, first, true, window);
    uint32_t sum = 0;
    for (uint8_t b : first) sum += b;
    ctx.host.AppendToPane(IDC_NES_STATUS, Format(" (%06X)\r\n", sum));
    if (verify) {
      ctx.host.AppendToPane(IDC_NES_STATUS, Format("Verifying bank %03d\r\n", j));
      ctx.host.ProgressPass(kVerifyingPass, ImageRomBytes(info));
      NesReadBlock(reader, size, memory, second, true, window);
      uint32_t sum2 = 0;
      for (uint8_t b : second) sum2 += b;
      ctx.host.AppendToPane(IDC_NES_STATUS, Format(" (%06X)\r\n", sum2));
      if (!NesSettlePasses(reader, first, second, memory, window)) throw OperationStopped{};
    }
    if (reader.failed) throw OperationStopped{};
    NesFlushRereadLines(reader);
    // A bank that needed this many re-reads may be a cartridge that went.
    if (verify && reader.rereadBytes - rereadsBefore > int(size / 16)) NesCartridgeAnswers(reader);
    if (!first.empty() && !ctx.file.Write(first.data(), first.size())) WriteFailure(ctx);
    keep.checks.Add(first);
    if (!program) continue;
    if (j == 0) keep.bank0 = first;
    const uint64_t begin = uint64_t(j) * size;
    for (int v = 0; v < kVectorBytes; ++v)
      if (keep.vectorOffset + uint64_t(v) >= begin && keep.vectorOffset + uint64_t(v) < begin + size)
        keep.vectors[size_t(v)] = first[size_t(keep.vectorOffset + uint64_t(v) - begin)];
  }
  keep.checks.Finish();
}

int Log2(uint32_t n) {
  int bits = 0;
  while ((uint32_t{1} << (bits + 1)) <= n) ++bits;
  return bits;
}

// One ROM read in banks of `bank` bytes from address 0 of its window over bus `bus`.
ImageView BankedView(const char* what, int bus, uint32_t bank, EdgeSignal (*offsetBit)(int bit, int windowBits)) {
  ImageView view;
  view.what = what;
  view.bus = bus;
  const int window = Log2(bank);
  view.address = [window, offsetBit](int bit) { return offsetBit(bit, window); };
  view.mustVary.push_back({0, bank, "bank 0"});
  return view;
}

// The content checks of the program and character ROM, and the power-on vectors.
void CheckContent(OperationHost& dialog, RunVerdict& verdict, const NesCartridgeInfo& info, const DumpKeep& prg,
                  const DumpKeep& chr) {
  const uint32_t prgBank = uint32_t(info.prgBankKb) * 1024u;
  ImageView program = BankedView("the program ROM", 0, prgBank, NesPrgOffsetBit);
  const uint32_t fixed = prg.vectorOffset / prgBank;
  if (fixed != 0)
    program.mustVary.push_back({uint64_t(fixed) * prgBank, prgBank,
                                Format("bank %u (at 0xC000-0xFFFF at power-on)", unsigned(fixed))});
  verdict.CheckRom(dialog, IDC_NES_STATUS, prg.checks, program);
  if (info.videoRam == 0 && chr.checks.Size() > 0)
    verdict.CheckRom(dialog, IDC_NES_STATUS, chr.checks,
                     BankedView("the character ROM", 1, uint32_t(info.chrBankKb) * 1024u, NesChrOffsetBit));
  // The CPU starts at the reset vector and jumps to the NMI vector every frame: both
  // point into the ROM at 0x8000-0xFFFF on every working cartridge.
  if (prg.checks.Size() < kVectorBytes) return;
  const char* names[] = {"NMI", "reset"};
  for (int v = 0; v < 2; ++v) {
    const unsigned target = prg.vectors[size_t(2 * v)] | unsigned(prg.vectors[size_t(2 * v + 1)]) << 8;
    if (target >= 0x8000) continue;
    verdict.Add(dialog, IDC_NES_STATUS,
                {FindingKind::Content,
                 Format("Content check: the %s vector of the bank at 0xC000-0xFFFF at power-on (PRG offset 0x%06X) "
                        "is %04X, outside the program ROM at 0x8000-0xFFFF.",
                        names[v], unsigned(prg.vectorOffset + 2 * unsigned(v)), target),
                 {Format("%s, %s and %s: the %s vector reads outside the ROM (the top bank, or the lines that "
                         "reach it)",
                         verdict.Pinned(NesCpuAddressLine(13)).c_str(), verdict.Pinned(NesCpuAddressLine(14)).c_str(),
                         verdict.Edge().dataBus[0].c_str(), names[v])}});
  }
}

// The end of an operation: a cartridge must still answer, and after a dump bank 0
// read again must still be what went into the file.
void CheckStillThere(OperationHost& dialog, NesReader& reader, const NesCartridgeInfo& info, RunVerdict& verdict,
                     const std::vector<uint8_t>& bank0) {
  if (!NesCartridgeAnswers(reader, false)) {
    verdict.Add(dialog, IDC_NES_STATUS,
                {FindingKind::Cartridge, "At the end no cartridge answers any more: it was pulled or moved during the run.",
                 {"the cartridge moved in the slot or was pulled: reseat it"}});
    return;
  }
  if (bank0.empty() || !NesSelectBank(reader, info, 0, NesMemory::Program)) return;
  int differ = 0, sampled = 0;
  const uint32_t window = NesBankWindow(info, 0, NesMemory::Program);
  for (uint32_t offset : SpreadAddresses(0, uint32_t(bank0.size()), kNesEndSamples)) {
    ++sampled;
    if (NesReadOnce(window + offset, NesMemory::Program) == bank0[offset]) continue;
    if (NesSettledByte(window + offset, NesMemory::Program) != bank0[offset]) ++differ;
  }
  if (differ == 0) return;
  verdict.Add(dialog, IDC_NES_STATUS,
              {FindingKind::Cartridge,
               Format("Program bank 0 read again at the end differs from the dump at %d of %d sampled bytes: the "
                      "cartridge moved or went during the run.",
                      differ, sampled),
               {"the cartridge moved in the slot or was pulled: reseat it and dump again"}});
}

// Every bank read, and read again when verifying: two passes over the image, taken
// bank by bank.
void SetSaveProgressTotal(OperationHost& dialog, const NesReader& reader, const NesCartridgeInfo& info) {
  const int64_t bytes = ImageRomBytes(info);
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

// Every board's character ROM fills the 8 kB of the picture bus's pattern tables at
// least. Less than that is what a count gives when the first bank switch shows bank 0
// again: the cartridge did not answer the mapper's bank selection, so the board is
// most likely not that mapper's (MMC3 read as mapper 1 reads as 4 kB).
void CheckCharacterSize(OperationHost& dialog, RunVerdict& verdict, const NesCartridgeInfo& info) {
  const long long chrKb = static_cast<long long>(info.chrBanks) * info.chrBankKb;
  if (info.videoRam != 0 || chrKb <= 0 || chrKb >= 8) return;
  verdict.Add(dialog, IDC_NES_STATUS,
              {FindingKind::Content,
               Format("Board check: the cartridge did not answer mapper %d's bank selection (its character ROM "
                      "reads as %lld kB, less than the 8 kB of any board): it is probably on another mapper.",
                      info.mapper, chrKb),
               {}});
}

}  // namespace

bool NesCartridgeAnswers(NesReader& reader, bool stop) {
  // The whole program window and the vectors of the bank mapped at its top.
  const PresenceResult found = NesProbePresence(kNesPresenceSamples, kVectorBytes);
  reader.presenceSample = found.bytes;
  if (!found.Answers()) {
    reader.dialog.AppendToPane(IDC_NES_STATUS, NoCartridgeLine("NES"));
    if (!stop) return false;
    reader.failed = true;
    reader.dialog.SendFinished(true, reader.stopCode);
    throw OperationStopped{};
  }
  if (found.Slow()) {
    NesSetReadsTwice(true);
    if (reader.verdict)
      reader.verdict->Add(reader.dialog, IDC_NES_STATUS,
                          {FindingKind::Note, SlowReadsLine(found.slow, found.telling),
                           {"CPU A0-A14 (pins 2-13 and 39-41) and D0-D7 (pins 42-49): reads settle late (clean "
                            "the contacts)"}});
  }
  return true;
}

namespace {

// PPU A13 is the character memory's chip enable: with its contact open the memory
// answers at 0x2000 as at 0x0000, where nothing on the cartridge answers otherwise.
void CheckPictureEnable(NesReader& reader) {
  if (!reader.verdict) return;
  NesSelectRead(NesMemory::Character);
  int same = 0, driven = 0;
  constexpr uint32_t kBytes = kNesPictureEnableReads / 2;
  for (uint32_t a = 0; a < kBytes; ++a) {
    const uint8_t low = NesReadOnce(a, NesMemory::Character);
    const uint8_t high = NesReadOnce(0x2000 + a, NesMemory::Character);
    same += low == high;
    driven += high != 0xFF;
  }
  if (same < int(kBytes) || driven == 0) return;
  const EdgeSignal line = NesPpuAddressLine(13);
  reader.verdict->Add(
      reader.dialog, IDC_NES_STATUS,
      {FindingKind::Content,
       "Content check: the character memory answers at PPU 0x2000 as at 0x0000: PPU A13, its chip enable, may be "
       "open.",
       {reader.verdict->Pinned(line) + " and PPU /A13 (pin 58): the character memory answers above 0x2000 (open?)"}});
}

}  // namespace

void NesAnalyzeCartridge(NesReader& reader, NesCartridgeInfo& info) {
  OperationHost& dialog = reader.dialog;
  NesSetupPorts();
  NesCartridgeAnswers(reader);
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
  CheckPictureEnable(reader);
  dialog.AppendToPane(IDC_NES_STATISTICS, Format("iNES Memory Mapper: %d\r\n", info.mapper));
  dialog.AppendToPane(IDC_NES_STATISTICS, Format("Number Of Program Banks: %d\r\n", info.prgBanks));
  dialog.AppendToPane(IDC_NES_STATISTICS, Format("Size Of Program Banks: %d\r\n", info.prgBankKb));
  dialog.AppendToPane(IDC_NES_STATISTICS, Format("Number Of Character Banks: %d\r\n", info.chrBanks));
  dialog.AppendToPane(IDC_NES_STATISTICS, Format("Size Of Character Banks: %d\r\n", info.chrBankKb));
  dialog.AppendToPane(IDC_NES_STATISTICS,
                      Format("Type Of Character Banks: %s\r\n", info.videoRam != 0 ? "VRAM" : "VROM"));
  if (NesMapperHasWirings(info.mapper))
    dialog.AppendToPane(IDC_NES_STATISTICS, Format("Submapper (Wiring): %u\r\n", info.submapper));
  if (const int key = NesChrKey(info); key >= 0)
    dialog.AppendToPane(IDC_NES_STATISTICS, Format("Character ROM Enabled By: %d\r\n", key));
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
  if (info.chrBankKb != 2 && info.chrBankKb != 4 && info.chrBankKb != 8) {
    why = Format("Character banks of %d kB cannot be read (2, 4 or 8 kB).\r\n", info.chrBankKb);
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
  // nibble, battery-backed in the high one, as the board's record knows them.
  const long long prgUnits = prgKb >> 4, chrUnits = info.videoRam != 0 ? 0 : chrKb >> 3;
  header[4] = static_cast<uint8_t>(prgUnits);
  header[5] = static_cast<uint8_t>(chrUnits);
  const NesBoardRecord* r = NesFindBoard(info.mapper, info.submapper);
  const unsigned submapper = r && r->nes2Submapper >= 0 ? unsigned(r->nes2Submapper) : info.submapper;
  header[7] |= 0x08;
  header[8] = static_cast<uint8_t>(((submapper & 0x0F) << 4) | ((info.mapper >> 8) & 0x0F));
  header[9] = static_cast<uint8_t>(((chrUnits >> 8) & 0x0F) << 4 | ((prgUnits >> 8) & 0x0F));
  uint32_t nvram = 0, work = r ? r->volatileRamBytes : 0;
  if (r && info.videoRam == 0) work += r->chrRomWorkRamBytes;
  if (battery && (!r || r->nvramCounted))
    nvram = r && r->nvramBytes ? r->nvramBytes : r && r->battery ? r->battery->Bytes() : 0x2000;
  else if (r)
    work += r->workRamBytes;
  const uint32_t chrRam = info.videoRam != 0 ? (r ? r->chrRamBytes : 0x2000) : r ? r->chrRamBesideRomBytes : 0;
  header[10] = static_cast<uint8_t>(NesSizeShift(nvram) << 4 | NesSizeShift(work));
  header[11] = NesSizeShift(chrRam);
}

uint8_t NesSizeShift(uint32_t bytes) {
  if (bytes == 0) return 0;
  uint8_t shift = 0;
  while ((64u << shift) < bytes && shift < 15) ++shift;
  return shift;
}

bool NesAnalyzeOperation(JobContext& ctx, VerifyRequest verify) {
  RunVerdict verdict(NesEdge(), IDC_NES_STATUS);
  NesReader reader{ctx.host, verify.level, kNesAnalyzing};
  reader.verdict = &verdict;
  NesCartridgeInfo info;
  NesAnalyzeCartridge(reader, info);
  const std::vector<uint8_t> sample = reader.presenceSample;
  ReportReads(ctx.host, reader, false);
  if (!FoundProgram(ctx.host, info)) StopOnFailure(ctx, kNoProgramLine);
  verdict.CheckSample(ctx.host, IDC_NES_STATUS, sample);
  CheckStillThere(ctx.host, reader, info, verdict, {});
  verdict.Close(ctx.host, IDC_NES_STATUS, nullptr, false);
  return true;
}

bool NesSaveOperation(JobContext& ctx, VerifyRequest verify) {
  std::string name = EnsureExtension(ctx.host, IDC_NES_FILENAME, "nes");
  std::string why;
  switch (OpenOutputFile(ctx, name, IDC_NES_STATUS, why)) {
    case OutputOpen::Opened: break;
    case OutputOpen::Declined: return false;
    case OutputOpen::Failed:
      ctx.host.MessageBox(FileProblemText(name, why), kNesFileErrorCaption, BoxKind::Error);
      return false;
  }
  RunVerdict verdict(NesEdge(), IDC_NES_STATUS);
  NesReader reader{ctx.host, verify.level, kNesSaving};
  reader.verdict = &verdict;
  NesCartridgeInfo info;
  NesAnalyzeCartridge(reader, info);
  if (!FoundProgram(ctx.host, info)) StopOnFailure(ctx, kNoProgramLine);
  if (info.prgBanks <= 0)
    StopOnFailure(ctx, Format("%d program banks were given: an image holds at least one, so nothing was saved.\r\n",
                              info.prgBanks));
  const bool raw = ctx.host.IsChecked(IDC_NES_RAW);
  const bool nes2 = !raw && ctx.host.IsChecked(IDC_NES_NES2);
  why.clear();
  if (!NesImageSizeFits(info, !raw && !nes2, why) || (nes2 && !NesWholeHeaderUnits(info, why))) {
    ctx.host.AppendToPane(IDC_NES_STATUS, why);
    return false;
  }
  CheckBankLayout(ctx, info);
  CheckCharacterSize(ctx.host, verdict, info);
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
  DumpKeep prg, chr;
  prg.vectorOffset = NesVectorOffset(info.mapper, uint32_t(info.prgBanks) * uint32_t(info.prgBankKb) * 1024u);
  NesDumpBanks(ctx, reader, info, NesMemory::Program, prg);
  if (info.videoRam == 0) NesDumpBanks(ctx, reader, info, NesMemory::Character, chr);
  ReportReads(ctx.host, reader, true);
  // The last buffered bytes reach the disk only here.
  if (!ctx.file.Seal()) WriteFailure(ctx);
  verdict.Describe("NES", NesBoardText(info.mapper, info.submapper));
  verdict.NoteReport(ctx.host, IDC_NES_STATUS, AppendDumpReport(ctx.host, IDC_NES_STATUS, watch, DumpKind::Rom));
  CheckContent(ctx.host, verdict, info, prg, chr);
  CheckStillThere(ctx.host, reader, info, verdict, prg.bank0);
  verdict.Close(ctx.host, IDC_NES_STATUS, &ctx.file, true);
  return true;
}

Job NesAnalyzeJob(VerifyRequest verify) {
  return [verify](JobContext& ctx) { return NesAnalyzeOperation(ctx, verify); };
}

Job NesSaveJob(VerifyRequest verify) {
  return {[](JobContext& ctx) { return AskBeforeReplacing(ctx, EnsureExtension(ctx.host, IDC_NES_FILENAME, "nes")); },
          [verify](JobContext& ctx) { return NesSaveOperation(ctx, verify); }};
}

namespace {

std::string UnsupportedMapper(OperationHost& dialog) {
  const int mapper = NesTextNumber(dialog.ControlText(IDC_NES_MAPPER));
  if (NesMapperSupported(mapper)) return {};
  return Format("\r\n\r\niNES Memory Mapper #%d Not Supported Yet!", mapper);
}

Job AnalyzeJob(OperationHost&, VerifyRequest verify) {
  return NesAnalyzeJob(verify);
}
Job SaveJob(OperationHost&, VerifyRequest verify) {
  return NesSaveJob(verify);
}

// A battery RAM job on the board the mapper box names: the one the Wiring box names,
// else the one recognised on the cartridge.
template <int kCode>
Job SramJob(OperationHost& dialog, VerifyRequest) {
  const int mapper = NesTextNumber(dialog.ControlText(IDC_NES_MAPPER));
  const std::string board = dialog.ControlText(IDC_NES_SUBMAPPER);
  const int submapper = board == kNesUnknown ? -1 : NesTextNumber(board);
  return NesSramJob(kCode, mapper, submapper, IDC_ADV_FILENAME);
}

// The advanced dialog's tools (code 0) run on the UI thread; the battery RAM jobs
// start from the advanced dialog's command button.
constexpr CartridgeOperation kOperations[] = {
    {kNesAnalyzing, "analyze", "", "describe the NES cartridge; \"??\" values are probed", IDC_NES_ANALYZE,
     "Analyze", nullptr, 0, true, true, AnalyzeJob},
    {kNesSaving, "save", "FILE", "the cartridge to FILE (.nes), iNES or raw", IDC_NES_SAVE, "Save", nullptr,
     IDC_NES_FILENAME, true, true, SaveJob},
    {0, "checksum", "prg|chr", "window sums as the mapper presents them now"},
    {0, "read", "prg|chr ADDR", "one byte (hex address)"},
    {0, "write", "prg|chr ADDR VALUE",
     "one byte (hex); prg 8000-FFFF drives the mapper, prg below 8000 goes with the select high (registers, work "
     "RAM)"},
    {0, "save-bank", "prg|chr FILE", "the raw window to FILE (.bnk)", 0, nullptr, nullptr, 0, true},
    {kNesSramSave, "sram-save", "FILE", "the battery RAM (or the board's serial EEPROM) to FILE (.sav)", 0,
     nullptr, nullptr, IDC_ADV_FILENAME, false, false, SramJob<kNesSramSave>, NesSramFamily},
    {kNesSramRestore, "sram-restore", "FILE", "FILE (.sav) back into the battery RAM (asks first)", 0, nullptr,
     kNesSramRestoreWarning, IDC_ADV_FILENAME, false, false, SramJob<kNesSramRestore>, NesSramFamily},
    {kNesSramTest, "sram-test", "", "test the battery RAM, which erases it (asks first)", 0, nullptr,
     kNesSramTestWarning, 0, false, false, SramJob<kNesSramTest>, NesSramFamily},
    {kNesSramClear, "sram-clear", "", "clear the battery RAM (asks first)", 0, nullptr, kNesSramClearWarning, 0,
     false, false, SramJob<kNesSramClear>, NesSramFamily},
};

OperationFamily NesFamily() {
  return CartridgeFamily(IDC_NES_STATISTICS, IDC_NES_STATUS, true);
}

constexpr CartridgeSystem kSystem = {"nes", kOperations, kNesWarningCaption, NesFamily, nullptr,
                                     UnsupportedMapper, IDC_NES_STATUS};

}  // namespace

const CartridgeSystem& NesSystem() {
  return kSystem;
}

}  // namespace ostrel
