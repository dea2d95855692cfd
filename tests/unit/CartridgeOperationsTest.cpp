// The three systems' tables of operations, which the dialogs' buttons and the terminal's
// dispatch both read, and the checks both make before a start.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FakeHost.h"
#include "core/Settings.h"
#include "gb/GbControls.h"
#include "gb/GbOperations.h"
#include "nes/NesCartridge.h"
#include "nes/NesControls.h"
#include "snes/SnesControls.h"
#include "snes/SnesOperations.h"

namespace ostrel {
namespace {

using testing::FakeHost;

const CartridgeSystem* Systems[] = {&NesSystem(), &SnesSystem(), &GbSystem()};

class CartridgeOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override { TheSettings().Warnings = 1; }
  void TearDown() override { TheSettings().Warnings = 1; }
};

// What the dispatch and the button loop rely on: one row per word, the FILE word first
// (the terminal puts it in the row's field), a text for every button, one row per code.
TEST_F(CartridgeOperationsTest, RowsAreWhatBothFrontEndsRead) {
  for (const CartridgeSystem* system : Systems) {
    SCOPED_TRACE(system->word);
    std::set<std::string> words;
    std::set<std::pair<std::string, int>> codes;
    for (const CartridgeOperation& op : system->operations) {
      SCOPED_TRACE(op.word);
      EXPECT_TRUE(words.insert(op.word).second);
      EXPECT_TRUE(!op.fileField || std::string(op.words).starts_with("FILE"));
      EXPECT_TRUE(!op.button || (op.job && op.idleText && *op.idleText));
      if (!op.job) continue;
      EXPECT_TRUE(codes.insert({FamilyOf(*system, op).Name(op.code), op.code}).second);
      EXPECT_EQ(FindOperation(*system, op.code), &op);
      EXPECT_EQ(FindOperation(*system, op.word), &op);
    }
  }
}

// The start checks, as the window's buttons and the terminal make them: an unsupported
// mapper is refused with its line in the Status pane before any question; a warning
// answered No starts nothing.
TEST_F(CartridgeOperationsTest, StartChecksRefuseAndAskAlike) {
  const std::string refusal6 = "\r\n\r\niNES Memory Mapper #6 Not Supported Yet!";
  struct Case {
    const CartridgeSystem& system;
    const char* word;
    const char* mapper;  // the NES dialog's mapper box
    BoxAnswer answer;
    StartCheck expected;
    int pane;
    std::string paneText;
    size_t boxes;
  } cases[] = {
      {NesSystem(), "analyze", "6", BoxAnswer::Yes, StartCheck::Unsupported, IDC_NES_STATUS, refusal6, 0},
      {NesSystem(), "save", "6", BoxAnswer::Yes, StartCheck::Unsupported, IDC_NES_STATUS, refusal6, 0},
      {NesSystem(), "analyze", "1", BoxAnswer::Yes, StartCheck::Go, IDC_NES_STATUS, "", 0},
      // The battery RAM tools work on the board the boxes name, supported or not.
      {NesSystem(), "sram-save", "6", BoxAnswer::Yes, StartCheck::Go, IDC_NES_STATUS, "", 0},
      {NesSystem(), "sram-clear", "6", BoxAnswer::No, StartCheck::NotConfirmed, IDC_NES_STATUS, "", 1},
      {SnesSystem(), "sram-test", "", BoxAnswer::No, StartCheck::NotConfirmed, IDC_SNES_STATUS, "", 1},
      {SnesSystem(), "sram-restore", "", BoxAnswer::Yes, StartCheck::Go, IDC_SNES_STATUS, "", 1},
      {SnesSystem(), "save", "", BoxAnswer::No, StartCheck::Go, IDC_SNES_STATUS, "", 0},
      {GbSystem(), "sram-clear", "", BoxAnswer::No, StartCheck::NotConfirmed, IDC_GB_STATUS, "", 1},
      {GbSystem(), "rtc", "", BoxAnswer::No, StartCheck::Go, IDC_GB_STATUS, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system.word) + " " + c.word);
    FakeHost host;
    host.SetText(IDC_NES_MAPPER, c.mapper);
    host.Answer(c.answer);
    const CartridgeOperation* op = FindOperation(c.system, c.word);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(CheckBeforeStart(c.system, *op, host), c.expected);
    EXPECT_EQ(host.Pane(c.pane), c.paneText);
    ASSERT_EQ(host.Boxes().size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(host.Boxes()[0].caption, c.system.warningCaption);
    }
  }
}

TEST_F(CartridgeOperationsTest, VerifyRequestFromButtonsAndWords) {
  struct Case {
    int checked;  // the one radio button checked, 0 for none
    const char* word;
    VerifyLevel level;
  } cases[] = {
      {IDC_VERIFY_NONE, "none", kVerifyNone},
      {IDC_VERIFY, "verify", kVerifyOnce},
      {IDC_VERIFY_X2, "x2", kVerifyTwice},
      {0, nullptr, kVerifyOnce},  // a group nobody set: Verify, as every front end starts
  };
  for (const Case& c : cases) {
    FakeHost host;
    if (c.checked) host.SetChecked(c.checked, true);
    EXPECT_EQ(VerifyRequestOf(host).level, c.level) << c.checked;
    if (c.word) {
      ASSERT_TRUE(VerifyRequestFor(c.word).has_value()) << c.word;
      EXPECT_EQ(VerifyRequestFor(c.word)->level, c.level) << c.word;
    }
  }
  for (const char* word : {"", "X2", "twice", "verify "}) EXPECT_FALSE(VerifyRequestFor(word).has_value()) << word;
}

}  // namespace
}  // namespace ostrel
