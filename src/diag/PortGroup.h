#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "card/Registers.h"

namespace ostrel {

// Directions of one 8255 as the port view offers them: port C is chosen by halves.
struct PortDirections {
  bool aIn = true;
  bool bIn = true;
  bool cHighIn = true;
  bool cLowIn = true;
  bool operator==(const PortDirections&) const = default;
};

// The five values a port view holds, as its decimal fields show them.
struct PortValues {
  unsigned a = 0;
  unsigned b = 0;
  unsigned c = 0;
  unsigned cHigh = 0;
  unsigned cLow = 0;
  bool operator==(const PortValues&) const = default;
};

// The registers behind one 8255.
struct PortGroupRegisters {
  int portA;
  int portB;
  int portC;
  int control;
};

inline constexpr PortGroupRegisters kFirstPpiRegisters{PPI_A_PORT_A, PPI_A_PORT_B, PPI_A_PORT_C,
                                                       PPI_A_CONTROL};
inline constexpr PortGroupRegisters kSecondPpiRegisters{PPI_B_PORT_A, PPI_B_PORT_B, PPI_B_PORT_C,
                                                        PPI_B_CONTROL};

// Titles and first pins of the card's three line groups, as both diagnostics
// panels label them.
inline constexpr const char* kFirstPpiTitle = "Harris CP8255A";
inline constexpr const char* kSecondPpiTitle = "Harris CP8255B";
inline constexpr const char* kOutputBufferTitle = "Output Buffer";
inline constexpr int kFirstPpiFirstPin = 33;
inline constexpr int kSecondPpiFirstPin = 9;
inline constexpr int kOutputBufferFirstPin = 1;

inline constexpr unsigned kByteMaximum = 255;
inline constexpr unsigned kNibbleMaximum = 15;

// Field texts shared by the two views.

// A row's pin label: "(%d .. %d)".
std::string PinRangeText(int first, int last);
// The output view's group box: "%s (%d .. %d)" with title, p, p + 7.
std::string OutputBufferCaption(const std::string& title, int firstPin);
// A hexadecimal field's text for a value: two upper-case digits ("0A", "FF").
std::string HexFieldText(unsigned value);
// A hexadecimal field read back as "%02x" reads it: at most two digits, 0 when
// nothing readable is there.
unsigned HexFieldValue(const std::string& text);
// A digits-only field read as an unsigned number; 0 when empty or unreadable.
unsigned DecimalFieldValue(const std::string& text);
// A bit box's text for one bit: "0" or "1".
std::string BitText(unsigned value, int bit);

// What a user edit turns a field into; nullopt = leave the text as it is.
// A bit box: any non-zero number becomes "1", zero becomes "0".
std::optional<std::string> BitBoxRepair(const std::string& text);
// A decimal field: a value above `maximum` becomes `maximum`.
std::optional<std::string> DecimalRepair(const std::string& text, unsigned maximum);

}  // namespace ostrel
