#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "core/Settings.h"

namespace ostrel {
namespace {

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    TheSettings().CardAddress = 7;
    TheSettings().PulsateDelay = 7;
    TheSettings().Warnings = 7;
  }
  QSettings Store() { return QSettings("Tessaly Software", "ostrel"); }
  QTemporaryDir dir;
};

TEST_F(SettingsStore, FirstRunGivesTheDefaults) {
  LoadSettings();
  EXPECT_EQ(TheSettings().CardAddress, 0);
  EXPECT_EQ(TheSettings().PulsateDelay, 0);
  EXPECT_EQ(TheSettings().Warnings, 1);
}

TEST_F(SettingsStore, SavedValuesComeBack) {
  TheSettings().CardAddress = 1;
  TheSettings().PulsateDelay = 250;
  TheSettings().Warnings = 0;
  SaveSettings();
  {
    QSettings s = Store();
    EXPECT_EQ(s.value("Preferences/CardAddress").toInt(), 1);
    EXPECT_EQ(s.value("Preferences/PulsateDelay").toInt(), 250);
    EXPECT_EQ(s.value("Preferences/Warnings").toInt(), 0);
  }
  TheSettings().CardAddress = 0;
  TheSettings().PulsateDelay = 0;
  TheSettings().Warnings = 1;
  LoadSettings();
  EXPECT_EQ(TheSettings().CardAddress, 1);
  EXPECT_EQ(TheSettings().PulsateDelay, 250);
  EXPECT_EQ(TheSettings().Warnings, 0);
}

TEST_F(SettingsStore, ValuesOutOfRangeOrUnreadableLoadAsDefaults) {
  {
    QSettings s = Store();
    s.setValue("Preferences/CardAddress", 5);
    s.setValue("Preferences/PulsateDelay", -3);
    s.setValue("Preferences/Warnings", "many");
  }
  LoadSettings();
  EXPECT_EQ(TheSettings().CardAddress, 0);
  EXPECT_EQ(TheSettings().PulsateDelay, 0);
  EXPECT_EQ(TheSettings().Warnings, 1);
}

TEST_F(SettingsStore, BackupsAreOnUnlessTurnedOffAndTakeOnlyZeroOrOne) {
  struct Case {
    QVariant stored;
    int32_t loaded;
  };
  const Case cases[] = {{QVariant(), 1}, {0, 0}, {1, 1}, {2, 1}, {-1, 1}, {"off", 1}};
  for (const Case& c : cases) {
    {
      QSettings s = Store();
      if (c.stored.isValid()) {
        s.setValue("Preferences/Backups", c.stored);
      } else {
        s.remove("Preferences/Backups");
      }
    }
    TheSettings().Backups = 7;
    LoadSettings();
    EXPECT_EQ(TheSettings().Backups, c.loaded) << c.stored.toString().toStdString();
  }
  TheSettings().Backups = 0;
  SaveSettings();
  EXPECT_EQ(Store().value("Preferences/Backups").toInt(), 0);
}

TEST_F(SettingsStore, WarningsKeepsAnyStoredNumber) {
  {
    QSettings s = Store();
    s.setValue("Preferences/Warnings", 5);
    s.setValue("Preferences/PulsateDelay", 40);
  }
  LoadSettings();
  EXPECT_EQ(TheSettings().Warnings, 5);  // non-zero: warnings on
  EXPECT_EQ(TheSettings().PulsateDelay, 40);
}

TEST_F(SettingsStore, DatPathComesBackAndABadOneLoadsAsTheDefaultFolder) {
  TheSettings().SetDatPath("/home/someone/dats/nes.dat");
  SaveSettings();
  TheSettings().SetDatPath("elsewhere");
  LoadSettings();
  EXPECT_EQ(TheSettings().DatPath(), "/home/someone/dats/nes.dat");
  // Too long, a control character, a list: empty, which means the default folder.
  const QVariant bad[] = {QString(int(kMaxDatPathLength) + 1, 'a'), QString("/dats\n/x"),
                          QStringList{"/a", "/b"}};
  for (const QVariant& v : bad) {
    Store().setValue("Preferences/DatPath", v);
    TheSettings().SetDatPath("elsewhere");
    LoadSettings();
    EXPECT_EQ(TheSettings().DatPath(), "") << v.toString().left(20).toStdString();
  }
  EXPECT_TRUE(ValidDatPath(std::string(kMaxDatPathLength, 'a')));
  EXPECT_FALSE(ValidDatPath(std::string(kMaxDatPathLength + 1, 'a')));
}

}  // namespace
}  // namespace ostrel
