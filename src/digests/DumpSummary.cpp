#include "digests/DumpSummary.h"

#include "text/Format.h"

namespace ostrel {

namespace {

// A header's bytes as text a pane, a terminal and a JSON reader all take: valid UTF-8
// stays, any other byte and every control character becomes '?', and the padding
// blanks at the end go.
std::string PrintableTitle(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    const auto c = static_cast<unsigned char>(raw[i]);
    size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool valid = length > 0 && i + length <= raw.size() && !(length == 2 && c < 0xC2);
    for (size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(raw[i + k]) & 0xC0) == 0x80;
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    if (length == 1 && (c < 0x20 || c == 0x7F))
      out += '?';
    else
      out.append(raw, i, length);
    i += length;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string DigestLines(const DigestResult& d) {
  return Format("CRC32: %08x\r\n", d.crc32) + "MD5: " + HexText(d.md5) + "\r\nSHA-1: " + HexText(d.sha1) +
         "\r\nSHA-256: " + HexText(d.sha256) + "\r\n";
}

std::string LeadingBytesText(uint64_t bytes) {
  // An iNES header is 16 bytes, with a trainer 16 + 512.
  if (bytes == 16 + 512) return "the 16-byte header and the 512-byte trainer";
  if (bytes == 16) return "the 16-byte header";
  return Format("the first %llu bytes", static_cast<unsigned long long>(bytes));
}

unsigned long long Bytes(uint64_t n) {
  return static_cast<unsigned long long>(n);
}

// The first line: what was read, its board, its title and its size.
std::string HeadLine(const DumpSummary& s) {
  std::string line = "Summary: " + s.system + (!s.battery ? "" : s.system == "NES" ? " battery RAM" : " static RAM");
  if (!s.board.empty()) line += ", " + s.board;
  const std::string title = PrintableTitle(s.title);
  line += title.empty() ? "; no title in the header" : "; \"" + title + "\"";
  return line + Format("; %llu bytes\r\n", Bytes(s.file.size));
}

// The database's word where the verdict line does not say it already, with where
// the DAT files come from when none matched.
std::string DatabaseLine(const DumpSummary& s, bool terminal) {
  if (s.battery) return {};
  const char* choose = terminal ? "--dat FILE|DIR" : "Preferences, DAT Files";
  switch (s.dat) {
    case DatVerdict::Match:
      return s.tone == VerdictTone::Good ? std::string() : "Database: matches " + s.datEntry + "\r\n";
    case DatVerdict::NotListed:
      return Format("Database: none of the %zu entries in %zu DAT%s from %s matches (%s)\r\n", s.datEntries,
                    s.datFiles, s.datFiles == 1 ? "" : "s", s.datSource.c_str(), choose);
    case DatVerdict::NoDatabase:
      return Format("Database: none loaded; Logiqx XML DATs such as No-Intro's are read from %s (or %s)\r\n",
                    s.datSource.c_str(), choose);
    case DatVerdict::BadDump:
    case DatVerdict::NotLookedUp: return {};
  }
  return {};
}

void JsonString(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20)
          out += Format("\\u%04x", c);
        else
          out += static_cast<char>(c);
    }
  }
  out += '"';
}

// "key": "value" with the comma before it for any but the first.
class JsonObject {
 public:
  explicit JsonObject(int indent) : indent_(indent) {}
  JsonObject& Text(const char* key, const std::string& value) {
    Key(key);
    JsonString(out_, value);
    return *this;
  }
  JsonObject& TextOrNull(const char* key, const std::string& value) {
    if (value.empty()) return Raw(key, "null");
    return Text(key, value);
  }
  JsonObject& Number(const char* key, unsigned long long value) { return Raw(key, Format("%llu", value)); }
  JsonObject& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  JsonObject& Raw(const char* key, const std::string& json) {
    Key(key);
    out_ += json;
    return *this;
  }
  std::string Done() const {
    return out_ + "\n" + std::string(size_t(indent_), ' ') + "}";
  }

 private:
  void Key(const char* key) {
    out_ += first_ ? "{\n" : ",\n";
    first_ = false;
    out_ += std::string(size_t(indent_) + 2, ' ');
    JsonString(out_, key);
    out_ += ": ";
  }
  int indent_;
  bool first_ = true;
  std::string out_;
};

std::string DigestJson(const DigestResult& d, int indent) {
  return JsonObject(indent)
      .Number("size", d.size)
      .Text("crc32", Format("%08x", d.crc32))
      .Text("md5", HexText(d.md5))
      .Text("sha1", HexText(d.sha1))
      .Text("sha256", HexText(d.sha256))
      .Done();
}

}  // namespace

void SettleVerdict(DumpSummary& s) {
  if (s.battery)
    s.tone = s.doubtful ? VerdictTone::Doubtful : VerdictTone::Good;
  else if (s.dat == DatVerdict::BadDump)
    s.tone = VerdictTone::Bad;
  else if (s.doubtful)
    s.tone = VerdictTone::Doubtful;
  else if (s.dat == DatVerdict::Match)
    s.tone = VerdictTone::Good;
  else
    s.tone = VerdictTone::Unconfirmed;
}

const char* VerdictToneWord(VerdictTone tone) {
  switch (tone) {
    case VerdictTone::Good: return "good";
    case VerdictTone::Unconfirmed: return "unconfirmed";
    case VerdictTone::Doubtful: return "doubtful";
    case VerdictTone::Bad: return "bad";
  }
  return "unconfirmed";
}

const char* DatVerdictWord(DatVerdict dat) {
  switch (dat) {
    case DatVerdict::Match: return "match";
    case DatVerdict::BadDump: return "bad-dump";
    case DatVerdict::NotListed: return "not-listed";
    case DatVerdict::NoDatabase: return "no-database";
    case DatVerdict::NotLookedUp: return "not-looked-up";
  }
  return "no-database";
}

std::string VerdictReason(const DumpSummary& s) {
  switch (s.tone) {
    case VerdictTone::Bad: return "matches a known bad dump: " + s.datEntry;
    case VerdictTone::Doubtful: {
      if (s.reasons.empty()) return "a check above found a doubt";
      std::string text = s.reasons.front();
      if (s.reasons.size() > 1) {
        if (text.ends_with('.')) text.pop_back();
        text += Format(" (and %zu more finding%s in the full report)", s.reasons.size() - 1,
                       s.reasons.size() == 2 ? "" : "s");
      }
      return text;
    }
    case VerdictTone::Good:
      return s.battery ? std::string("the two reads agreed and every check passed") : "matches " + s.datEntry;
    case VerdictTone::Unconfirmed:
      return s.dat == DatVerdict::NotListed ? "not in the loaded databases: a bad dump or an unknown cartridge"
                                            : "every check passed, but no database is loaded to confirm the dump";
  }
  return {};
}

std::string ExitStatusMeaning(int status) {
  switch (status) {
    case 0: return "finished, and every check passed";
    case 1: return "stopped by the user or a signal, or a warning answered No";
    case 2: return "bad usage: options, arguments, preset";
    case 3: return "no card access: device, capability, privilege drop";
    case 4: return "failed: the operation could not finish (its messages say why)";
    case 5: return "finished, but the result is doubtful";
  }
  return "unknown";
}

std::string DumpSummaryText(const DumpSummary& s, bool terminal) {
  std::string text = HeadLine(s);
  text += DigestLines(s.file);
  if (s.romOffset > 0) {
    text += Format("Without %s: %llu bytes\r\n", LeadingBytesText(s.romOffset).c_str(), Bytes(s.rom.size));
    text += DigestLines(s.rom);
  }
  text += std::string("Verdict: ") + VerdictToneWord(s.tone) + ": " + VerdictReason(s) + "\r\n";
  text += DatabaseLine(s, terminal);
  text += (s.contacts.empty() ? std::string("Contacts: no fault seen") : s.contacts) + "\r\n";
  const std::string meaning = ExitStatusMeaning(s.exitStatus);
  text += terminal ? Format("exit status %d: %s\r\n", s.exitStatus, meaning.c_str()) : "Result: " + meaning + "\r\n";
  if (!s.path.empty())
    text += s.keptPartial ? "Kept as: " + s.path + " (doubtful: its own name was left as it was)\r\n"
                          : "Written: " + s.path + "\r\n";
  return text;
}

std::string DumpSummaryJson(const DumpSummary* s, int exitStatus) {
  JsonObject o(0);
  o.Number("exit_status", static_cast<unsigned long long>(exitStatus < 0 ? 0 : exitStatus))
      .Text("exit_meaning", ExitStatusMeaning(exitStatus));
  if (!s) return o.Raw("kind", "null").Done() + "\n";
  std::string list = "[";
  for (size_t i = 0; i < s->reasons.size(); ++i) {
    list += i == 0 ? "\n      " : ",\n      ";
    JsonString(list, s->reasons[i]);
  }
  list += s->reasons.empty() ? "]" : "\n    ]";
  const std::string verdict = JsonObject(2)
                                  .Text("tone", VerdictToneWord(s->tone))
                                  .Text("text", VerdictReason(*s))
                                  .Text("database", DatVerdictWord(s->dat))
                                  .TextOrNull("entry", s->datEntry)
                                  .Raw("reasons", list)
                                  .Done();
  o.Text("kind", s->battery ? "battery-ram" : "rom")
      .Text("system", s->system)
      .TextOrNull("board", s->board)
      .TextOrNull("title", PrintableTitle(s->title))
      .Number("size", s->file.size)
      .Raw("hashes", DigestJson(s->file, 2))
      .Raw("headerless", s->romOffset > 0 ? DigestJson(s->rom, 2) : std::string("null"))
      .Raw("verdict", verdict)
      .TextOrNull("dat_source", s->battery ? std::string() : s->datSource)
      .Text("contacts", s->contacts.empty() ? std::string("Contacts: no fault seen") : s->contacts)
      .TextOrNull("path", s->path)
      .Bool("kept_as_partial", s->keptPartial);
  return o.Done() + "\n";
}

}  // namespace ostrel
