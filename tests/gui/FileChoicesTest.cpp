// Files where users want them, driven offscreen by control number with the scripted file
// chooser: the chooser opens in the folder a file was last chosen in (the first time the
// Documents folder, else home); once an operation has read a header with a title, that title
// names the file; each dialog brings back its file names and Verify choice when it opens again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "FakeHost.h"
#include "core/Settings.h"
#include "gb/GbControls.h"
#include "gui/gb/CGameboyDlg.h"
#include "gui/nes/CNesDlg.h"
#include "gui/snes/CSnesDlg.h"
#include "nes/NesControls.h"
#include "worker/VerifyRequest.h"
#include "sim/GbDemo.h"
#include "snes/SnesControls.h"

namespace ostrel {
namespace {

using namespace ostrel::testing;
namespace fs = std::filesystem;

// One file field of a dialog, with what the dialog does around it.
struct FileField {
  const char* what;
  const char* preset;
  std::function<std::unique_ptr<CDialog>()> open;
  int field, browse, analyze, verifyFirst, verifyTwice, status, idle;
  const char* fixedDefault;  // the name proposed without a title
  const char* titled;        // the name proposed after an analysis ("" without a title)
};

std::vector<FileField> Fields() {
  auto nes = [] { return std::make_unique<CNesDlg>(nullptr); };
  auto snes = [] { return std::make_unique<CSnesDlg>(nullptr); };
  auto gb = [] { return std::make_unique<CGameboyDlg>(nullptr); };
  return {
      {"NES image", "nes:demo", nes, IDC_NES_FILENAME, IDC_NES_BROWSE, IDC_NES_ANALYZE, IDC_VERIFY_NONE,
       IDC_VERIFY_X2, IDC_NES_STATUS, IDC_NES_MAIN_MENU, "nescart.nes", ""},
      {"SNES image", "snes:demo", snes, IDC_SNES_IMAGE_FILE, IDC_SNES_IMAGE_BROWSE, IDC_SNES_ANALYZE,
       IDC_VERIFY_NONE, IDC_VERIFY_X2, IDC_SNES_STATUS, IDC_SNES_MAIN_MENU, "snescart.smc",
       "ostrel_demo_lorom.smc"},
      {"SNES static RAM", "snes:demo", snes, IDC_SNES_SRAM_FILE, IDC_SNES_SRAM_BROWSE, IDC_SNES_ANALYZE,
       IDC_VERIFY_NONE, IDC_VERIFY_X2, IDC_SNES_STATUS, IDC_SNES_MAIN_MENU, "snessram.srm",
       "ostrel_demo_lorom.srm"},
      {"Game Boy image", "gb:demo", gb, IDC_GB_IMAGE_FILE, IDC_GB_IMAGE_BROWSE, IDC_GB_ANALYZE,
       IDC_VERIFY_NONE, IDC_VERIFY_X2, IDC_GB_STATUS, IDC_GB_MAIN_MENU, "gbcart.gb",
       "ostrel_demo.gb"},
      {"Game Boy static RAM", "gb:demo", gb, IDC_GB_SRAM_FILE, IDC_GB_SRAM_BROWSE, IDC_GB_ANALYZE,
       IDC_VERIFY_NONE, IDC_VERIFY_X2, IDC_GB_STATUS, IDC_GB_MAIN_MENU, "gbsram.grm",
       "ostrel_demo.grm"},
  };
}

class FileChoicesTest : public ::testing::Test {
 protected:
  FileChoicesTest() : previous_(fs::current_path()) {
    fs::current_path(dir.Dir());
    PinTime();
    // A home of the test's own, without a Documents folder until a test makes one.
    const char* home = std::getenv("HOME");
    home_ = home ? home : "";
    fs::create_directory("home");
    setenv("HOME", dir.Path("home").c_str(), 1);
  }
  ~FileChoicesTest() override {
    setenv("HOME", home_.c_str(), 1);
    fs::current_path(previous_);
  }

  // Opens the dialog of `f` on its bench, runs `action` in it, closes it.
  void InDialog(const FileField& f, const std::function<void(CDialog&)>& action,
                const char* preset = nullptr) {
    BenchFixture bench(preset ? preset : f.preset);
    TheSettings().Warnings = 0;  // no opening reminder
    std::unique_ptr<CDialog> dlg = f.open();
    RunModal(*dlg, [&](CDialog& d) {
      action(d);
      Click(d, f.idle);
    });
  }
  // The request of one click on the field's "..." button (answered `answer`).
  FileRequest Browse(CDialog& d, const FileField& f, std::optional<std::string> answer = std::nullopt) {
    services.fileAnswers = {answer};
    const size_t before = services.fileRequests.size();
    Click(d, f.browse);
    EXPECT_EQ(services.fileRequests.size(), before + 1);
    return services.fileRequests.empty() ? FileRequest{} : services.fileRequests.back();
  }
  void Analyze(CDialog& d, const FileField& f) {
    Click(d, f.analyze);
    ASSERT_TRUE(WaitForOperationEnd(d, f.status, f.idle, "Analyzing"));
  }

  TempDir dir;
  ScriptedServices services;
  std::string home_;
  fs::path previous_;
};

TEST_F(FileChoicesTest, TheChooserOpensInTheLastFolderUsedAndTheFirstTimeInDocumentsOrHome) {
  const FileField gbImage = Fields()[3], snesImage = Fields()[1];
  InDialog(gbImage, [&](CDialog& d) {
    EXPECT_EQ(Browse(d, gbImage).folder, dir.Path("home"));  // no Documents folder: home
    fs::create_directory("home/Documents");
    EXPECT_EQ(Browse(d, gbImage).folder, dir.Path("home/Documents"));
    fs::create_directories("Dumps/GB");
    Browse(d, gbImage, dir.Path("Dumps/GB/Tetris"));
    EXPECT_EQ(d.Text(gbImage.field), dir.Path("Dumps/GB/tetris.gb"));
    // Cleared, the field's chooser opens where the last file was chosen.
    Type(d, gbImage.field, "");
    EXPECT_EQ(Browse(d, gbImage).folder, dir.Path("Dumps/GB"));
    // A name in the field opens the chooser in its own folder (relative: from the program's).
    Type(d, gbImage.field, "Dumps/Mario");
    const FileRequest named = Browse(d, gbImage);
    EXPECT_EQ(named.folder, dir.Path("Dumps"));
    EXPECT_EQ(named.initialName, dir.Path("Dumps/mario"));
  });
  // The last folder is the program's, not the dialog's; a folder that went is passed over.
  InDialog(snesImage, [&](CDialog& d) {
    EXPECT_EQ(Browse(d, snesImage).folder, dir.Path("Dumps/GB"));
    fs::remove("Dumps/GB");
    EXPECT_EQ(Browse(d, snesImage).folder, dir.Path("home/Documents"));
  });
  EXPECT_EQ(TheSettings().Remembered("LastFolder"), dir.Path("Dumps/GB"));
}

TEST_F(FileChoicesTest, AfterAnAnalysisTheCartridgesTitleNamesTheFile) {
  for (const FileField& f : Fields()) {
    SCOPED_TRACE(f.what);
    InDialog(f, [&](CDialog& d) {
      EXPECT_EQ(Browse(d, f).initialName, f.fixedDefault);  // no header read yet
      Analyze(d, f);
      EXPECT_EQ(Browse(d, f).initialName, *f.titled ? f.titled : f.fixedDefault);
      // A name typed in the field is the user's: it is proposed, not the title.
      Type(d, f.field, "Mine");
      EXPECT_EQ(Browse(d, f).initialName, dir.Path("mine"));
    });
  }
  // A Game Boy cartridge whose header has no title keeps the fixed default.
  std::vector<uint8_t> rom = sim::GbDemoRom({});
  std::fill(rom.begin() + 0x134, rom.begin() + 0x144, 0);
  sim::GbFinishHeader(rom);
  ASSERT_TRUE(WriteFileBytes("untitled.gb", rom));
  const FileField gbImage = Fields()[3];
  InDialog(
      gbImage,
      [&](CDialog& d) {
        Type(d, gbImage.field, "");
        Analyze(d, gbImage);
        EXPECT_NE(d.Text(IDC_GB_STATISTICS).find("Game name"), std::string::npos);
        EXPECT_EQ(Browse(d, gbImage).initialName, "gbcart.gb");
      },
      "gb:untitled.gb");
}

TEST_F(FileChoicesTest, EachDialogBringsBackItsNamesAndVerifyChoice) {
  for (const FileField& f : Fields()) {
    SCOPED_TRACE(f.what);
    TheSettings().SetRememberedValues({});  // each field from a first run
    InDialog(f, [&](CDialog& d) {
      EXPECT_EQ(d.Text(f.field), "");
      EXPECT_EQ(d.RadioIndex(f.verifyFirst), kVerifyOnce);  // the first time: Verify
      Type(d, f.field, "Dumps/Kept");
      Click(d, f.verifyTwice);
    });
    InDialog(f, [&](CDialog& d) {
      EXPECT_EQ(d.Text(f.field), "Dumps/Kept");
      EXPECT_EQ(d.RadioIndex(f.verifyFirst), kVerifyTwice);
      Click(d, f.verifyFirst);  // None, for the next opening
      // The remembered name was an earlier cartridge's: once this one's title is known it is
      // proposed instead, in the remembered name's folder.
      Analyze(d, f);
      const FileRequest r = Browse(d, f);
      EXPECT_EQ(r.initialName, *f.titled ? std::string(f.titled) : dir.Path("Dumps/kept"));
      EXPECT_EQ(r.folder, dir.Path("Dumps"));
    });
    InDialog(f, [&](CDialog& d) { EXPECT_EQ(d.RadioIndex(f.verifyFirst), kVerifyNone); });
  }
  // A Save's completed name is what comes back.
  const FileField gbImage = Fields()[3];
  InDialog(gbImage, [&](CDialog& d) {
    Type(d, gbImage.field, "Tetris");
    Click(d, IDC_GB_SAVE);
    ASSERT_TRUE(WaitForOperationEnd(d, gbImage.status, gbImage.idle, "Saving"));
  });
  InDialog(gbImage, [&](CDialog& d) { EXPECT_EQ(d.Text(gbImage.field), "tetris.gb"); });
}

TEST_F(FileChoicesTest, WhatWasRememberedIsHeldToSaneValuesWhenADialogOpens) {
  TheSettings().Remember("Gameboy/ImageFile", "two\nlines");
  TheSettings().Remember("Gameboy/SramFile", "kept.grm");
  TheSettings().Remember("Gameboy/Verify", "7");
  TheSettings().Remember("Snes/Verify", "-1");
  TheSettings().Remember("Nes/Verify", "x2");
  for (const FileField& f : {Fields()[0], Fields()[1], Fields()[3]}) {
    InDialog(f, [&](CDialog& d) {
      EXPECT_EQ(d.RadioIndex(f.verifyFirst), kVerifyOnce) << f.what;
      if (f.field == IDC_GB_IMAGE_FILE) {
        EXPECT_EQ(d.Text(IDC_GB_IMAGE_FILE), "");
        EXPECT_EQ(d.Text(IDC_GB_SRAM_FILE), "kept.grm");
      }
    });
  }
}

}  // namespace
}  // namespace ostrel
