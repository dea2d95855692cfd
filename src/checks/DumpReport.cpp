#include "checks/DumpReport.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "core/Settings.h"
#include "text/Format.h"

namespace ostrel {

DatOutcome OutcomeOf(const DumpSummary& facts) {
  DatOutcome o;
  o.loaded = facts.dat == DatVerdict::Match || facts.dat == DatVerdict::BadDump || facts.dat == DatVerdict::NotListed;
  o.matched = facts.dat == DatVerdict::Match;
  o.badDump = facts.dat == DatVerdict::BadDump;
  return o;
}

std::string DumpReportText(DumpWatch& watch, DumpKind kind, const DatCollection& dats, DumpSummary* facts,
                           const std::string& datSource) {
  DumpSummary found;
  found.battery = kind != DumpKind::Rom;
  found.file = watch.File();
  found.romOffset = watch.RomOffset();
  found.rom = watch.Rom();
  found.datSource = datSource;
  found.dat = found.battery ? DatVerdict::NotLookedUp : DatVerdict::NoDatabase;
  std::string text;
  if (kind == DumpKind::Rom) {
    for (const std::string& p : dats.problems) text += p + "\r\n";
    if (!dats.dats.empty()) {
      found.datEntries = dats.Entries();
      found.datFiles = dats.dats.size();
      // Most DATs list the ROM without its header; some list the headed file.
      std::vector<DatHit> hits = dats.MatchAll(found.rom);
      if (hits.empty() && found.romOffset > 0) hits = dats.MatchAll(found.file);
      std::string good, bad;
      for (const DatHit& hit : hits) {
        const std::string entry = hit.rom->game + " (" + hit.dat->name + ")";
        if (hit.rom->badDump) {
          if (bad.empty()) bad = entry;
          text += "matches a known bad dump: " + entry + "\r\n";
        } else {
          if (good.empty()) good = entry;
          text += "matches: " + entry + "\r\n";
        }
      }
      found.dat = !good.empty() ? DatVerdict::Match : !bad.empty() ? DatVerdict::BadDump : DatVerdict::NotListed;
      found.datEntry = !good.empty() ? good : bad;
      if (hits.empty()) {
        text += Format("not in the loaded databases (%zu entries in %zu DAT%s): a bad dump or an unknown "
                       "cartridge\r\n",
                       dats.Entries(), dats.dats.size(), dats.dats.size() == 1 ? "" : "s");
      }
    }
  }
  if (facts) *facts = std::move(found);
  return text;
}

DumpSummary AppendDumpReport(OperationHost& dialog, int pane, DumpWatch& watch, DumpKind kind) {
  DatCollection dats;
  const std::string chosen = TheSettings().DatPath();
  std::string source = chosen.empty() ? DefaultDatFolder() : chosen;
  std::error_code ec;
  if (const auto absolute = std::filesystem::absolute(source, ec); !ec && !source.empty())
    source = absolute.lexically_normal().string();
  if (source.empty()) source = "the DAT folder (no data folder is known: set XDG_DATA_HOME or HOME)";
  if (kind == DumpKind::Rom) {
    try {
      dats = LoadDats(chosen);
    } catch (const std::exception& e) {
      // Out of memory on a huge DAT and the like: the dump itself is fine.
      dats = {};
      dats.problems.push_back(std::string("DAT files not loaded: ") + e.what());
    }
  }
  DumpSummary facts;
  const std::string text = DumpReportText(watch, kind, dats, &facts, source);
  if (!text.empty()) dialog.AppendToPane(pane, text);
  return facts;
}

}  // namespace ostrel
