// Battery RAM of the NES boards. Each board turns its work RAM on in its own way;
// reads go with the RAM write-protected wherever the board can protect it, and
// every operation leaves the RAM off or protected again, finished or failed.
#include "nes/NesSram.h"

#include <array>
#include <vector>

#include "core/Settings.h"
#include "nes/NesBus.h"
#include "nes/NesControls.h"
#include "nes/NesMappers.h"
#include "ops/DumpReport.h"
#include "ops/FieldRules.h"
#include "ops/Format.h"
#include "ops/InputFile.h"
#include "ops/SramBackup.h"

namespace ostrel {

namespace {

constexpr int kStatus = IDC_NES_STATUS;
constexpr uint8_t kTestPatterns[] = {0xFF, 0x00};

enum class Cycle {
  Program,  // NesWritePrg
  Low,      // NesWriteLow
  Serial,   // mapper 1's serial port
};
struct RegStep {
  Cycle cycle;
  uint32_t address;
  uint8_t value;
};

// The register writes that make the RAM readable, writable, and off again.
struct SramBoard {
  int mapper;
  std::vector<RegStep> read, write, off;
};

const std::vector<SramBoard>& Boards() {
  static const std::vector<SramBoard> boards = {
      // MMC1: PRG register bit 4 clear turns the RAM on; on SNROM the character
      // banks' bit 4 must be clear as well (it drives the RAM's second enable).
      {1,
       {{Cycle::Serial, 0xBFFF, 0x00}, {Cycle::Serial, 0xDFFF, 0x00}, {Cycle::Serial, 0xFFFF, 0x00}},
       {{Cycle::Serial, 0xBFFF, 0x00}, {Cycle::Serial, 0xDFFF, 0x00}, {Cycle::Serial, 0xFFFF, 0x00}},
       {{Cycle::Serial, 0xFFFF, 0x10}}},
      // MMC3 (TKROM): 0xA001 bit 7 on, bit 6 write-protect.
      {4, {{Cycle::Program, 0xA001, 0xC0}}, {{Cycle::Program, 0xA001, 0x80}}, {{Cycle::Program, 0xA001, 0x40}}},
      // MMC5: page 0 at 0x6000; writes only while 0x5102 / 0x5103 hold 2 / 1.
      {5,
       {{Cycle::Low, 0x5102, 0x00}, {Cycle::Low, 0x5103, 0x00}, {Cycle::Low, 0x5113, 0x00}},
       {{Cycle::Low, 0x5113, 0x00}, {Cycle::Low, 0x5102, 0x02}, {Cycle::Low, 0x5103, 0x01}},
       {{Cycle::Low, 0x5102, 0x00}, {Cycle::Low, 0x5103, 0x00}}},
      // MMC4: the RAM is always on, with no protect.
      {10, {}, {}, {}},
      // Namco 163: reads always; writes while 0xF800 holds 0100 in bits 4-7 and
      // clear protect bits 0-3.
      {19, {{Cycle::Program, 0xF800, 0x00}}, {{Cycle::Program, 0xF800, 0x40}}, {{Cycle::Program, 0xF800, 0x00}}},
      // FME-7: command 8, bits 6 (RAM instead of ROM) and 7 (RAM on).
      {69,
       {{Cycle::Program, 0x8000, 0x08}, {Cycle::Program, 0xA000, 0xC0}},
       {{Cycle::Program, 0x8000, 0x08}, {Cycle::Program, 0xA000, 0xC0}},
       {{Cycle::Program, 0x8000, 0x08}, {Cycle::Program, 0xA000, 0x00}}},
  };
  return boards;
}

constexpr std::array<int, 6> kMappers = {1, 4, 5, 10, 19, 69};

const SramBoard* Find(int mapper) {
  for (const SramBoard& b : Boards())
    if (b.mapper == mapper) return &b;
  return nullptr;
}

void Run(const std::vector<RegStep>& steps) {
  for (const RegStep& s : steps) {
    switch (s.cycle) {
      case Cycle::Program: NesWritePrg(s.address, s.value); break;
      case Cycle::Low: NesWriteLow(s.address, s.value); break;
      case Cycle::Serial: NesMmc1Write(s.address, s.value); break;
    }
  }
}

void Status(OperationHost& dialog, const std::string& text) {
  dialog.AppendToPane(kStatus, text);
}

void Dot(OperationHost& dialog, uint32_t offset) {
  if ((offset & 0x3FF) == 0) Status(dialog, ".");
}

// The port set-up and the board; nullptr (with the board's line) when the program
// reaches no battery RAM on it.
const SramBoard* Begin(OperationHost& dialog, int mapper) {
  NesSetupPorts();
  const SramBoard* board = Find(mapper);
  if (!board) {
    Status(dialog, Format("Mapper %d has no battery RAM the program can reach.\r\n", mapper));
    return nullptr;
  }
  NesCartridgeInfo info;
  info.mapper = mapper;
  NesInitMmc1(info);
  return board;
}

// One read of the whole RAM, counted as one pass.
std::vector<uint8_t> ReadWhole(OperationHost& dialog) {
  NesSelectWorkRead();
  std::vector<uint8_t> ram(kNesSramBytes);
  for (uint32_t i = 0; i < kNesSramBytes; ++i) ram[i] = NesReadWork(kNesSramStart + i);
  dialog.AdvanceProgress(kNesSramBytes);
  return ram;
}

// The backup's two reads, when backups are made.
int BackupPasses() {
  return TheSettings().Backups.load() ? 2 : 0;
}

uint32_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  uint32_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  return i;
}

void WriteWhole(OperationHost& dialog, const std::vector<uint8_t>& bytes) {
  for (uint32_t i = 0; i < kNesSramBytes; ++i) {
    Dot(dialog, i);
    NesWriteLow(kNesSramStart + i, bytes[i]);
    dialog.AdvanceProgress(1);
  }
  Status(dialog, "\r\n");
}

bool ReadBackMatches(OperationHost& dialog, const std::vector<uint8_t>& wanted) {
  const std::vector<uint8_t> got = ReadWhole(dialog);
  const uint32_t bad = FirstDifference(wanted, got);
  if (bad == wanted.size()) return true;
  Status(dialog, Format("\r\nError at address 0x%04X: wrote 0x%02X, read back 0x%02X\r\n", kNesSramStart + bad,
                        wanted[bad], got[bad]));
  return false;
}

// Before the RAM is overwritten: read twice, and only when both agree keep it as a
// backup file. False (nothing may be written) when either step failed.
bool BackUp(OperationHost& dialog, int mapper) {
  if (!TheSettings().Backups.load()) return true;
  const std::vector<uint8_t> first = ReadWhole(dialog);
  const std::vector<uint8_t> second = ReadWhole(dialog);
  const uint32_t bad = FirstDifference(first, second);
  if (bad != first.size()) {
    Status(dialog, Format("The battery RAM read differently twice at address 0x%04X (0x%02X, then 0x%02X): it "
                          "cannot be backed up, so nothing was done.\r\n",
                          kNesSramStart + bad, first[bad], second[bad]));
    return false;
  }
  std::string error;
  const std::string path = WriteSramBackup("nes", Format("mapper%d", mapper), "sav", first, error);
  if (path.empty()) {
    Status(dialog, Format("The battery RAM could not be backed up (%s), so nothing was done.\r\n", error.c_str()));
    return false;
  }
  Status(dialog, Format("Battery RAM backed up to \"%s\"\r\n", path.c_str()));
  return true;
}

// Runs `work` between the board's enable steps and its off steps.
template <class Work>
bool WithRam(const std::vector<RegStep>& on, const SramBoard& board, Work work) {
  Run(on);
  const bool done = work();
  Run(board.off);
  return done;
}

bool FileFailure(OperationHost& dialog, int field, const char* text) {
  dialog.MessageBox(Format(text, dialog.ControlText(field).c_str()), kNesSramFileErrorCaption, BoxKind::Error);
  return false;
}

}  // namespace

bool NesSramSupported(int mapper) {
  return Find(mapper) != nullptr;
}

std::span<const int> NesSramMappers() {
  return kMappers;
}

bool NesSaveSram(OperationHost& dialog, JobFile& file, int mapper) {
  const SramBoard* board = Begin(dialog, mapper);
  if (!board) return file.Seal() || FileFailure(dialog, IDC_ADV_FILENAME, kNesFileErrorText);
  dialog.SetProgressTotal(int64_t{kNesSramBytes} * 2);  // the save and its second read
  DumpWatch watch(file);
  Status(dialog, "Reading battery RAM\r\n");
  std::vector<uint8_t> first, second;
  WithRam(board->read, *board, [&] {
    first = ReadWhole(dialog);
    second = ReadWhole(dialog);
    return true;
  });
  // A second read must agree byte for byte before the file counts as a save.
  if (const uint32_t bad = FirstDifference(first, second); bad != first.size()) {
    Status(dialog, Format("Error at address 0x%04X: read 0x%02X, then 0x%02X\r\n", kNesSramStart + bad, first[bad],
                          second[bad]));
    return false;
  }
  for (uint32_t i = 0; i < kNesSramBytes; ++i) {
    Dot(dialog, i);
    if (!file.WriteByte(first[i])) return FileFailure(dialog, IDC_ADV_FILENAME, kNesFileErrorText);
  }
  Status(dialog, "\r\n");
  if (!file.Seal()) return FileFailure(dialog, IDC_ADV_FILENAME, kNesFileErrorText);
  AppendDumpReport(dialog, kStatus, watch, DumpKind::StaticRam);
  return true;
}

bool NesRestoreSram(OperationHost& dialog, JobFile& file, int mapper) {
  const SramBoard* board = Begin(dialog, mapper);
  if (!board) return true;
  // The whole save is read before the first write: a short or unreadable file must
  // leave the RAM as it was, not half overwritten.
  std::vector<uint8_t> save(kNesSramBytes);
  if (file.Read(save.data(), save.size()) != save.size()) {
    Status(dialog, "Unexpected End Of File!\r\n");
    return FileFailure(dialog, IDC_ADV_FILENAME, kNesSramReadFailure);
  }
  dialog.SetProgressTotal(int64_t{kNesSramBytes} * (BackupPasses() + 2));  // writes and read-back
  return WithRam(board->write, *board, [&] {
    if (!BackUp(dialog, mapper)) return false;
    Status(dialog, "Restoring battery RAM\r\n");
    WriteWhole(dialog, save);
    return ReadBackMatches(dialog, save);
  });
}

bool NesClearSram(OperationHost& dialog, int mapper) {
  const SramBoard* board = Begin(dialog, mapper);
  if (!board) return true;
  dialog.SetProgressTotal(int64_t{kNesSramBytes} * (BackupPasses() + 2));  // writes and read-back
  return WithRam(board->write, *board, [&] {
    if (!BackUp(dialog, mapper)) return false;
    Status(dialog, "Clearing battery RAM:\r\n\r\n");
    const std::vector<uint8_t> zero(kNesSramBytes, 0x00);
    WriteWhole(dialog, zero);
    return ReadBackMatches(dialog, zero);
  });
}

bool NesTestSram(OperationHost& dialog, int mapper) {
  const SramBoard* board = Begin(dialog, mapper);
  if (!board) return true;
  constexpr int kPatterns = int(sizeof kTestPatterns);
  dialog.SetProgressTotal(int64_t{kNesSramBytes} * (BackupPasses() + 2 * kPatterns));  // each written and verified
  return WithRam(board->write, *board, [&] {
    if (!BackUp(dialog, mapper)) return false;
    Status(dialog, "Testing battery RAM:\r\n\r\n");
    for (uint8_t value : kTestPatterns) {
      Status(dialog, Format("Writing 0x%02X's\r\n", value));
      const std::vector<uint8_t> pattern(kNesSramBytes, value);
      WriteWhole(dialog, pattern);
      Status(dialog, Format("Verifying 0x%02X's\r\n", value));
      const std::vector<uint8_t> got = ReadWhole(dialog);
      if (const uint32_t bad = FirstDifference(pattern, got); bad != got.size()) {
        Status(dialog, Format("\r\n\r\nError at address 0x%04X\r\n", kNesSramStart + bad));
        return false;
      }
    }
    Status(dialog, "OK!\r\n");
    return true;
  });
}

Job NesSramJob(int code, int mapper, int fileField) {
  return [code, mapper, fileField](JobContext& ctx) {
    if (code == kNesSramTest) return NesTestSram(ctx.host, mapper);
    if (code == kNesSramClear) return NesClearSram(ctx.host, mapper);
    const bool save = code == kNesSramSave;
    const std::string name = EnsureExtension(ctx.host, fileField, "sav");
    if (save) {
      switch (OpenOutputFile(ctx.host, ctx.file, name, kStatus)) {
        case OutputOpen::Opened: break;
        case OutputOpen::Declined: return false;
        case OutputOpen::Failed:
          ctx.host.MessageBox(Format(kNesFileErrorText, name.c_str()), kNesSramFileErrorCaption, BoxKind::Error);
          return false;
      }
      return NesSaveSram(ctx.host, ctx.file, mapper);
    }
    std::string why;
    bool missing = false;
    if (!CheckInputFile(name, why, &missing) && !missing) {
      Status(ctx.host, Format("\"%s\" %s.\r\n", name.c_str(), why.c_str()));
    } else if (ctx.file.Open(name, "rb")) {
      return NesRestoreSram(ctx.host, ctx.file, mapper);
    }
    ctx.host.MessageBox(Format(kNesSramReadFailure, name.c_str()), kNesSramFileErrorCaption, BoxKind::Error);
    return false;
  };
}

OperationFamily NesSramFamily() {
  OperationFamily f;
  f.names = {{kNesSramSave, "Saving Battery RAM"},
             {kNesSramRestore, "Restoring Battery RAM"},
             {kNesSramTest, "Testing Battery RAM"},
             {kNesSramClear, "Clearing Battery RAM"}};
  f.headerPane = kStatus;
  f.blankLineBeforeStart = true;
  return f;
}

const char* NesSramWarning(int code) {
  switch (code) {
    case kNesSramRestore: return kNesSramRestoreWarning;
    case kNesSramTest: return kNesSramTestWarning;
    case kNesSramClear: return kNesSramClearWarning;
    default: return nullptr;
  }
}

}  // namespace ostrel
