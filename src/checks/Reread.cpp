#include "checks/Reread.h"

#include "text/Format.h"
#include "worker/OperationHost.h"

namespace ostrel {

SettledByte SettleByte(std::vector<uint8_t> seen, const std::function<uint8_t()>& read) {
  SettledByte out;
  out.seen = std::move(seen);
  int run = 0;
  uint8_t last = 0;
  for (int n = 0; n < kMaxRereads; ++n) {
    const uint8_t v = read();
    out.seen.push_back(v);
    run = (n > 0 && v == last) ? run + 1 : 1;
    last = v;
    if (run == kAgreeingReads) {
      out.settled = true;
      out.value = v;
      return out;
    }
  }
  return out;
}

void RereadBits::Note(const SettledByte& s) {
  if (s.seen.empty()) return;
  const uint8_t reference = s.settled ? s.value : s.seen.back();
  uint8_t differed = 0;
  for (uint8_t v : s.seen) differed = static_cast<uint8_t>(differed | (v ^ reference));
  ++bytes;
  for (int bit = 0; bit < 8; ++bit)
    if ((differed >> bit) & 1) ++perBit[size_t(bit)];
}

std::string SeenText(const std::vector<uint8_t>& seen) {
  std::string text;
  for (size_t i = 0; i < seen.size(); ++i) text += Format(i ? " %02X" : "%02X", seen[i]);
  return text;
}

std::string SettledLine(const std::string& where, const SettledByte& s) {
  return Format("%s read %s, kept %02X\r\n", where.c_str(), SeenText(s.seen).c_str(), s.value);
}

std::string UnsettledLine(const std::string& where, const SettledByte& s) {
  return Format("\r\n\r\n%s never read the same three times in a row: %s\r\n", where.c_str(),
                SeenText(s.seen).c_str());
}

std::string RereadCountLine(int bytes) {
  if (bytes <= 0) return {};
  return Format("%d byte%s needed re-reads; each settled on three equal reads.\r\n", bytes,
                bytes == 1 ? "" : "s");
}

BlockCheck SettleBlock(std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                       const std::function<uint8_t(size_t index)>& reread,
                       const std::function<void(size_t index, const SettledByte&)>& report) {
  BlockCheck check;
  const size_t n = first.size() < second.size() ? first.size() : second.size();
  for (size_t i = 0; i < n; ++i) {
    if (first[i] == second[i]) continue;
    SettledByte s = SettleByte({first[i], second[i]}, [&] { return reread(i); });
    ++check.rereadBytes;
    if (!s.settled) {
      check.settled = false;
      check.failedIndex = i;
      check.failed = std::move(s);
      return check;
    }
    first[i] = s.value;
    if (report) report(i, s);
  }
  return check;
}

BlockCheck ReadTwiceSettled(std::vector<uint8_t>& block, size_t n, const std::function<uint8_t(size_t index)>& read,
                            const std::function<void(size_t index, const SettledByte&)>& report) {
  block.resize(n);
  std::vector<uint8_t> second(n);
  for (size_t i = 0; i < n; ++i) block[i] = read(i);
  for (size_t i = 0; i < n; ++i) second[i] = read(i);
  return SettleBlock(block, second, read, report);
}

}  // namespace ostrel
