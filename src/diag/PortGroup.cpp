#include "diag/PortGroup.h"

#include <cctype>

#include "text/Format.h"

namespace ostrel {

namespace {

// Reads leading decimal digits, saturating far above any field's maximum so a
// long run of digits still counts as "too large" rather than wrapping.
bool ReadDecimal(const std::string& text, unsigned long long& value) {
  constexpr unsigned long long kCeiling = 1ull << 40;
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t start = i;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value < kCeiling) value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return i > start;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

std::string PinRangeText(int first, int last) {
  return Format("(%d .. %d)", first, last);
}

std::string OutputBufferCaption(const std::string& title, int firstPin) {
  return Format("%s (%d .. %d)", title.c_str(), firstPin, firstPin + 7);
}

std::string HexFieldText(unsigned value) {
  return Format("%02X", value);
}

unsigned HexFieldValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  unsigned value = 0;
  for (int digits = 0; digits < 2 && i < text.size(); ++digits, ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0) break;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return value;
}

unsigned DecimalFieldValue(const std::string& text) {
  unsigned long long value = 0;
  if (!ReadDecimal(text, value) || value > 0xFFFFFFFFull) return 0;
  return static_cast<unsigned>(value);
}

std::string BitText(unsigned value, int bit) {
  return ((value >> bit) & 1u) ? "1" : "0";
}

std::optional<std::string> BitBoxRepair(const std::string& text) {
  if (text.empty()) return std::nullopt;
  unsigned long long value = 0;
  ReadDecimal(text, value);
  return std::string(value != 0 ? "1" : "0");
}

std::optional<std::string> DecimalRepair(const std::string& text, unsigned maximum) {
  unsigned long long value = 0;
  if (!ReadDecimal(text, value) || value <= maximum) return std::nullopt;
  return Format("%u", maximum);
}

}  // namespace ostrel
