// The port-group and output-buffer views on their own, driven by control number as a user
// would: the four representations in step, the field repairs, directions and locking.
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <memory>

#include "DialogDriver.h"
#include "gui/diag/COutputBufferView.h"
#include "gui/diag/CPortGroupView.h"
#include "gui/diag/DebugTemplate.h"

namespace ostrel {
namespace {

using testing::Click;
using testing::FocusOut;
using testing::Type;

// Types more characters at the end of what the field holds.
void TypeMore(ControlWindow& w, int id, const std::string& text) {
  auto* e = qobject_cast<QLineEdit*>(w.Control(id));
  ASSERT_NE(e, nullptr);
  // Moves the cursor to the end without selecting, so the keys are added. Type empties the field
  // first and could not supply a second hex digit on its own.
  e->end(false);
  QTest::keyClicks(e, QString::fromStdString(text));
}

bool ReadOnly(ControlWindow& w, int id) {
  auto* e = qobject_cast<QLineEdit*>(w.Control(id));
  // Also false when the control is missing or is not a line edit.
  return e && e->isReadOnly();
}

std::string Bits(ControlWindow& w, int first, int count) {
  std::string bits;
  // Relies on consecutive control numbers with the most significant bit first, so the result reads
  // as a binary number: 0x5A gives "01011010". An empty box adds no character.
  for (int i = 0; i < count; ++i) bits += w.Text(first + i);
  return bits;
}

// Every field of a row: its bit boxes, decimal and hexadecimal.
std::vector<int> RowFields(int bits, int count, int dec, int hex) {
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) ids.push_back(bits + i);
  ids.push_back(dec);
  ids.push_back(hex);
  return ids;
}
const std::vector<int> kRowA = RowFields(IDC_BITS_A, 8, IDC_DEC_A, IDC_HEX_A);
const std::vector<int> kRowB = RowFields(IDC_BITS_B, 8, IDC_DEC_B, IDC_HEX_B);
const std::vector<int> kRowC = RowFields(IDC_BITS_C, 8, IDC_DEC_C, IDC_HEX_C);
// Each half of port C has four bits, so its row has six fields where a full port has ten.
const std::vector<int> kRowCHigh = RowFields(IDC_BITS_CH, 4, IDC_DEC_CH, IDC_HEX_CH);
const std::vector<int> kRowCLow = RowFields(IDC_BITS_CL, 4, IDC_DEC_CL, IDC_HEX_CL);
// In and Out pairs in the order of PortDirections: A, B, C high, C low.
const std::vector<int> kRadios = {IDC_A_IN,  IDC_A_OUT,  IDC_B_IN,  IDC_B_OUT,
                                  IDC_CH_IN, IDC_CH_OUT, IDC_CL_IN, IDC_CL_OUT};
// Port C shows either as one row or as two half rows, each with its own labels, so the tests check
// the two sets against each other.
const std::vector<int> kCRowLabels = {IDC_PINS_C, IDC_NAME_C};
const std::vector<int> kHalfLabels = {IDC_PINS_CH, IDC_PINS_CL, IDC_NAME_CH, IDC_NAME_CL};

class PortViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Large enough for the view, which reaches 15 + 489 = 504 across and 5 + 132 = 137 down.
    host_.resize(520, 150);
    view_ = std::make_unique<CPortGroupView>(&host_);
    view_->SetTitle("Harris CP8255A");
    view_->SetFirstPin(33);
    view_->Create(QRect(15, 5, 489, 132));
    host_.show();
  }
  CPortGroupView& V() { return *view_; }

  // Declared before view_ and so destroyed after it. In the other order the Qt parent would delete
  // its child first and the unique_ptr would delete it again.
  QWidget host_;
  std::unique_ptr<CPortGroupView> view_;
};

TEST_F(PortViewTest, AfterResetEverythingIsAnInputAtZero) {
  EXPECT_EQ(V().GetDirections(), (PortDirections{true, true, true, true}));
  // The order is A, B, whole C, C high, C low.
  EXPECT_EQ(V().GetValues(), (PortValues{0, 0, 0, 0, 0}));
  for (const auto* row : {&kRowA, &kRowB, &kRowC, &kRowCHigh, &kRowCLow}) {
    for (int id : *row) EXPECT_TRUE(ReadOnly(V(), id)) << id;
  }
  // Inputs make the fields read-only, but the direction buttons stay usable, since they are the
  // way to make a port editable.
  for (int id : kRadios) EXPECT_TRUE(V().IsEnabled(id)) << id;
  for (int id : kRowC) EXPECT_TRUE(V().IsShown(id)) << id;
  for (int id : kCRowLabels) EXPECT_TRUE(V().IsShown(id)) << id;
  for (int id : kRowCHigh) EXPECT_FALSE(V().IsShown(id)) << id;
  for (int id : kRowCLow) EXPECT_FALSE(V().IsShown(id)) << id;
  for (int id : kHalfLabels) EXPECT_FALSE(V().IsShown(id)) << id;
  EXPECT_EQ(Bits(V(), IDC_BITS_A, 8), "00000000");
  EXPECT_EQ(V().Text(IDC_HEX_C), "00");
  EXPECT_EQ(V().Text(IDC_PORT_GROUP_BOX), "Harris CP8255A");
}

TEST_F(PortViewTest, PinLabelsFromTheFirstPin) {
  EXPECT_EQ(V().Text(IDC_PINS_A), "(33 .. 40)");
  EXPECT_EQ(V().Text(IDC_PINS_B), "(41 .. 48)");
  EXPECT_EQ(V().Text(IDC_PINS_C), "(49 .. 56)");
  // The high half has the lower pin numbers: with first pin 33, port C starts at 33 + 16 = 49, so
  // C high is 49..52 and C low 53..56.
  EXPECT_EQ(V().Text(IDC_PINS_CH), "(49 .. 52)");
  EXPECT_EQ(V().Text(IDC_PINS_CL), "(53 .. 56)");
}

TEST_F(PortViewTest, CHighOutWithCLowInSplitsPortC) {
  // Something in C first, so the click visibly clears it.
  V().SetValues(PortValues{0, 0, 0xAB, 0x3, 0x4});
  Click(V(), IDC_CH_OUT);
  // Only C high has turned to output. The halves now differ, and that is what splits the row.
  EXPECT_EQ(V().GetDirections(), (PortDirections{true, true, false, true}));
  for (int id : kRowC) EXPECT_FALSE(V().IsShown(id)) << id;
  for (int id : kCRowLabels) EXPECT_FALSE(V().IsShown(id)) << id;
  for (int id : kRowCHigh) EXPECT_TRUE(V().IsShown(id)) << id;
  for (int id : kRowCLow) EXPECT_TRUE(V().IsShown(id)) << id;
  for (int id : kHalfLabels) EXPECT_TRUE(V().IsShown(id)) << id;
  for (int id : kRowCHigh) EXPECT_FALSE(ReadOnly(V(), id)) << id;
  for (int id : kRowCLow) EXPECT_TRUE(ReadOnly(V(), id)) << id;
  // Clicking one half clears all of port C: 0xAB, 3 and 4 all become 0, not just the high half's
  // value.
  EXPECT_EQ(V().GetValues(), (PortValues{0, 0, 0, 0, 0}));
  EXPECT_EQ(V().Text(IDC_HEX_CH), "00");

  // Both halves Out again: one row, editable.
  Click(V(), IDC_CL_OUT);
  for (int id : kRowC) EXPECT_TRUE(V().IsShown(id)) << id;
  for (int id : kRowCHigh) EXPECT_FALSE(V().IsShown(id)) << id;
  for (int id : kRowC) EXPECT_FALSE(ReadOnly(V(), id)) << id;
}

TEST_F(PortViewTest, DirectionClickClearsOnlyItsPort) {
  V().SetValues(PortValues{0x11, 0x22, 0x33, 0, 0});
  Click(V(), IDC_B_OUT);
  // Only the 0x22 of port B is gone; A and C keep their values and A stays read-only.
  EXPECT_EQ(V().GetValues(), (PortValues{0x11, 0, 0x33, 0, 0}));
  for (int id : kRowB) EXPECT_FALSE(ReadOnly(V(), id)) << id;
  for (int id : kRowA) EXPECT_TRUE(ReadOnly(V(), id)) << id;
  EXPECT_EQ(V().Text(IDC_HEX_A), "11");
  EXPECT_EQ(V().Text(IDC_HEX_B), "00");
}

TEST_F(PortViewTest, DecimalAbove255BecomesFF) {
  Click(V(), IDC_A_OUT);
  // The port must be an output first, as an input's fields are read-only. The keys arrive one at a
  // time, and it is the third digit that takes 30 to 300, past the limit of 255.
  Type(V(), IDC_DEC_A, "300");
  EXPECT_EQ(V().Text(IDC_DEC_A), "255");
  EXPECT_EQ(Bits(V(), IDC_BITS_A, 8), "11111111");
  EXPECT_EQ(V().Text(IDC_HEX_A), "FF");
  EXPECT_EQ(V().GetValues().a, 255u);
}

TEST_F(PortViewTest, HalfDecimalAbove15Becomes15) {
  Click(V(), IDC_CH_OUT);
  // Four bits hold at most 15, so 20 is cut to 15. The hex field still shows two digits.
  Type(V(), IDC_DEC_CH, "20");
  EXPECT_EQ(V().Text(IDC_DEC_CH), "15");
  EXPECT_EQ(Bits(V(), IDC_BITS_CH, 4), "1111");
  EXPECT_EQ(V().Text(IDC_HEX_CH), "0F");
}

TEST_F(PortViewTest, BitBoxTakesOnlyZeroOrOne) {
  Click(V(), IDC_A_OUT);
  // Box i of a full row is bit 7 - i, so box 5 has the weight 4. The 7 is replaced by 1, and
  // setting bit 7 afterwards gives 128 + 4 = 132, or 0x84.
  Type(V(), IDC_BITS_A + 5, "7");  // bit 2
  EXPECT_EQ(V().Text(IDC_BITS_A + 5), "1");
  EXPECT_EQ(V().Text(IDC_DEC_A), "4");
  EXPECT_EQ(V().Text(IDC_HEX_A), "04");
  Type(V(), IDC_BITS_A, "1");  // bit 7
  EXPECT_EQ(V().Text(IDC_DEC_A), "132");
  EXPECT_EQ(V().Text(IDC_HEX_A), "84");
  // Emptied, the box counts as 0 until it is left, then shows its bit again.
  Type(V(), IDC_BITS_A, "");
  EXPECT_EQ(V().Text(IDC_DEC_A), "4");
  FocusOut(V(), IDC_BITS_A);
  EXPECT_EQ(V().Text(IDC_BITS_A), "0");
}

TEST_F(PortViewTest, OneHexCharacterChangesNothingUntilTheSecond) {
  Click(V(), IDC_A_OUT);
  // A lone character stays as typed, in lower case, and the other fields keep the old value. The
  // second one completes the number: "ab" becomes AB, 10 * 16 + 11 = 171.
  Type(V(), IDC_HEX_A, "a");
  EXPECT_EQ(V().Text(IDC_HEX_A), "a");
  EXPECT_EQ(V().Text(IDC_DEC_A), "0");
  EXPECT_EQ(Bits(V(), IDC_BITS_A, 8), "00000000");
  TypeMore(V(), IDC_HEX_A, "b");
  EXPECT_EQ(V().Text(IDC_HEX_A), "AB");
  EXPECT_EQ(V().Text(IDC_DEC_A), "171");
  EXPECT_EQ(Bits(V(), IDC_BITS_A, 8), "10101011");

  // Leaving after one character restores the two-digit text of the current value.
  Type(V(), IDC_HEX_A, "7");
  EXPECT_EQ(V().Text(IDC_DEC_A), "171");
  FocusOut(V(), IDC_HEX_A);
  EXPECT_EQ(V().Text(IDC_HEX_A), "AB");
}

TEST_F(PortViewTest, HexFieldRuleClampsAndReplaces) {
  Click(V(), IDC_CH_OUT);
  // 0x1A is 26, above the 15 a half can hold, so it becomes 0F.
  Type(V(), IDC_HEX_CH, "1A");
  EXPECT_EQ(V().Text(IDC_HEX_CH), "0F");
  EXPECT_EQ(V().Text(IDC_DEC_CH), "15");
  Click(V(), IDC_A_OUT);
  // G is no hex digit and is replaced by F, giving 0xF1 = 15 * 16 + 1 = 241.
  Type(V(), IDC_HEX_A, "G1");
  EXPECT_EQ(V().Text(IDC_HEX_A), "F1");
  EXPECT_EQ(V().Text(IDC_DEC_A), "241");
}

TEST_F(PortViewTest, LeavingAnEmptiedDecimalRestoresIt) {
  Click(V(), IDC_A_OUT);
  Type(V(), IDC_HEX_A, "3C");
  // Unlike an empty bit box, which counts as 0 at once, an empty decimal leaves the value alone.
  // Leaving the field writes 0x3C back as 60.
  Type(V(), IDC_DEC_A, "");
  EXPECT_EQ(V().Text(IDC_HEX_A), "3C");  // an empty decimal changes nothing yet
  FocusOut(V(), IDC_DEC_A);
  EXPECT_EQ(V().Text(IDC_DEC_A), "60");
  EXPECT_EQ(Bits(V(), IDC_BITS_A, 8), "00111100");
}

TEST_F(PortViewTest, HalfRowBitsMakeTheirHalfValue) {
  Click(V(), IDC_CL_OUT);
  Type(V(), IDC_BITS_CL, "1");      // bit 3 of C low
  Type(V(), IDC_BITS_CL + 3, "5");  // bit 0
  EXPECT_EQ(V().Text(IDC_BITS_CL + 3), "1");
  // Bits 3 and 0 make 8 + 1 = 9. The value goes to the C low field only; whole C and C high stay
  // 0.
  EXPECT_EQ(V().GetValues(), (PortValues{0, 0, 0, 0, 9}));
  EXPECT_EQ(V().Text(IDC_HEX_CL), "09");
  EXPECT_EQ(V().Text(IDC_HEX_CH), "00");
}

TEST_F(PortViewTest, LockedIsADisplayOnly) {
  Click(V(), IDC_A_OUT);
  Click(V(), IDC_CL_OUT);
  V().SetLocked(true);
  // SetLocked is followed by UpdateControlStates before the fields and buttons are checked.
  V().UpdateControlStates();
  for (const auto* row : {&kRowA, &kRowB, &kRowC, &kRowCHigh, &kRowCLow}) {
    for (int id : *row) EXPECT_TRUE(ReadOnly(V(), id)) << id;
  }
  for (int id : kRadios) EXPECT_FALSE(V().IsEnabled(id)) << id;
  // Port A is an output here, so only the lock keeps the 9 from becoming its value.
  Type(V(), IDC_DEC_A, "9");
  EXPECT_EQ(V().GetValues().a, 0u);
  // Reset lifts the lock as well and turns the two outputs back into inputs.
  V().Reset();
  EXPECT_FALSE(V().Locked());
  for (int id : kRadios) EXPECT_TRUE(V().IsEnabled(id)) << id;
  EXPECT_EQ(V().GetDirections(), (PortDirections{true, true, true, true}));
}

TEST_F(PortViewTest, SetValuesShowsEveryRepresentation) {
  // Whole C and its halves are kept apart: 0x80 would split into 8 and 0, yet the half rows show
  // the 9 and 6 they were given, even while hidden.
  V().SetValues(PortValues{0x5A, 0x01, 0x80, 0x9, 0x6});
  EXPECT_EQ(Bits(V(), IDC_BITS_A, 8), "01011010");
  EXPECT_EQ(Bits(V(), IDC_BITS_B, 8), "00000001");
  EXPECT_EQ(Bits(V(), IDC_BITS_C, 8), "10000000");
  EXPECT_EQ(Bits(V(), IDC_BITS_CH, 4), "1001");
  EXPECT_EQ(Bits(V(), IDC_BITS_CL, 4), "0110");
  EXPECT_EQ(V().Text(IDC_HEX_A), "5A");
  EXPECT_EQ(V().Text(IDC_HEX_CL), "06");
  EXPECT_EQ(V().Text(IDC_DEC_C), "128");
}

// The output buffer is one eight-bit value without directions, so its fields can be edited
// straight after Create, with no button clicked first.
class OutputViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.resize(300, 100);
    view_ = std::make_unique<COutputBufferView>(&host_);
    view_->SetTitle("Output Buffer");
    view_->SetFirstPin(1);
    view_->Create(QRect(15, 5, 264, 72));
    host_.show();
  }
  COutputBufferView& V() { return *view_; }

  // Declared before view_ for the same reason as in PortViewTest: the view has to go first.
  QWidget host_;
  std::unique_ptr<COutputBufferView> view_;
};

TEST_F(OutputViewTest, CaptionAndResetState) {
  // The view adds the pin range to the title itself, eight pins from the first one.
  EXPECT_EQ(V().Text(IDC_OUTPUT_BOX), "Output Buffer (1 .. 8)");
  EXPECT_EQ(V().GetValue(), 0u);
  EXPECT_EQ(Bits(V(), IDC_OUTPUT_BITS, 8), "00000000");
  EXPECT_EQ(V().Text(IDC_OUTPUT_HEX), "00");
  EXPECT_FALSE(ReadOnly(V(), IDC_OUTPUT_DEC));
}

TEST_F(OutputViewTest, EditsKeepTheRepresentationsInStep) {
  Type(V(), IDC_OUTPUT_DEC, "300");
  EXPECT_EQ(V().Text(IDC_OUTPUT_DEC), "255");
  EXPECT_EQ(V().Text(IDC_OUTPUT_HEX), "FF");
  EXPECT_EQ(Bits(V(), IDC_OUTPUT_BITS, 8), "11111111");

  // The 9 is taken as 1, which the bit already was after 0xFF. Clearing bit 6 then leaves 255 - 64
  // = 191, or 0xBF.
  Type(V(), IDC_OUTPUT_BITS, "9");  // bit 7 stays 1
  Type(V(), IDC_OUTPUT_BITS + 1, "0");
  EXPECT_EQ(V().Text(IDC_OUTPUT_BITS), "1");
  EXPECT_EQ(V().GetValue(), 0xBFu);
  EXPECT_EQ(V().Text(IDC_OUTPUT_HEX), "BF");

  Type(V(), IDC_OUTPUT_HEX, "c");
  EXPECT_EQ(V().GetValue(), 0xBFu);
  TypeMore(V(), IDC_OUTPUT_HEX, "3");
  EXPECT_EQ(V().GetValue(), 0xC3u);
  EXPECT_EQ(Bits(V(), IDC_OUTPUT_BITS, 8), "11000011");

  // A single digit is never taken over, so leaving the field brings back C3 from the unchanged
  // value.
  Type(V(), IDC_OUTPUT_HEX, "1");
  FocusOut(V(), IDC_OUTPUT_HEX);
  EXPECT_EQ(V().Text(IDC_OUTPUT_HEX), "C3");
}

TEST_F(OutputViewTest, LeavingAFieldRepairsIt) {
  Type(V(), IDC_OUTPUT_HEX, "3C");
  Type(V(), IDC_OUTPUT_DEC, "");
  EXPECT_EQ(V().Text(IDC_OUTPUT_HEX), "3C");  // an empty decimal changes nothing yet
  FocusOut(V(), IDC_OUTPUT_DEC);
  EXPECT_EQ(V().Text(IDC_OUTPUT_DEC), "60");

  Type(V(), IDC_OUTPUT_BITS + 2, "");  // bit 5, counted as 0 while empty
  // 0x3C without bit 5 (0x20) is 0x1C. Leaving the box then shows the 0 it already counted as.
  EXPECT_EQ(V().GetValue(), 0x1Cu);
  EXPECT_EQ(V().Text(IDC_OUTPUT_HEX), "1C");
  FocusOut(V(), IDC_OUTPUT_BITS + 2);
  EXPECT_EQ(V().Text(IDC_OUTPUT_BITS + 2), "0");
  EXPECT_EQ(Bits(V(), IDC_OUTPUT_BITS, 8), "00011100");
}

TEST_F(OutputViewTest, LockedMakesEveryFieldReadOnly) {
  V().SetLocked(true);
  V().UpdateReadOnly();
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(ReadOnly(V(), IDC_OUTPUT_BITS + i));
  EXPECT_TRUE(ReadOnly(V(), IDC_OUTPUT_DEC));
  EXPECT_TRUE(ReadOnly(V(), IDC_OUTPUT_HEX));
  // The lock stops typing but not SetValue, so a locked view can still display values, as the
  // debug test dialog has it do.
  V().SetValue(0x81);
  EXPECT_EQ(Bits(V(), IDC_OUTPUT_BITS, 8), "10000001");
  EXPECT_EQ(V().Text(IDC_OUTPUT_HEX), "81");
  // Reset both unlocks the fields and sets the value back to 0.
  V().Reset();
  EXPECT_FALSE(ReadOnly(V(), IDC_OUTPUT_DEC));
  EXPECT_EQ(V().GetValue(), 0u);
}

}  // namespace
}  // namespace ostrel
