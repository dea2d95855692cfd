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

TEST_F(SettingsStore, APulsateDelayBeyondWhatTheFrontEndsTakeLoadsAsTheDefaultAndIsReportedOnce) {
  struct Case {
    QVariant stored;
    int32_t loaded;
    const char* report;  // nullptr: taken, nothing said
  };
  const Case cases[] = {
      {0, 0, nullptr},
      {1000000, 1000000, nullptr},
      {1000001, 0, "(1000001) is not a number of milliseconds from 0 to 1000000; 0 is used\n"},
      {2147483647, 0, "(2147483647) is not a number of milliseconds from 0 to 1000000; 0 is used\n"},
      {-1, 0, "(-1) is not a number of milliseconds from 0 to 1000000; 0 is used\n"},
      {"slow", 0, "(slow) is not a number of milliseconds from 0 to 1000000; 0 is used\n"},
  };
  for (const Case& c : cases) {
    Store().setValue("Preferences/PulsateDelay", c.stored);
    for (int load = 0; load < 2; ++load) {
      TheSettings().PulsateDelay = 7;
      ::testing::internal::CaptureStderr();
      LoadSettings();
      const std::string said = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(TheSettings().PulsateDelay, c.loaded) << c.stored.toString().toStdString();
      // The second load of the same value says nothing more.
      EXPECT_EQ(said, c.report && load == 0 ? std::string("ostrel: the stored setting PulsateDelay ") + c.report : "")
          << c.stored.toString().toStdString() << " load " << load;
    }
  }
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

TEST_F(SettingsStore, TheDialogsMemoryComesBackAndWhatIsNoNameIsForgotten) {
  TheSettings().SetRememberedValues({{"LastFolder", "/home/someone/Dumps"},
                                     {"Gameboy/ImageFile", "/home/someone/Dumps/zelda.gb"},
                                     {"Gameboy/Verify", "2"}});
  SaveSettings();
  EXPECT_EQ(Store().value("Dialogs/Gameboy/ImageFile").toString().toStdString(), "/home/someone/Dumps/zelda.gb");
  TheSettings().SetRememberedValues({{"Nes/File", "stale.nes"}});
  LoadSettings();
  EXPECT_EQ(TheSettings().RememberedValues(),
            (std::map<std::string, std::string>{{"LastFolder", "/home/someone/Dumps"},
                                                {"Gameboy/ImageFile", "/home/someone/Dumps/zelda.gb"},
                                                {"Gameboy/Verify", "2"}}));
  // A name with a control character, one too long, a key that is no name of ours: not loaded.
  {
    QSettings s = Store();
    s.setValue("Dialogs/Snes/ImageFile", "two\nlines.smc");
    s.setValue("Dialogs/Snes/SramFile", QString(int(kMaxDatPathLength) + 1, 'a'));
    s.setValue("Dialogs/Snes/Verify", "1");
    s.setValue("Dialogs/Snes/Ve%72ify", "1");
  }
  LoadSettings();
  const auto loaded = TheSettings().RememberedValues();
  EXPECT_EQ(loaded.count("Snes/ImageFile"), 0u);
  EXPECT_EQ(loaded.count("Snes/SramFile"), 0u);
  EXPECT_EQ(loaded.at("Snes/Verify"), "1");
  EXPECT_EQ(loaded.size(), 4u);
  // Saved again, only what was taken is stored.
  SaveSettings();
  EXPECT_FALSE(Store().contains("Dialogs/Snes/ImageFile"));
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
