#pragma once
// What a run found out about the cartridge beyond two reads agreeing: the content
// checks, a header that changed under the job, a RAM that does not answer, a DAT
// verdict, and the data bits that needed re-reads. It ends the report with the
// "Contacts:" section, which names each line and its pin on the cartridge edge, and
// decides whether the result is doubtful.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "checks/ContentChecks.h"
#include "checks/DumpReport.h"
#include "digests/DumpSummary.h"
#include "files/JobFile.h"
#include "worker/LeftLines.h"
#include "worker/OperationHost.h"
#include "checks/Reread.h"

namespace ostrel {

// A cartridge signal as the Contacts lines name it: "CPU D3" at "pin 46".
struct EdgeSignal {
  std::string name;
  std::string where;  // "pin 46"; for a bank bit, the lines that set it
};

enum class FindingKind {
  Content,    // a ROM content check: a DAT match outweighs it
  Checksum,   // a header checksum that does not add up: a DAT match outweighs it too
  Cartridge,  // the cartridge moved, a RAM that answers like the ROM or mirrors itself
  Database,   // a known bad dump; no match where one was required
  Note,       // seen and said, but the result stands (slow reads, read twice instead)
};

struct Finding {
  FindingKind kind = FindingKind::Content;
  std::string line;                   // what was seen, one Status line (no line end)
  std::vector<std::string> contacts;  // its Contacts lines: signal, pin, what it did
};

// The signals of one system's cartridge edge.
struct CartridgeEdge {
  std::string connector;  // "72-pin edge"
  // Data line `bit` of data bus `bus` (0 the main bus; 1 the NES picture bus).
  std::function<EdgeSignal(int bus, int bit)> data;
  // All eight of a bus with their pins: "CPU D0-D7 (pins 42-49)".
  std::array<std::string, 2> dataBus;
};

// The data side of one image for the content checks: which bus it came over, what
// to call it, how its offset bits reach the cartridge, and the banks that must not
// be one value.
struct ImageView {
  std::string what;  // "the program ROM"
  int bus = 0;
  std::function<EdgeSignal(int offsetBit)> address;
  struct Bank {
    uint64_t offset, size;
    std::string name;  // "bank 0", "the fixed bank 7"
  };
  std::vector<Bank> mustVary;
};

class RunVerdict {
 public:
  // `pane`: where its closing lines go when the run ends early with nothing added
  // (only re-reads seen).
  explicit RunVerdict(CartridgeEdge edge, int pane = -1);
  ~RunVerdict();
  RunVerdict(const RunVerdict&) = delete;
  RunVerdict& operator=(const RunVerdict&) = delete;

  const CartridgeEdge& Edge() const { return edge_; }
  std::string Pinned(const EdgeSignal& s) const;  // "CPU D3 (pin 46 of the 72-pin edge)"

  // A finding; its line goes to `pane` at once.
  void Add(OperationHost& dialog, int pane, Finding finding);
  // A byte that needed re-reads on data bus `bus`.
  void NoteReread(int bus, const SettledByte& s) { rereads_[size_t(bus & 1)].Note(s); }
  // The DAT lookup of a ROM dump; a bad dump, or no match with --require-match, is a
  // finding of its own.
  void NoteDats(OperationHost& dialog, int pane, const DatOutcome& dats);
  // A dump's or save's file is complete: its digests and, for a ROM, the DATs' word
  // (taken as NoteDats takes it). The run then ends with a summary (see Close).
  void NoteReport(OperationHost& dialog, int pane, DumpSummary facts);
  // What was read, for the summary: the system ("NES"), its board ("mapper 4, MMC3
  // (TxROM)", "LoROM") and the header's title ("" where the format has none).
  void Describe(std::string system, std::string board, std::string title = {});

  // The ROM content checks of one finished image.
  void CheckRom(OperationHost& dialog, int pane, const ImageChecks& checks, const ImageView& view);
  // The same for battery RAM, whose contents may be blank, sparse or 4-bit: only a
  // mirrored address bit in a RAM that is not one value counts; one value gets an
  // informational line. `dataMask` the bits a cell holds. `open` tells, for a
  // mirrored bit, whether a cell written there showed at its twin (the line is open)
  // or not (the save is kept twice, an informational line); without it, a mirror is
  // a finding.
  void CheckRam(OperationHost& dialog, int pane, const ImageChecks& checks, const ImageView& view,
                uint8_t dataMask = 0xFF, const std::function<bool(int bit)>& open = {});

  // The data lines of bus `bus` judged on a sample of the ROM (an operation that reads
  // no image of it: the battery RAM's, an analysis).
  void CheckSample(OperationHost& dialog, int pane, const std::vector<uint8_t>& sample, int bus = 0);

  const std::vector<Finding>& Findings() const { return findings_; }
  // A finding that counts against the result (a DAT match outweighs the ROM's).
  bool Doubtful() const;
  // The closing lines: a word on findings a DAT match outweighs, then the Contacts
  // section (when `always`, or when anything was seen).
  std::string ClosingText(bool always) const;

  // Every Contacts line: the findings' own, then the data bits that needed re-reads.
  std::vector<std::string> ContactLines() const;

  // The end of the run: the closing lines to `pane`, and for a doubtful result the
  // terminal's status and the question whether `file`'s result may still take its
  // target's place (No: it is kept as NAME.partial). After NoteReport the summary
  // goes to the dialog (NoteSummary) with the verdict settled.
  void Close(OperationHost& dialog, int pane, JobFile* file, bool always);
  // The summary as Close hands it over (exposed for tests).
  DumpSummary Summary() const;

 private:
  // One finding for each group of data lines that agree in every byte of `where`.
  void AddEqualLines(OperationHost& dialog, int pane, const std::vector<std::pair<int, int>>& pairs, int bus,
                     const std::string& where);

  friend LeftLines TakeUnclosedContacts();

  CartridgeEdge edge_;
  std::vector<Finding> findings_;
  std::array<RereadBits, 2> rereads_{};
  bool datMatched_ = false;
  bool reported_ = false;  // NoteReport was called: the run ends with a summary
  DumpSummary summary_;
  int pane_ = -1;        // where its lines went
  bool closed_ = false;  // its closing lines are out
};

// The Contacts lines of the runs on this thread that ended without their close (a
// refusal, a failure, a stop), for the pane their lines went to: taken once, by the
// host that ends the job (as its LeftLines), so a failed run still names the lines it saw.
LeftLines TakeUnclosedContacts();

inline constexpr const char* kDoubtfulCaption = "Ostrel: Doubtful Result";
inline constexpr const char* kKeepDoubtfulText =
    "The result is doubtful (see the Status pane).\n\nKeep it under its own name anyway?";

}  // namespace ostrel
