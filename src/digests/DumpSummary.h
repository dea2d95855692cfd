#pragma once
// The block every ROM dump and battery RAM save ends with, the same in a dialog's
// Status pane and in the terminal: what was read (system, board, title, size), its
// digests, the verdict, the contacts, what the end of the run means and where the
// file went. At most kSummaryMaxLines lines. The same facts as JSON for scripts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "digests/DumpDigest.h"

namespace ostrel {

inline constexpr size_t kSummaryMaxLines = 15;

// How the verdict reads at a glance.
enum class VerdictTone {
  Good,         // a DAT entry matches (a battery save: every check passed)
  Unconfirmed,  // every check passed, but no loaded DAT lists the dump
  Doubtful,     // a finding counts against the result
  Bad,          // a known bad dump
};

// What the DAT files said of the dump.
enum class DatVerdict {
  Match,        // a good dump's entry matches
  BadDump,      // only entries marked as known bad dumps match
  NotListed,    // DATs were loaded and none lists it
  NoDatabase,   // no DAT was loaded
  NotLookedUp,  // a battery save: no database lists those
};

struct DumpSummary {
  bool battery = false;  // a battery RAM save (no database lists those)
  std::string system;  // "NES", "SNES", "Game Boy"
  std::string board;   // "mapper 4, MMC3 (TxROM)", "LoROM", "MBC1+RAM+BATTERY"
  std::string title;   // the header's title ("" when the format has none)

  DigestResult file;       // the whole file
  uint64_t romOffset = 0;  // > 0: leading bytes (iNES header, trainer) `rom` leaves out
  DigestResult rom;        // the file after them

  DatVerdict dat = DatVerdict::NoDatabase;
  std::string datEntry;  // the first matching entry: "GAME (DAT NAME)"
  size_t datEntries = 0, datFiles = 0;
  std::string datSource;  // where the DATs are read from (a file or a folder)

  VerdictTone tone = VerdictTone::Unconfirmed;
  std::vector<std::string> reasons;  // what counts against the result, in order
  std::string contacts;              // "Contacts: no fault seen", or the first line to check
  bool doubtful = false;             // the run noted a doubtful result

  // Known once the job's file is in place.
  std::string path;          // absolute
  bool keptPartial = false;  // a doubtful result kept as NAME.partial
  int exitStatus = 0;        // the terminal's: 0 finished, 5 doubtful
};

// Decides the tone from the findings and the DATs' word.
void SettleVerdict(DumpSummary& summary);

// "good", "unconfirmed", "doubtful", "bad".
const char* VerdictToneWord(VerdictTone tone);
// "match", "bad-dump", "not-listed", "no-database", "not-looked-up".
const char* DatVerdictWord(DatVerdict dat);
// The verdict after its tone word: "matches Demo Cart (World) (Bench - NES)".
std::string VerdictReason(const DumpSummary& summary);

// What the terminal's exit status means, as the README's table says it.
std::string ExitStatusMeaning(int status);

// The block, "\r\n" after each line. `terminal`: the end line names the exit status
// ("exit status 0: ..."); a dialog's says "Result: ...".
std::string DumpSummaryText(const DumpSummary& summary, bool terminal);

// The facts as one JSON object; `summary` null for a run that left none (a failure,
// a command that reads no image). `exitStatus` is the program's.
std::string DumpSummaryJson(const DumpSummary* summary, int exitStatus);

}  // namespace ostrel
