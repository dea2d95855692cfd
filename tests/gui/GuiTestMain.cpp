// Dialog tests run offscreen under one QApplication. Settings go to a scratch directory so a
// test run never touches the user's own preferences, and every test begins as a first run:
// nothing remembered of the dialogs an earlier test opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/PreferencesDlg.h"
#include "core/Settings.h"
#include "ui/Controls.h"

namespace {
class FirstRun final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { ostrel::TheSettings().SetRememberedValues({}); }
};
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir config;
  setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  ostrel::InitOstrelResources();
  ostrel::InstallPreferences();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FirstRun);
  return RUN_ALL_TESTS();
}
