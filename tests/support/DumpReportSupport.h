#pragma once
// What a dump or save of `bytes` shows, for tests that check a whole pane (the digests
// themselves are checked against Python's in their own test).
#include <cstdint>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "checks/DumpReport.h"
#include "text/Format.h"

namespace ostrel::testing {

// The last line of a report with nothing found.
inline const std::string kNoFaultSeen = "Contacts: no fault seen\r\n";

// The summary's size and digest lines for `bytes` (from the size at the end of its
// first line on), with the second block for the ROM after `romOffset` leading bytes.
inline std::string DumpReportOf(const std::vector<uint8_t>& bytes, DumpKind kind, uint64_t romOffset = 0) {
  JobFile unused;
  DumpWatch watch(unused, romOffset);
  watch.Written(bytes.data(), bytes.size());
  DumpSummary s;
  DumpReportText(watch, kind, DatCollection{}, &s);
  const auto digests = [](const DigestResult& d) {
    return Format("CRC32: %08x\r\nMD5: ", d.crc32) + HexText(d.md5) + "\r\nSHA-1: " + HexText(d.sha1) +
           "\r\nSHA-256: " + HexText(d.sha256) + "\r\n";
  };
  std::string text = Format("; %llu bytes\r\n", static_cast<unsigned long long>(s.file.size)) + digests(s.file);
  if (romOffset > 0)
    text += Format("Without the 16-byte header%s: %llu bytes\r\n", romOffset == 16 ? "" : " and the 512-byte trainer",
                   static_cast<unsigned long long>(s.rom.size)) +
            digests(s.rom);
  return text;
}

// The summary's last lines after a run that finished clean in a dialog, its file at `path`.
inline std::string CleanSummaryEnd(const std::string& path) {
  return kNoFaultSeen + "Result: finished, and every check passed\r\n" + WrittenLine(path);
}

// The whole summary of a run that finished clean in a dialog with no DAT loaded: `head`
// is its first line up to the size ("Summary: NES, mapper 0, NROM; no title in the
// header"), then the digests of `bytes`, the verdict and the path of the file.
inline std::string CleanSummary(const std::string& head, const std::vector<uint8_t>& bytes, DumpKind kind,
                                const std::string& path, uint64_t romOffset = 0) {
  std::string text = head + DumpReportOf(bytes, kind, romOffset);
  if (kind == DumpKind::Rom) {
    text +=
        "Verdict: unconfirmed: every check passed, but no database is loaded to confirm the dump\r\n"
        "Database: none loaded; Logiqx XML DATs such as No-Intro's are read from " +
        DefaultDatFolder() + " (or Preferences, DAT Files)\r\n";
  } else {
    text += "Verdict: good: the two reads agreed and every check passed\r\n";
  }
  return text + CleanSummaryEnd(path);
}

}  // namespace ostrel::testing
