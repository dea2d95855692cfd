#pragma once
// What every ROM dump and static RAM save learns of its file at the end: size and
// digests of what was written and, for a ROM, whether the loaded DAT files know it.
// The lines the DAT lookup gives go to the Status pane where the dump ends; the
// digests and the verdict go into the run's summary (digests/DumpSummary.h).
#include <string>

#include "digests/DatFile.h"
#include "digests/DumpDigest.h"
#include "digests/DumpSummary.h"
#include "worker/OperationHost.h"

namespace ostrel {

enum class DumpKind {
  Rom,        // matched against the DAT files
  StaticRam,  // a battery save: digests only, no database lists these
};

// What the DAT files said of a ROM dump.
struct DatOutcome {
  bool loaded = false;   // at least one DAT was loaded
  bool matched = false;  // an entry of a good dump matches
  bool badDump = false;  // an entry marked as a known bad dump matches
};
DatOutcome OutcomeOf(const DumpSummary& facts);

// The DAT lookup's lines, "\r\n" after each (a DAT that could not be read; every
// matching entry, in the DATs' order and each DAT's file order; or that none
// matches), and in `facts` the digests and the DATs' word. `watch` has seen the whole
// file; for a ROM with leading bytes (iNES header, trainer) the ROM after them is
// digested as well and is what the DATs are searched for first.
std::string DumpReportText(DumpWatch& watch, DumpKind kind, const DatCollection& dats, DumpSummary* facts = nullptr,
                           const std::string& datSource = {});

// Appends the lookup's lines to `pane`, with the DAT files of the settings (loaded
// once, then kept), and returns the facts. A DAT that cannot be read gives a line and
// never ends the job.
DumpSummary AppendDumpReport(OperationHost& dialog, int pane, DumpWatch& watch, DumpKind kind);

}  // namespace ostrel
