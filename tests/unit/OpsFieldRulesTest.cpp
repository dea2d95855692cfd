#include <gtest/gtest.h>

#include "FakeHost.h"
#include "worker/FieldRules.h"
#include "text/Format.h"

namespace ostrel {
namespace {

TEST(EnsureExtension, CompletesNames) {
  struct Case {
    const char* in;
    const char* ext;
    const char* out;
  } cases[] = {
      {"Game.NES", "nes", "game.nes"},
      {"game", "nes", "game.nes"},
      {"game.nes.bak", "nes", "game.nes.bak.nes"},
      {"", "nes", ".nes"},
      {"C:\\DUMPS\\Zelda", "nes", "c:\\dumps\\zelda.nes"},
      {"es", "NES", "es.nes"},        // shorter than the dotted extension
      {"/tmp/Save.SRM", "srm", "/tmp/save.srm"},
      {"/home/Ann/Dumps/Zelda", "nes", "/home/Ann/Dumps/zelda.nes"},  // folders keep their case
      {"/home/Ann/", "nes", "/home/Ann/.nes"},
      {"/x.nes/", "nes", "/x.nes/.nes"},  // the folder's ending does not count
      {"gamenes", "nes", "gamenes.nes"},  // the dot counts
  };
  for (const auto& c : cases) EXPECT_EQ(EnsureExtensionText(c.in, c.ext), c.out) << c.in;
}

TEST(EnsureExtension, WritesTheNameBackIntoTheField) {
  testing::FakeHost host;
  host.SetText(1320, "C:\\DUMPS\\Zelda");
  EXPECT_EQ(EnsureExtension(host, 1320, "nes"), "c:\\dumps\\zelda.nes");
  EXPECT_EQ(host.ControlText(1320), "c:\\dumps\\zelda.nes");
}

TEST(NormalizeHexField, FollowsTheRule) {
  struct Case {
    const char* in;
    int width;
    uint32_t max;
    bool zeroFill;
    const char* out;  // nullptr: left alone
  } cases[] = {
      {"12ABC", 6, 0xFFFFFF, false, nullptr},
      {"12ABCD", 6, 0xFFFFFF, false, "12ABCD"},
      {"12ABCDE", 6, 0xFFFFFF, false, "FFFFFF"},
      {"00000G", 6, 0xFFFFFF, false, "00000F"},
      {"12abcd", 6, 0xFFFFFF, false, "12ABCD"},
      {"1F", 6, 0xFFFFFF, true, "00001F"},
      {"", 6, 0xFFFFFF, true, "000000"},
      {"", 6, 0xFFFFFF, false, nullptr},
      {"1FF", 2, 0xFFFF, false, "1FF"},   // wider than width but within the maximum
      {"1A", 2, 15, false, "0F"},         // half-port field
      {"300", 2, 255, false, "FF"},
      {"7", 2, 255, false, nullptr},      // one character: typing goes on
      {"G7", 2, 255, false, "F7"},
      {"ZZ", 4, 0xFFFF, true, "00FF"},    // zero fill, then the bad characters become F
      {"1000000000", 6, 0xFFFFFF, false, "FFFFFF"},  // nine digits read, above 32 bits
  };
  for (const auto& c : cases) {
    auto got = NormalizeHexText(c.in, c.width, c.max, 0, c.zeroFill);
    if (c.out == nullptr)
      EXPECT_FALSE(got.has_value()) << c.in;
    else
      EXPECT_EQ(got.value_or("<untouched>"), c.out) << c.in;
  }
}

TEST(NormalizeHexField, AppliesTheMinimum) {
  EXPECT_EQ(NormalizeHexText("01", 2, 255, 0x10, false).value(), "10");
}

TEST(NormalizeHexField, LeavesAShortFieldUntouched) {
  testing::FakeHost host;
  host.SetText(1267, "12ab");
  NormalizeHexField(host, 1267, 6, 0xFFFFFF, 0, false);
  EXPECT_EQ(host.ControlText(1267), "12ab");
  NormalizeHexField(host, 1267, 6, 0xFFFFFF, 0, true);
  EXPECT_EQ(host.ControlText(1267), "0012AB");
}

TEST(Format, UsesPrintfFormatsVerbatim) {
  EXPECT_EQ(Format("ERROR --> Expected: 0x%02X - Got: 0x%02X\r\n", 1, 0),
            "ERROR --> Expected: 0x01 - Got: 0x00\r\n");
  EXPECT_EQ(Format("%06X", 0xABC), "000ABC");
  std::string longer(600, 'x');
  EXPECT_EQ(Format("%s!", longer.c_str()), longer + "!");
}

}  // namespace
}  // namespace ostrel
