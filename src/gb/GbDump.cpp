#include "gb/GbDump.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "core/Settings.h"

#include "gb/GbAnalysis.h"
#include "gb/GbBoards.h"
#include "gb/GbBus.h"
#include "gb/GbContacts.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "checks/ContentChecks.h"
#include "checks/DumpReport.h"
#include "worker/FieldRules.h"
#include "text/Format.h"
#include "checks/Reread.h"
#include "worker/VerifyRequest.h"
#include "worker/Stop.h"
#include "checks/Verdict.h"

namespace ostrel {

namespace {

// Called at once after the write that failed, whose errno says why.
bool ReportWriteFailure(OperationHost& dialog) {
  const std::string why = WriteProblem(errno);
  GbFileErrorBox(dialog, dialog.ControlText(IDC_GB_IMAGE_FILE), why, kGbFileErrorCaption);
  return false;
}

}  // namespace

namespace {

std::string Where(int bank, int address) {
  return Format("Bank %d address 0x%04X", bank, address);
}

bool Unsettled(OperationHost& dialog, int bank, int address, const SettledByte& s) {
  dialog.AppendToPane(IDC_GB_STATUS, UnsettledLine(Where(bank, address), s));
  return false;
}

// One pass over a bank's window into `bytes`, a dot per 256 bytes. With Verify x2
// each byte is read twice, PulsateDelay ms apart, and a pair that differs is
// settled by re-reads. False after the line of a byte that never settled.
bool ReadPass(OperationHost& dialog, int bank, int start, int level, std::vector<uint8_t>& bytes,
              int& rereads, std::vector<std::string>& lines, RunVerdict& verdict) {
  bytes.resize(kGbBankSize);
  for (int address = start; address < start + kGbBankSize; ++address) {
    if (address % kGbDotEvery == 0) dialog.AppendToPane(IDC_GB_STATUS, ".");
    uint8_t byte = static_cast<uint8_t>(GbReadByte(address));
    if (level == kVerifyTwice) {
      OpDelay(TheSettings().PulsateDelay.load());
      const uint8_t again = static_cast<uint8_t>(GbReadAgain());
      if (again != byte) {
        SettledByte settled =
            SettleByte({byte, again}, [&] { return static_cast<uint8_t>(GbReadByte(address)); });
        verdict.NoteReread(0, settled);
        if (!settled.settled) return Unsettled(dialog, bank, address, settled);
        ++rereads;
        lines.push_back(SettledLine(Where(bank, address), settled));
        byte = settled.value;
      }
    }
    bytes[size_t(address - start)] = byte;
    dialog.AdvanceProgress(1);
  }
  return true;
}

}  // namespace

bool GbDumpRom(OperationHost& dialog, JobFile& file, VerifyRequest verify) {
  RunVerdict verdict(GbEdge(), IDC_GB_STATUS);
  if (!GbBeginOperation(dialog, verdict, false)) return false;
  GbAnalyze(dialog);
  const int type = GbCartridgeTypeCode();
  const GbBoardRecord* board = GbHeaderBoard();
  if (!board || board->refusal) {
    // Bank numbers written to registers the board may not have would give a dump
    // that looks whole and is not.
    const char* why = GbRefusalOf(type);
    dialog.AppendToPane(IDC_GB_STATUS,
                        Format("Cartridge type %d (%s) cannot be read by this adapter: %s, so nothing was "
                               "saved!\r\n",
                               type, GbCartridgeTypeName(type),
                               why ? why : "which bank registers such a board has is not known"));
    return false;
  }
  const std::optional<int> romKb = GbRomSizeKb(GbRomSizeCode());
  if (!romKb) {
    // Guessing a bank count would give a short or padded image that looks whole.
    dialog.AppendToPane(IDC_GB_STATUS,
                        Format("ROM size code %d is unknown: the number of banks to read is not "
                               "known, so nothing was saved!\r\n",
                               GbRomSizeCode()));
    return false;
  }
  if (*romKb > board->maxRomKb) {
    dialog.AppendToPane(IDC_GB_STATUS,
                        Format("ROM size code %d (%d kB) is more than the bank registers of the %s reach (%d kB): "
                               "nothing was saved!\r\n",
                               GbRomSizeCode(), *romKb, board->name, board->maxRomKb));
    return false;
  }
  GbRomPlan plan = GbRomPlanFor(*board, *romKb);
  int banks = *romKb / 16;
  if (board->multicart && *romKb <= board->multicart->largestKb) {
    const GbMulticart& multi = *board->multicart;
    std::string title;
    if (GbDetectMulticart(multi, title)) {
      plan = GbRomPlanFor(*board, *romKb, true);
      banks = multi.banks;
      dialog.AppendToPane(IDC_GB_STATUS,
                          Format("%s: bank 0x%02X holds a second game (\"%s\"); the %d MB of its "
                                 "four games are read with the multicart wiring.\r\n",
                                 multi.name, multi.secondGame, title.c_str(), multi.banks * 16 / 1024));
    }
  }
  const int level = verify.level;
  // Each bank is read, then verified: two passes over the ROM, taken bank by bank.
  const int64_t romBytes = int64_t{banks} * kGbBankSize;
  dialog.SetProgressTotal(romBytes * (level == kVerifyNone ? 1 : 2));
  DumpWatch watch(file);
  ImageChecks checks;
  uint32_t sum = 0;
  int rereads = 0;
  std::vector<std::string> lines;
  std::vector<uint8_t> first, second;
  for (int bank = 0; bank < banks; ++bank) {
    dialog.AppendToPane(IDC_GB_STATUS, Format("Reading bank %d\r\n", bank));
    dialog.ProgressPass(kReadingPass, romBytes);
    const int start = GbSelectRomBank(plan, bank);
    if (!ReadPass(dialog, bank, start, level, first, rereads, lines, verdict)) return false;
    dialog.AppendToPane(IDC_GB_STATUS, "\r\n");
    if (level != kVerifyNone) {
      // The bank is compared byte by byte and settled before any of it is written.
      dialog.AppendToPane(IDC_GB_STATUS, Format("Verifying bank %d\r\n", bank));
      dialog.ProgressPass(kVerifyingPass, romBytes);
      if (!ReadPass(dialog, bank, start, level, second, rereads, lines, verdict)) return false;
      dialog.AppendToPane(IDC_GB_STATUS, "\r\n");
      BlockCheck check = SettleBlock(
          first, second, [&](size_t i) { return static_cast<uint8_t>(GbReadByte(start + int(i))); },
          [&](size_t i, const SettledByte& s) {
            verdict.NoteReread(0, s);
            lines.push_back(SettledLine(Where(bank, start + int(i)), s));
          });
      rereads += check.rereadBytes;
      if (!check.settled) return Unsettled(dialog, bank, start + int(check.failedIndex), check.failed);
    }
    for (const std::string& line : lines) dialog.AppendToPane(IDC_GB_STATUS, line);
    lines.clear();
    for (uint8_t byte : first) sum += byte;
    if (!file.Write(first.data(), first.size())) return ReportWriteFailure(dialog);
    checks.Add(first);
  }
  checks.Finish();
  GbResetRomBanking(plan);
  // A failed final flush loses the tail of the image: a write failure like any other.
  if (!file.Seal()) return ReportWriteFailure(dialog);
  if (rereads > 0) dialog.AppendToPane(IDC_GB_STATUS, RereadCountLine(rereads));
  if (level == kVerifyNone) dialog.AppendToPane(IDC_GB_STATUS, kNotVerifiedLine);
  verdict.Describe("Game Boy", GbCartridgeTypeName(type), GbGameName());
  verdict.NoteReport(dialog, IDC_GB_STATUS, AppendDumpReport(dialog, IDC_GB_STATUS, watch, DumpKind::Rom));
  GbVerifyChecksum(sum, dialog, verdict);
  ImageView view;
  view.what = "the ROM";
  view.address = GbRomOffsetBit;
  view.mustVary.push_back({0, kGbBankSize, "bank 0"});
  verdict.CheckRom(dialog, IDC_GB_STATUS, checks, view);
  GbCheckHeaderAtEnd(dialog, verdict);
  verdict.Close(dialog, IDC_GB_STATUS, &file, true);
  return true;
}

}  // namespace ostrel
