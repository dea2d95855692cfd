// The field texts and repairs of the port and output-buffer views.
#include <gtest/gtest.h>

#include "diag/PortGroup.h"

namespace ostrel {
namespace {

TEST(DebugPortFieldsTest, LabelsAndCaption) {
  EXPECT_EQ(PinRangeText(33, 40), "(33 .. 40)");
  EXPECT_EQ(PinRangeText(49, 52), "(49 .. 52)");
  EXPECT_EQ(OutputBufferCaption("Output Buffer", 1), "Output Buffer (1 .. 8)");
}

TEST(DebugPortFieldsTest, HexTextIsTwoUpperCaseDigits) {
  EXPECT_EQ(HexFieldText(0), "00");
  EXPECT_EQ(HexFieldText(10), "0A");
  EXPECT_EQ(HexFieldText(255), "FF");
  EXPECT_EQ(HexFieldText(0xF), "0F");
}

TEST(DebugPortFieldsTest, HexFieldReadsAtMostTwoDigits) {
  struct Case {
    const char* text;
    unsigned value;
  };
  const Case cases[] = {{"FF", 255}, {"0a", 10}, {"7", 7}, {"", 0}, {"G1", 0}, {"1FF", 0x1F}};
  for (const Case& c : cases) EXPECT_EQ(HexFieldValue(c.text), c.value) << c.text;
}

TEST(DebugPortFieldsTest, DecimalFieldValue) {
  EXPECT_EQ(DecimalFieldValue("255"), 255u);
  EXPECT_EQ(DecimalFieldValue(""), 0u);
  EXPECT_EQ(DecimalFieldValue("0"), 0u);
}

TEST(DebugPortFieldsTest, BitBoxRepair) {
  struct Case {
    const char* text;
    std::optional<std::string> repaired;
  };
  const Case cases[] = {
      {"", std::nullopt}, {"0", "0"}, {"1", "1"}, {"7", "1"}, {"10", "1"}, {"00", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(BitBoxRepair(c.text), c.repaired) << c.text;
}

TEST(DebugPortFieldsTest, DecimalRepairClampsToTheMaximum) {
  struct Case {
    const char* text;
    unsigned maximum;
    std::optional<std::string> repaired;
  };
  const Case cases[] = {
      {"300", 255, "255"},      {"255", 255, std::nullopt}, {"20", 15, "15"},
      {"15", 15, std::nullopt}, {"", 255, std::nullopt},    {"99999999999999999999999", 255, "255"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalRepair(c.text, c.maximum), c.repaired) << c.text;
}

TEST(DebugPortFieldsTest, BitText) {
  EXPECT_EQ(BitText(0x80, 7), "1");
  EXPECT_EQ(BitText(0x80, 6), "0");
  EXPECT_EQ(BitText(0x05, 0), "1");
}

}  // namespace
}  // namespace ostrel
