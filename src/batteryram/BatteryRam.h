#pragma once
// One workflow for the battery RAM of every system: a presence check, reads whose
// disagreeing bytes are read again until three agree, the content checks, the backup,
// the writes, a read-back whose mismatches are read again before they count, and the
// report. The systems supply the access (their bus cycles, bank selection and enable
// steps) and their pane texts.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/JobFile.h"
#include "worker/OperationHost.h"
#include "checks/Verdict.h"

namespace ostrel {

// A system's way to its battery RAM, in save-file order (offset 0 first).
class BatteryRamAccess {
 public:
  virtual ~BatteryRamAccess() = default;
  virtual uint32_t Size() const = 0;
  // The bits a cell holds (an MBC2's four).
  virtual uint8_t DataMask() const { return 0xFF; }
  // The board's steps that make the RAM readable (write-protected where it can be),
  // writable, and off again.
  virtual void EnableRead() = 0;
  virtual void EnableWrite() = 0;
  virtual void Disable() = 0;
  // One read of cell `offset` (bank and address chosen as needed), and the same
  // address read again with the RAM's select inactive.
  virtual uint8_t Read(uint32_t offset) = 0;
  virtual uint8_t ReadDeselected(uint32_t offset) = 0;
  virtual void Write(uint32_t offset, uint8_t value) = 0;
  // Where a cell is, for the lines: "address 0x6000", "address 0xA000 of bank 1".
  virtual std::string Where(uint32_t offset) const = 0;
  // How an offset bit reaches the cartridge, for the content checks.
  virtual EdgeSignal OffsetBit(int bit) const = 0;
  // The lines that put the RAM at its addresses: one of them open, and what answers
  // there is something else.
  virtual std::vector<EdgeSignal> SelectLines() const { return {}; }
  // The next access selects its bank again, whatever the board was last told; a run
  // of reads or writes in progress ends (its lines back to the single cycle's rest).
  virtual void Reselect() {}
};

// A system's texts. The operation lines open a pass: a system with `perBank` set
// prints them per bank (they take the bank number, %d), the others once.
struct BatteryRamTexts {
  int statusPane = 0;
  bool perBank = false;
  uint32_t bankSize = 0;        // perBank: bytes a bank
  uint32_t emptyBanks = 0;      // perBank: the bank lines a RAM of no bytes still shows
  uint32_t dotEvery = 1024;     // offsets a progress dot
  const char* ramName;          // "battery RAM", "Static RAM" (in sentences)
  const char* backedUp;         // "Battery RAM backed up to \"%s\"\r\n"
  const char* reading;          // "Reading battery RAM\r\n" / "Reading bank %d\r\n"
  const char* restoring;        // "Restoring battery RAM\r\n"
  const char* clearing;         // "Clearing battery RAM:\r\n\r\n"
  const char* testing;          // "Testing battery RAM:\r\n\r\n"
  std::string noRam;            // "No battery RAM answers at 0x6000-0x7FFF (...)"
  const char* testError;        // "\r\n\r\nError at %s\r\n" (the cell's Where)
  // The backup file's name parts.
  std::string backupSystem, backupName, backupExtension;
};

// The steps of the operations. Each returns false after the line of a failure (the
// job then ends through the stop path); the caller has done the system's own checks
// (header, layout) and ends the run with `verdict.Close`.
//
// Each operation counts its own progress in passes over the RAM: Save "Reading" (every
// cell read twice and counted once), Restore and Clear "Backing up" (when backups are
// on), "Restoring" or "Clearing" and "Reading back", Test the backup and each
// pattern's "Writing 0xFF's" and "Verifying 0xFF's". Systems that go bank by bank take
// the writing and reading back in turns, each pass going on where it stood.
class BatteryRamWorkflow {
 public:
  BatteryRamWorkflow(OperationHost& dialog, BatteryRamAccess& ram, const BatteryRamTexts& texts,
                     RunVerdict& verdict);

  // Reads the RAM into `file` (open for writing), then `trailer` (an MBC3's clock),
  // seals it and appends the report. False with WriteFailed() when the file failed
  // (the caller's box says so, with WriteError(): the errno of the write that failed).
  bool Save(JobFile& file, const std::function<bool(JobFile&)>& trailer = {});
  bool WriteFailed() const { return writeFailed_; }
  int WriteError() const { return writeError_; }
  // Writes `image` (the whole RAM, read from its file before) after the backup;
  // `beforeWrite` runs once the RAM is writable (an MBC3's clock).
  bool Restore(const std::vector<uint8_t>& image, const std::function<void()>& beforeWrite = {});
  bool Clear();
  bool Test(const std::vector<uint8_t>& patterns);

 private:
  // The progress total of each operation (each sets its own): the sum of its passes,
  // a pass over the whole RAM counting each cell once.
  int64_t SaveBytes() const;
  int64_t WriteBytes(int patterns = 1) const;
  // A pass over the whole RAM starts (or goes on, bank by bank).
  void Pass(const std::string& name);
  bool Answers(bool writing);
  // One unit's share of Answers: `samples` cells of unit `unit`.
  bool UnitAnswers(bool writing, uint32_t unit, int samples);
  bool BackUp();
  // Cells [begin, end) into `bytes` (their offsets), with a dot every `dotEvery`
  // when `dots`; `counted`: each cell counts for the progress.
  void ReadCells(std::vector<uint8_t>& bytes, uint32_t begin, uint32_t end, bool dots, bool counted);
  void WriteCells(const std::vector<uint8_t>& bytes, uint32_t begin, uint32_t end);
  // Both passes over the whole RAM, the first shown with `line`, settled byte by
  // byte, part after part; `settled` takes each part as soon as it is (false: stop).
  // False after the line of a byte that never settled (`why` ends it).
  bool ReadSettled(std::vector<uint8_t>& bytes, const char* line, const char* why,
                   const std::function<bool(uint32_t begin, uint32_t end)>& settled);
  // Writes `bytes` shown with `line`, then reads them back; a mismatch is read again
  // before it counts.
  bool WriteAndReadBack(const std::vector<uint8_t>& bytes, const char* line, const char* pass);
  bool ReadsBack(const std::vector<uint8_t>& wanted, uint32_t begin, uint32_t end, bool dots, bool detailed);
  bool LineOpen(const std::vector<uint8_t>& image, int bit);
  // The units the lines open: every bank, or the whole RAM.
  uint32_t UnitSize() const;
  uint32_t Units() const;
  void Status(const std::string& text);

  OperationHost& dialog_;
  BatteryRamAccess& ram_;
  BatteryRamTexts texts_;
  RunVerdict& verdict_;
  bool writeFailed_ = false;
  int writeError_ = 0;
};

}  // namespace ostrel
