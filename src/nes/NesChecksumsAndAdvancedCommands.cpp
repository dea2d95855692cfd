// The advanced tools of the NES dialog: window checksums, single reads and
// writes (a program write to 0x8000..0xFFFF drives the mapper by hand, one below
// 0x8000 goes with the select high) and the raw bank file.
#include "nes/NesChecksumsAndAdvancedCommands.h"

#include <array>
#include <cerrno>
#include <cctype>

#include "card/CardIo.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "nes/NesMappers.h"
#include "worker/FieldRules.h"
#include "text/Format.h"

namespace ostrel {

namespace {

// The sums of an empty slot are the pull-ups': a cartridge must answer first. The
// port set-up writes no cycle, so the mapper keeps its banks.
bool Answers(NesReader& reader) {
  NesSetupPorts();
  return NesCartridgeAnswers(reader, false);
}

}  // namespace

bool NesProgramChecksums(NesReader& nesDialog) {
  if (!Answers(nesDialog)) return false;
  // Highest part first, printed lowest first.
  std::array<uint32_t, 4> sum{};
  for (int part = 3; part >= 0; --part)
    sum[size_t(part)] = NesChecksum(nesDialog, uint32_t(part) * 0x2000, 0x2000, NesMemory::Program);
  nesDialog.dialog.AppendToPane(
      IDC_NES_STATUS, Format("\r\n\r\nProgram Checksum is:\r\n%06X %06X %06X %06X (4x8kb)\r\n", sum[0],
                             sum[1], sum[2], sum[3]));
  return true;
}

bool NesCharacterChecksums(NesReader& nesDialog) {
  if (!Answers(nesDialog)) return false;
  std::array<uint32_t, 8> sum{};
  for (int part = 7; part >= 0; --part)
    sum[size_t(part)] = NesChecksum(nesDialog, uint32_t(part) * 0x400, 0x400, NesMemory::Character);
  nesDialog.dialog.AppendToPane(
      IDC_NES_STATUS,
      Format("\r\n\r\nCharacter Checksum is:\r\n%06X %06X %06X %06X\r\n%06X %06X %06X %06X (8x1kb)\r\n",
             sum[0], sum[1], sum[2], sum[3], sum[4], sum[5], sum[6], sum[7]));
  return true;
}

uint32_t NesScanHex(const std::string& text, int digits) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  uint32_t value = 0;
  for (int n = 0; n < digits && i < text.size(); ++n, ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (!std::isxdigit(static_cast<unsigned char>(c))) break;
    value = value * 16 + uint32_t(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return value;
}

NesAdvancedRequest NesAdvancedBegin(OperationHost& advanced) {
  NesAdvancedRequest r;
  r.memory = advanced.IsChecked(IDC_ADV_PROGRAM) ? NesMemory::Program : NesMemory::Character;
  NesSetupPorts();
  r.address = NesScanHex(advanced.ControlText(IDC_ADV_ADDRESS), 4);
  r.value = NesScanHex(advanced.ControlText(IDC_ADV_VALUE), 2);
  r.length = NesTextNumber(advanced.ControlText(IDC_ADV_LENGTH));
  NesSetupPorts();
  return r;
}

void NesAdvancedWrite(OperationHost& advanced, const NesAdvancedRequest& r) {
  // Below 0x8000 the write goes with the select high, as the CPU's would: the
  // registers some boards keep there and the work RAM at 0x6000.
  if (r.memory == NesMemory::Program && r.address < 0x8000)
    NesWriteLow(r.address, static_cast<uint8_t>(r.value));
  else if (r.memory == NesMemory::Program)
    NesWritePrg(r.address, static_cast<uint8_t>(r.value));
  else
    NesWriteChr(r.address, static_cast<uint8_t>(r.value));
  advanced.AppendToPane(IDC_NES_STATUS, Format("\r\nWrite To %s Memory: %02Xh --> (%04X)",
                                               NesMemoryText(r.memory), r.value, r.address));
}

int NesAdvancedRead(OperationHost& advanced, const NesAdvancedRequest& r) {
  // One byte of an empty slot is the pull-ups: said as such, not as the byte.
  NesReader presence{advanced, kVerifyNone, 0};
  if (!NesCartridgeAnswers(presence, false)) return -1;
  NesSelectRead(r.memory);
  CardSet(PPI_A_PORT_B, static_cast<uint8_t>(r.address >> 8));
  CardSet(PPI_A_PORT_A, static_cast<uint8_t>(r.address));
  int value = CardRead(r.memory == NesMemory::Program ? PPI_A_PORT_C : PPI_B_PORT_B);
  advanced.AppendToPane(IDC_NES_STATUS, Format("\r\nRead From %s Memory: (%04X) --> %02Xh ",
                                               NesMemoryText(r.memory), r.address, value));
  advanced.SetControlText(IDC_ADV_VALUE, Format("%02X", value));
  return value;
}

namespace {

// Called at once after the write that failed, whose errno says why.
[[noreturn]] void BankWriteFailure(JobContext& ctx, const std::string& name) {
  ctx.host.MessageBox(FileProblemText(name, WriteProblem(errno)), kNesFileErrorCaption, BoxKind::Error);
  ctx.host.SendFinished(true, ctx.code);
  throw OperationStopped{};
}

}  // namespace

bool NesBankSaveOpening(JobContext& ctx) {
  return AskBeforeReplacing(ctx, EnsureExtension(ctx.host, IDC_ADV_FILENAME, "bnk"));
}

bool NesBankSaveOperation(JobContext& ctx, NesReader& nesDialog, const NesAdvancedRequest& r) {
  std::string completed = EnsureExtension(ctx.host, IDC_ADV_FILENAME, "bnk");
  std::string why;
  switch (OpenOutputFile(ctx, completed, IDC_NES_STATUS, why)) {
    case OutputOpen::Opened: break;
    case OutputOpen::Declined: return false;
    case OutputOpen::Failed:
      ctx.host.MessageBox(FileProblemText(completed, why), kNesFileErrorCaption, BoxKind::Error);
      return false;
  }
  std::string name = ctx.host.ControlText(IDC_ADV_FILENAME);
  // An empty slot would give a file of the pull-ups.
  NesReader presence{ctx.host, kVerifyNone, ctx.code};
  if (!NesCartridgeAnswers(presence, false)) {
    ctx.host.SendFinished(true, ctx.code);
    throw OperationStopped{};
  }
  ctx.host.AppendToPane(IDC_NES_STATUS, Format("Saving %dkb of %s memory to \"%s\" .", r.length,
                                               NesMemoryText(r.memory), name.c_str()));
  NesSelectRead(r.memory);
  uint32_t sum = 0;
  uint32_t size = r.length > 0 ? uint32_t(r.length) * 1024u : 0u;
  ctx.host.SetProgressTotal(size);
  ctx.host.ProgressPass(kReadingPass, size);
  for (uint32_t i = 0; i < size; ++i) {
    if ((i & 0xFF) == 0) ctx.host.AppendToPane(IDC_NES_STATUS, ".");
    int c = NesReadByte(nesDialog, i, r.memory);
    if (nesDialog.failed) {
      // The byte never settled: its report went to the NES dialog, but this save
      // holds a byte nobody can vouch for and ends here.
      ctx.host.AppendToPane(IDC_NES_STATUS, "\r\nThe bank save stopped: a byte never read the same.\r\n");
      ctx.host.SendFinished(true, ctx.code);
      throw OperationStopped{};
    }
    if (!ctx.file.WriteByte(static_cast<uint8_t>(c))) BankWriteFailure(ctx, name);
    ctx.host.AdvanceProgress(1);
    sum += uint32_t(c);
  }
  ctx.host.AppendToPane(IDC_NES_STATUS, Format(" (%04X)\r\n", sum));
  NesFlushRereadLines(nesDialog);
  if (nesDialog.rereadBytes > 0) ctx.host.AppendToPane(IDC_NES_STATUS, RereadCountLine(nesDialog.rereadBytes));
  // Sealed here rather than by the finish handling, so a failing final flush is
  // still reported as the write failure it is; the finish handling puts it in place.
  if (!ctx.file.Seal()) BankWriteFailure(ctx, name);
  return true;
}

}  // namespace ostrel
