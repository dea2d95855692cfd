#pragma once
// Re-reads of a byte whose reads disagreed: it is read again until three reads in
// a row give the same value, at most kMaxRereads times. Shared by the cartridge
// dumps and the header reads.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel {

inline constexpr int kMaxRereads = 16;
inline constexpr int kAgreeingReads = 3;

struct SettledByte {
  bool settled = false;
  uint8_t value = 0;
  std::vector<uint8_t> seen;  // every value read, the disagreeing ones first
};

// Which data bits disagreed in the reads of the bytes that needed re-reads: a worn
// contact shows as one bit far more often than the others.
struct RereadBits {
  int bytes = 0;
  std::array<int, 8> perBit{};
  // Counts the bits in which any read of `s` differed from the value it settled on
  // (from the other reads when it never settled).
  void Note(const SettledByte& s);
};

// Reads with `read` until the last three re-reads agree or kMaxRereads were made.
// `seen` holds the values already read that disagreed.
SettledByte SettleByte(std::vector<uint8_t> seen, const std::function<uint8_t()>& read);

// "5A 5B 5A": the values seen, as the pane lines show them.
std::string SeenText(const std::vector<uint8_t>& seen);

// The Status lines of the re-reads. `where` names the byte ("Address 0x00FFC0").
std::string SettledLine(const std::string& where, const SettledByte& s);
std::string UnsettledLine(const std::string& where, const SettledByte& s);
// "3 bytes needed re-reads; ..."; empty for none.
std::string RereadCountLine(int bytes);
inline constexpr const char* kNotVerifiedLine =
    "The dump was read once and not verified (Verify: None).\r\n";

// Two passes over one block compared byte by byte. Every byte where they differ
// is settled with `reread(index)`; `first` takes the settled value and `report`
// hears of it. Stops at the first byte that never settles.
struct BlockCheck {
  int rereadBytes = 0;  // bytes that needed re-reads
  bool settled = true;
  size_t failedIndex = 0;  // the byte that never settled
  SettledByte failed;
};
BlockCheck SettleBlock(std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                       const std::function<uint8_t(size_t index)>& reread,
                       const std::function<void(size_t index, const SettledByte&)>& report);

// Reads `n` bytes with `read(index)` in two passes, one after the other, and
// settles the bytes where they differ as SettleBlock does; `block` gets the bytes.
BlockCheck ReadTwiceSettled(std::vector<uint8_t>& block, size_t n, const std::function<uint8_t(size_t index)>& read,
                            const std::function<void(size_t index, const SettledByte&)>& report);

}  // namespace ostrel
