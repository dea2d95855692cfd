#include "batteryram/BatteryRam.h"

#include <algorithm>
#include <cerrno>

#include "core/Settings.h"
#include "checks/ContentChecks.h"
#include "checks/DumpReport.h"
#include "text/Format.h"
#include "checks/Presence.h"
#include "checks/Reread.h"
#include "batteryram/SramBackup.h"

namespace ostrel {

namespace {

// Cells sampled for the presence check: enough to tell a RAM from the bus it hangs
// on, few enough that a save costs little more than its two passes.
constexpr int kPresenceSamples = 256;
// The banks after the first: a bank that does not answer reads alike at every cell.
constexpr int kBankPresenceSamples = 32;
// What is read twice and settled before the next part: a progress dot's worth.
constexpr uint32_t kChunk = 0x1000;

std::string Capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  return text;
}

bool BackupsOn() {
  return TheSettings().Backups.load() != 0;
}

}  // namespace

BatteryRamWorkflow::BatteryRamWorkflow(OperationHost& dialog, BatteryRamAccess& ram, const BatteryRamTexts& texts,
                                       RunVerdict& verdict)
    : dialog_(dialog), ram_(ram), texts_(texts), verdict_(verdict) {}

void BatteryRamWorkflow::Status(const std::string& text) {
  dialog_.AppendToPane(texts_.statusPane, text);
}

uint32_t BatteryRamWorkflow::UnitSize() const {
  return texts_.perBank && texts_.bankSize > 0 ? texts_.bankSize : std::max<uint32_t>(ram_.Size(), 1);
}

uint32_t BatteryRamWorkflow::Units() const {
  if (ram_.Size() == 0) return texts_.perBank ? texts_.emptyBanks : 0;
  const uint32_t unit = UnitSize();
  return (ram_.Size() + unit - 1) / unit;
}

int64_t BatteryRamWorkflow::SaveBytes() const {
  return ram_.Size();
}

int64_t BatteryRamWorkflow::WriteBytes(int patterns) const {
  return int64_t{ram_.Size()} * ((BackupsOn() ? 1 : 0) + 2 * patterns);
}

void BatteryRamWorkflow::Pass(const std::string& name) {
  dialog_.ProgressPass(name, ram_.Size());
}

void BatteryRamWorkflow::ReadCells(std::vector<uint8_t>& bytes, uint32_t begin, uint32_t end, bool dots,
                                   bool counted) {
  bytes.resize(ram_.Size());
  const uint32_t unit = UnitSize();
  for (uint32_t offset = begin; offset < end; ++offset) {
    if (dots && (offset % unit) % texts_.dotEvery == 0) Status(".");
    bytes[offset] = ram_.Read(offset);
    if (counted) dialog_.AdvanceProgress(1);
  }
}

void BatteryRamWorkflow::WriteCells(const std::vector<uint8_t>& bytes, uint32_t begin, uint32_t end) {
  const uint32_t unit = UnitSize();
  for (uint32_t offset = begin; offset < end; ++offset) {
    if ((offset % unit) % texts_.dotEvery == 0) Status(".");
    ram_.Write(offset, bytes[offset]);
    dialog_.AdvanceProgress(1);
  }
}

// Nothing answering looks like the bus with the RAM deselected. A RAM that happens to
// hold what the floating bus reads (a blank one of 0xFF) is told apart by one cell
// written and put back. Every bank is sampled: a bank register that never takes its
// number (a line of its write open) leaves the RAM off or in another bank.
bool BatteryRamWorkflow::Answers(bool writing) {
  if (ram_.Size() == 0) return true;
  for (uint32_t u = 0; u < Units(); ++u)
    if (!UnitAnswers(writing, u, u == 0 ? kPresenceSamples : kBankPresenceSamples)) return false;
  return true;
}

bool BatteryRamWorkflow::UnitAnswers(bool writing, uint32_t unit, int samples) {
  const uint32_t begin = unit * UnitSize(), size = std::min(ram_.Size() - begin, UnitSize());
  const uint8_t mask = ram_.DataMask();
  const std::string where = Units() > 1 ? Format(" (bank %u)", unit) : std::string();
  PresenceProbe probe;
  probe.addresses = SpreadAddresses(begin, size, samples);
  uint32_t at = 0;
  probe.selected = [&](uint32_t offset) {
    at = offset;
    return ram_.Read(offset);
  };
  probe.again = [&] { return ram_.Read(at); };
  probe.deselected = [&] { return ram_.ReadDeselected(at); };
  probe.dataMask = mask;
  const PresenceResult found = ProbePresence(probe);
  if (found.Answers()) return true;
  if (found.floatingSame && found.floating == mask) {
    // The cell is read again once the RAM is writable and its bank selected anew:
    // what the probe puts back is what the cell holds, not what the bus floated to.
    const uint32_t cell = probe.addresses.front();
    ram_.EnableWrite();
    ram_.Reselect();
    const uint8_t was = ram_.Read(cell);
    const uint8_t probeValue = static_cast<uint8_t>(~was & mask);
    ram_.Write(cell, probeValue);
    const bool took = (ram_.Read(cell) & mask) == probeValue;
    ram_.Write(cell, was);
    if (!writing) ram_.EnableRead();
    if (took) return true;
    const std::string bank =
        Units() > 1 ? Format("bank %u reads as the bus floats and kept no written cell; ", unit) : std::string();
    Status(Format("%s: %s%s.\r\n", texts_.noRam.c_str(), bank.c_str(),
                  writing ? Format("the %s was not touched", texts_.ramName).c_str() : "nothing was saved"));
    return false;
  }
  // Something answers there with the RAM deselected (the ROM through an open address
  // line): what the save would hold is not the RAM.
  const std::string line = Format("The %s%s reads the same bytes as the bus with its select inactive (%d of %d "
                                  "sampled cells): an address line may be open, or the RAM is not selected",
                                  texts_.ramName, where.c_str(), found.samples - found.answered, found.samples);
  if (writing) {
    Status(line + Format(": the %s was not touched.\r\n", texts_.ramName));
    return false;
  }
  Finding finding{FindingKind::Cartridge, line + ".", {}};
  for (const EdgeSignal& select : ram_.SelectLines())
    finding.contacts.push_back(verdict_.Pinned(select) + Format(": what reads at the %s's addresses is not the RAM (open?)", texts_.ramName));
  if (finding.contacts.empty())
    finding.contacts.push_back(Format("the address lines of the %s: what reads there is not the RAM (open?)", texts_.ramName));
  verdict_.Add(dialog_, texts_.statusPane, std::move(finding));
  return true;
}

bool BatteryRamWorkflow::ReadSettled(std::vector<uint8_t>& bytes, const char* line, const char* why,
                                     const std::function<bool(uint32_t begin, uint32_t end)>& settled) {
  const uint32_t size = ram_.Size(), unit = UnitSize();
  const uint8_t mask = ram_.DataMask();
  bytes.assign(size, 0);
  std::vector<uint8_t> second(size);
  int rereads = 0;
  std::string lines;  // the re-read lines of a unit, after its dots
  for (uint32_t u = 0; u < Units(); ++u) {
    const uint32_t unitBegin = u * unit, unitEnd = std::min(size, unitBegin + unit);
    if (line && (texts_.perBank || u == 0)) Status(texts_.perBank ? Format(line, int(u)) : std::string(line));
    // Both passes over a chunk before the next: a bank is selected once, and what is
    // settled can go to the file while the rest is read.
    for (uint32_t begin = unitBegin; begin < unitEnd || begin == unitBegin; begin += kChunk) {
      const uint32_t end = std::min(unitEnd, begin + kChunk);
      // A cell counts once both its reads are done.
      ReadCells(bytes, begin, end, line != nullptr, false);
      ReadCells(second, begin, end, false, true);
      for (uint32_t offset = begin; offset < end; ++offset) {
        if (((bytes[offset] ^ second[offset]) & mask) == 0) continue;
        const SettledByte s = SettleByte({bytes[offset], second[offset]}, [&] { return ram_.Read(offset); });
        verdict_.NoteReread(0, s);
        if (!s.settled) {
          Status(lines + UnsettledLine(Capitalized(ram_.Where(offset)), s) + (why ? why : ""));
          return false;
        }
        ++rereads;
        lines += SettledLine(Capitalized(ram_.Where(offset)), s);
        bytes[offset] = s.value;
      }
      if (settled && end > begin && !settled(begin, end)) return false;
      if (end >= unitEnd) break;
    }
    if (line && (texts_.perBank || unitEnd == size)) Status("\r\n");
    Status(lines);
    lines.clear();
  }
  if (rereads > 0) Status(RereadCountLine(rereads));
  return true;
}

bool BatteryRamWorkflow::BackUp() {
  if (!BackupsOn() || ram_.Size() == 0) return true;
  Pass(kBackingUpPass);
  std::vector<uint8_t> image;
  const std::string why = Format("The %s cannot be backed up, so nothing was done.\r\n", texts_.ramName);
  if (!ReadSettled(image, nullptr, why.c_str(), {})) return false;
  std::string error;
  const std::string path =
      WriteSramBackup(texts_.backupSystem, texts_.backupName, texts_.backupExtension, image, error);
  if (path.empty()) {
    Status(Format("The %s could not be backed up (%s), so nothing was done.\r\n", texts_.ramName, error.c_str()));
    return false;
  }
  Status(Format(texts_.backedUp, path.c_str()));
  return true;
}

bool BatteryRamWorkflow::ReadsBack(const std::vector<uint8_t>& wanted, uint32_t begin, uint32_t end, bool dots,
                                   bool detailed) {
  const uint32_t unit = UnitSize();
  const uint8_t mask = ram_.DataMask();
  for (uint32_t offset = begin; offset < end; ++offset) {
    if (dots && (offset % unit) % texts_.dotEvery == 0) Status(".");
    const uint8_t got = ram_.Read(offset);
    dialog_.AdvanceProgress(1);
    if (((got ^ wanted[offset]) & mask) == 0) continue;
    // A flicker is not a cell that did not take: read it until three reads agree.
    const SettledByte s = SettleByte({got}, [&] { return ram_.Read(offset); });
    verdict_.NoteReread(0, s);
    if (s.settled && ((s.value ^ wanted[offset]) & mask) == 0) continue;
    const uint8_t seen = s.settled ? s.value : got;
    if (detailed)
      Status(Format("\r\nError at %s: wrote 0x%02X, read back 0x%02X\r\n", ram_.Where(offset).c_str(),
                    wanted[offset], seen));
    else
      Status(Format(texts_.testError, ram_.Where(offset).c_str()));
    return false;
  }
  return true;
}

// A RAM whose two halves of an offset bit hold the same bytes either keeps two copies
// of its save or has that address line open. One cell written and put back tells
// which: through an open line it shows at its twin as well.
bool BatteryRamWorkflow::LineOpen(const std::vector<uint8_t>& image, int bit) {
  const uint32_t twin = uint32_t{1} << bit;
  const uint8_t mask = ram_.DataMask();
  const uint8_t was = image[0], other = static_cast<uint8_t>(~image[0] & mask);
  ram_.EnableWrite();
  ram_.Write(0, other);
  const bool open = ((ram_.Read(twin) ^ other) & mask) == 0;
  ram_.Write(0, was);
  ram_.EnableRead();
  return open;
}

bool BatteryRamWorkflow::WriteAndReadBack(const std::vector<uint8_t>& bytes, const char* line,
                                          const char* pass) {
  const uint32_t size = ram_.Size(), unit = UnitSize();
  for (uint32_t u = 0; u < Units(); ++u) {
    const uint32_t begin = u * unit, end = std::min(size, begin + unit);
    if (texts_.perBank || u == 0) Status(texts_.perBank ? Format(line, int(u)) : std::string(line));
    Pass(pass);
    WriteCells(bytes, begin, end);
    Status("\r\n");
    Pass(kReadingBackPass);
    if (!ReadsBack(bytes, begin, end, false, true)) return false;
  }
  return true;
}

bool BatteryRamWorkflow::Save(JobFile& file, const std::function<bool(JobFile&)>& trailer) {
  dialog_.SetProgressTotal(SaveBytes());  // every cell read twice, counted once
  Pass(kReadingPass);
  DumpWatch watch(file);
  std::vector<uint8_t> image;
  const uint32_t size = ram_.Size();
  ImageChecks checks;
  std::vector<int> open;  // mirrored offset bits whose line a written cell proved open
  if (size > 0 || Units() > 0) {
    ram_.EnableRead();
    // Each settled chunk goes to the file at once: a stopped save keeps what it read.
    const auto write = [&](uint32_t begin, uint32_t end) {
      writeFailed_ = !file.Write(image.data() + begin, end - begin);
      if (writeFailed_) writeError_ = errno;
      return !writeFailed_;
    };
    const bool read = Answers(false) && ReadSettled(image, texts_.reading, nullptr, write);
    if (read && size > 0) {
      checks.Add(image);
      checks.Finish();
      const uint32_t mirrored = checks.MirroredBits();
      for (int bit = 0; bit < 32; ++bit)
        if (((mirrored >> bit) & 1) && (uint32_t{1} << bit) < size && LineOpen(image, bit)) open.push_back(bit);
    }
    ram_.Disable();
    if (!read) return false;
  }
  writeFailed_ = (trailer && !trailer(file)) || !file.Seal();
  if (writeFailed_) {
    writeError_ = errno;
    return false;
  }
  if (size == 0) return true;
  verdict_.NoteReport(dialog_, texts_.statusPane,
                      AppendDumpReport(dialog_, texts_.statusPane, watch, DumpKind::StaticRam));
  ImageView view;
  view.what = std::string("the ") + texts_.ramName;
  view.address = [this](int bit) { return ram_.OffsetBit(bit); };
  verdict_.CheckRam(dialog_, texts_.statusPane, checks, view, ram_.DataMask(),
                    [&](int bit) { return std::find(open.begin(), open.end(), bit) != open.end(); });
  return true;
}

bool BatteryRamWorkflow::Restore(const std::vector<uint8_t>& image, const std::function<void()>& beforeWrite) {
  dialog_.SetProgressTotal(WriteBytes());  // the backup, the writes and the read-back
  ram_.EnableWrite();
  bool done = Answers(true) && BackUp();
  if (done) {
    if (beforeWrite) {
      // The hook has the board to itself: the access's run ends, and its bank is chosen
      // again afterwards.
      ram_.Reselect();
      beforeWrite();
    }
    if (ram_.Size() > 0) done = WriteAndReadBack(image, texts_.restoring, kRestoringPass);
  }
  ram_.Disable();
  return done;
}

bool BatteryRamWorkflow::Clear() {
  dialog_.SetProgressTotal(WriteBytes());
  ram_.EnableWrite();
  const bool done = Answers(true) && BackUp() &&
                    WriteAndReadBack(std::vector<uint8_t>(ram_.Size(), 0x00), texts_.clearing, kClearingPass);
  ram_.Disable();
  return done;
}

bool BatteryRamWorkflow::Test(const std::vector<uint8_t>& patterns) {
  dialog_.SetProgressTotal(WriteBytes(int(patterns.size())));  // each pattern written and verified
  ram_.EnableWrite();
  bool done = Answers(true) && BackUp();
  const uint32_t size = ram_.Size(), unit = UnitSize();
  const uint8_t mask = ram_.DataMask();
  for (uint32_t u = 0; done && u < Units(); ++u) {
    const uint32_t begin = u * unit, end = std::min(size, begin + unit);
    if (texts_.perBank || u == 0)
      Status(texts_.perBank ? Format(texts_.testing, int(u)) : std::string(texts_.testing));
    for (uint8_t pattern : patterns) {
      const uint8_t value = pattern & mask;
      const std::vector<uint8_t> cells(size, value);
      Status(Format("Writing 0x%02X's\r\n", value));
      Pass(Format("Writing 0x%02X's", value));
      WriteCells(cells, begin, end);
      Status("\r\n");
      Status(Format("Verifying 0x%02X's\r\n", value));
      Pass(Format("Verifying 0x%02X's", value));
      if (!ReadsBack(cells, begin, end, true, false)) {
        done = false;
        break;
      }
      Status("\r\n");
    }
  }
  ram_.Disable();
  if (done) Status("OK!\r\n");
  return done;
}

}  // namespace ostrel
