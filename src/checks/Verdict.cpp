#include "checks/Verdict.h"

#include <algorithm>

#include "core/Settings.h"
#include "text/Format.h"

namespace ostrel {

namespace {

bool OutweighedByDat(FindingKind kind) {
  return kind == FindingKind::Content || kind == FindingKind::Checksum;
}

std::string ValueText(uint8_t v) {
  return Format("%02X", v);
}

// Bits that agree pair by pair, gathered into the groups of lines that agree with
// each other (a short may join more than two).
std::vector<std::vector<int>> EqualGroups(const std::vector<std::pair<int, int>>& pairs) {
  int group[8];
  for (int b = 0; b < 8; ++b) group[b] = b;
  const auto root = [&](int b) {
    while (group[b] != b) b = group[b];
    return b;
  };
  for (const auto& [a, b] : pairs) group[root(b)] = root(a);
  std::vector<std::vector<int>> out;
  for (int r = 0; r < 8; ++r) {
    std::vector<int> members;
    for (int b = 0; b < 8; ++b)
      if (root(b) == r) members.push_back(b);
    if (members.size() > 1) out.push_back(members);
  }
  return out;
}

// "CPU D2 and CPU D5", "D0, D1 and D4".
std::string ListOf(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

std::string Capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  return text;
}

// The verdicts alive on this thread, and what those that went unclosed left.
thread_local std::vector<RunVerdict*> tLive;
thread_local LeftLines tLeft;

}  // namespace

RunVerdict::RunVerdict(CartridgeEdge edge, int pane) : edge_(std::move(edge)), pane_(pane) {
  SetLeftLinesSource(&TakeUnclosedContacts);
  tLive.push_back(this);
}

RunVerdict::~RunVerdict() {
  std::erase(tLive, this);
  if (closed_ || pane_ < 0) return;
  const std::string text = ClosingText(false);
  if (text.empty()) return;
  tLeft.pane = pane_;
  tLeft.text += text;
}

LeftLines TakeUnclosedContacts() {
  LeftLines out = std::move(tLeft);
  tLeft = {};
  for (RunVerdict* v : tLive) {
    if (v->closed_ || v->pane_ < 0) continue;
    v->closed_ = true;
    const std::string text = v->ClosingText(false);
    if (text.empty()) continue;
    out.pane = v->pane_;
    out.text += text;
  }
  return out;
}

std::string RunVerdict::Pinned(const EdgeSignal& s) const {
  if (s.where.empty()) return s.name;
  if (s.where.rfind("pin", 0) == 0) return s.name + " (" + s.where + " of the " + edge_.connector + ")";
  return s.name + " (" + s.where + ")";
}

void RunVerdict::Add(OperationHost& dialog, int pane, Finding finding) {
  pane_ = pane;
  if (!finding.line.empty()) dialog.AppendToPane(pane, finding.line + "\r\n");
  findings_.push_back(std::move(finding));
}

void RunVerdict::NoteDats(OperationHost& dialog, int pane, const DatOutcome& dats) {
  datMatched_ = datMatched_ || dats.matched;
  if (dats.badDump && !dats.matched) {
    // The report's own line names the entry.
    Add(dialog, pane, {FindingKind::Database, {}, {}});
    return;
  }
  if (TheSettings().RequireDatMatch.load() && !dats.matched) {
    Add(dialog, pane,
        {FindingKind::Database,
         dats.loaded ? "No DAT entry matches the dump, and a match was required (--require-match)."
                     : "No DAT file is loaded, and a DAT match was required (--require-match).",
         {}});
  }
}

void RunVerdict::NoteReport(OperationHost& dialog, int pane, DumpSummary facts) {
  facts.system = std::move(summary_.system);
  facts.board = std::move(summary_.board);
  facts.title = std::move(summary_.title);
  summary_ = std::move(facts);
  reported_ = true;
  if (!summary_.battery) NoteDats(dialog, pane, OutcomeOf(summary_));
}

void RunVerdict::Describe(std::string system, std::string board, std::string title) {
  summary_.system = std::move(system);
  summary_.board = std::move(board);
  summary_.title = std::move(title);
}

void RunVerdict::AddEqualLines(OperationHost& dialog, int pane, const std::vector<std::pair<int, int>>& pairs,
                               int bus, const std::string& where) {
  for (const std::vector<int>& group : EqualGroups(pairs)) {
    std::vector<std::string> names, pinned;
    for (int bit : group) {
      names.push_back(edge_.data(bus, bit).name);
      pinned.push_back(Pinned(edge_.data(bus, bit)));
    }
    Add(dialog, pane,
        {FindingKind::Content, Format("Content check: %s agree in %s.", ListOf(names).c_str(), where.c_str()),
         {Format("%s: equal in %s (shorted together?)", ListOf(pinned).c_str(), where.c_str())}});
  }
}

void RunVerdict::CheckRom(OperationHost& dialog, int pane, const ImageChecks& checks, const ImageView& view) {
  if (checks.Size() == 0) return;
  const std::string& allData = edge_.dataBus[size_t(view.bus & 1)];
  uint8_t value = 0;
  if (checks.AllOneValue(value)) {
    Add(dialog, pane,
        {FindingKind::Content,
         Format("Content check: %s reads %s in every byte.", view.what.c_str(), ValueText(value).c_str()),
         {Format("%s: %s in every byte of %s (nothing answers, or every data line is open)", allData.c_str(),
                 ValueText(value).c_str(), view.what.c_str())}});
    return;
  }
  const uint8_t constant = checks.ConstantBits();
  for (int bit = 0; bit < 8; ++bit) {
    if (!((constant >> bit) & 1)) continue;
    const EdgeSignal line = edge_.data(view.bus, bit);
    const int level = (checks.ConstantValue() >> bit) & 1;
    Add(dialog, pane,
        {FindingKind::Content,
         Format("Content check: %s is %d in every byte of %s.", line.name.c_str(), level, view.what.c_str()),
         {Format("%s: %d in every byte of %s (stuck, or not connected)", Pinned(line).c_str(), level,
                 view.what.c_str())}});
  }
  AddEqualLines(dialog, pane, checks.EqualPairs(), view.bus, "every byte of " + view.what);
  const uint32_t mirrored = checks.MirroredBits();
  for (int bit = 0; bit < 32; ++bit) {
    if (!((mirrored >> bit) & 1) || (uint64_t{1} << bit) >= checks.Size()) continue;
    const EdgeSignal line = view.address(bit);
    Add(dialog, pane,
        {FindingKind::Content,
         Format("Content check: every byte of %s with %s set equals the byte with %s clear: an address line may "
                "be open, or the cartridge is smaller than the header says.",
                view.what.c_str(), line.name.c_str(), line.name.c_str()),
         {Format("%s: the two halves it selects read the same (open?)", Pinned(line).c_str())}});
  }
  for (const ImageView::Bank& bank : view.mustVary) {
    if (!checks.OneValue(bank.offset, bank.size, value)) continue;
    Add(dialog, pane,
        {FindingKind::Content,
         Format("Content check: %s of %s reads %s in every byte.", bank.name.c_str(), view.what.c_str(),
                ValueText(value).c_str()),
         {Format("%s: %s of %s reads %s in every byte (not selected, or nothing answers)", allData.c_str(),
                 bank.name.c_str(), view.what.c_str(), ValueText(value).c_str())}});
  }
}

void RunVerdict::CheckRam(OperationHost& dialog, int pane, const ImageChecks& checks, const ImageView& view,
                          uint8_t dataMask, const std::function<bool(int bit)>& open) {
  if (checks.Size() == 0) return;
  // A blank or constant RAM is what a fresh battery or a cleared save looks like.
  const uint8_t constant = checks.ConstantBits();
  if ((constant & dataMask) == dataMask) {
    dialog.AppendToPane(pane, Format("%s reads %02X in every cell (blank, or never written).\r\n",
                                     Capitalized(view.what).c_str(), checks.ConstantValue() & dataMask));
    return;
  }
  const uint32_t mirrored = checks.MirroredBits();
  for (int bit = 0; bit < 32; ++bit) {
    if (!((mirrored >> bit) & 1) || (uint64_t{1} << bit) >= checks.Size()) continue;
    const EdgeSignal line = view.address(bit);
    if (open && !open(bit)) {
      dialog.AppendToPane(pane, Format("%s holds the same bytes in both halves %s selects: the game keeps its save "
                                       "twice (a cell written there did not show in the other half).\r\n",
                                       Capitalized(view.what).c_str(), line.name.c_str()));
      continue;
    }
    Add(dialog, pane,
        {FindingKind::Cartridge,
         Format("Content check: every byte of %s with %s set equals the byte with %s clear: %s.", view.what.c_str(),
                line.name.c_str(), line.name.c_str(),
                open ? "a cell written there showed in the other half too, so the line is open"
                     : "an address line may be open"),
         {Format("%s: the two halves of %s it selects are one (open)", Pinned(line).c_str(), view.what.c_str())}});
  }
}

void RunVerdict::CheckSample(OperationHost& dialog, int pane, const std::vector<uint8_t>& sample, int bus) {
  const SampledLines lines = JudgeSampledLines(sample);
  if (!lines.judged) return;
  for (int bit = 0; bit < 8; ++bit) {
    if (!((lines.constant >> bit) & 1)) continue;
    const EdgeSignal line = edge_.data(bus, bit);
    const int level = (lines.value >> bit) & 1;
    Add(dialog, pane,
        {FindingKind::Content,
         Format("Content check: %s is %d in every byte sampled from the ROM.", line.name.c_str(), level),
         {Format("%s: %d in every byte sampled from the ROM (stuck, or not connected)", Pinned(line).c_str(),
                 level)}});
  }
  AddEqualLines(dialog, pane, lines.equal, bus, "every byte sampled from the ROM");
}

bool RunVerdict::Doubtful() const {
  for (const Finding& f : findings_) {
    if (f.kind == FindingKind::Note) continue;
    if (OutweighedByDat(f.kind) && datMatched_) continue;
    return true;
  }
  return false;
}

std::vector<std::string> RunVerdict::ContactLines() const {
  std::vector<std::string> contacts;
  for (const Finding& f : findings_) contacts.insert(contacts.end(), f.contacts.begin(), f.contacts.end());
  for (int bus = 0; bus < 2; ++bus) {
    const RereadBits& r = rereads_[size_t(bus)];
    for (int bit = 0; bit < 8; ++bit) {
      const int n = r.perBit[size_t(bit)];
      if (n == 0) continue;
      contacts.push_back(Format("%s: differed in %d of %d re-read byte%s", Pinned(edge_.data(bus, bit)).c_str(), n,
                                r.bytes, r.bytes == 1 ? "" : "s"));
    }
  }
  return contacts;
}

std::string RunVerdict::ClosingText(bool always) const {
  std::string text;
  bool outweighed = false;
  for (const Finding& f : findings_) outweighed = outweighed || (datMatched_ && OutweighedByDat(f.kind));
  if (outweighed)
    text += "The DAT match vouches for the dump: the content findings above do not count against it.\r\n";
  const std::vector<std::string> contacts = ContactLines();
  if (contacts.empty()) return always ? text + "Contacts: no fault seen\r\n" : text;
  text += "Contacts:\r\n";
  for (const std::string& c : contacts) text += "  " + c + "\r\n";
  return text;
}

DumpSummary RunVerdict::Summary() const {
  DumpSummary s = summary_;
  s.doubtful = Doubtful();
  s.reasons.clear();
  // The summary leads with the cause rather than its echo: what the cartridge did and what
  // its bytes show come before a database's word, and a checksum that does not add up
  // (which any of them explains) comes last.
  const auto rank = [](FindingKind kind) {
    switch (kind) {
      case FindingKind::Cartridge: return 0;
      case FindingKind::Content: return 1;
      case FindingKind::Database: return 2;
      case FindingKind::Checksum: return 3;
      case FindingKind::Note: return 4;
    }
    return 4;
  };
  std::vector<const Finding*> ranked;
  for (const Finding& f : findings_) ranked.push_back(&f);
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](const Finding* a, const Finding* b) { return rank(a->kind) < rank(b->kind); });
  std::vector<std::string> contacts;
  for (const Finding* f : ranked) {
    contacts.insert(contacts.end(), f->contacts.begin(), f->contacts.end());
    if (f->kind == FindingKind::Note || f->line.empty() || (OutweighedByDat(f->kind) && datMatched_)) continue;
    s.reasons.push_back(f->line);
  }
  // The data bits that needed re-reads, after the findings' own lines (as in the report).
  const std::vector<std::string> all = ContactLines();
  size_t own = 0;
  for (const Finding& f : findings_) own += f.contacts.size();
  contacts.insert(contacts.end(), all.begin() + std::ptrdiff_t(own), all.end());
  if (contacts.empty()) {
    s.contacts = "Contacts: no fault seen";
  } else {
    s.contacts = "Contacts: " + contacts.front();
    if (contacts.size() > 1)
      s.contacts += Format(" (and %zu more in the full report)", contacts.size() - 1);
  }
  SettleVerdict(s);
  return s;
}

void RunVerdict::Close(OperationHost& dialog, int pane, JobFile* file, bool always) {
  closed_ = true;
  const std::string text = ClosingText(always);
  if (!text.empty()) dialog.AppendToPane(pane, text);
  if (reported_) dialog.NoteSummary(Summary());
  if (!Doubtful()) return;
  dialog.NoteDoubtful();
  if (file && file->HoldsOutput() &&
      dialog.MessageBox(kKeepDoubtfulText, kDoubtfulCaption, BoxKind::KeepDoubtful) != BoxAnswer::Yes)
    file->HoldBack();
}

}  // namespace ostrel
