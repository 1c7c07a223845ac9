// Given a data folder, everything the app stores goes under it, the files the member saves too, and
// nothing of it is shared with a run given another folder.
#include "host/data_folder.h"

#include "platform/device/device.h"
#include "platform/prefs/prefs.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One snapshot of the places data goes to. The defaulted comparison covers every member, so a
// single moved path makes two snapshots differ.
struct Kept {
  QString frame, prefs, cache, support, temporary, documents, downloads;
  bool operator==(const Kept&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints the paths, not raw bytes, when two
// snapshots differ.
void PrintTo(const Kept& k, std::ostream* os) {
  for (const QString& path : {k.frame, k.prefs, k.cache, k.support, k.temporary, k.documents, k.downloads})
    *os << path.toStdString() << "; ";
}

// The QSettings is made anew on each call because its file name is settled at construction. A
// folder without a value becomes an empty string, which fails the prefix check below.
Kept whereKept() {
  QSettings settings;
  const pobi::Folders& f = pobi::Device::instance().folders();
  return {settings.fileName(),
          pobi::Prefs::defaultDirectory(),
          f.cache().value_or(QString()),
          f.support().value_or(QString()),
          f.temporary().value_or(QString()),
          f.documents().value_or(QString()),
          f.downloads().value_or(QString())};
}

// keepDataIn changes state of the whole process, so the snapshot has to be taken before the next
// call moves things again.
Kept keptIn(const QString& dir) {
  host::keepDataIn(dir);
  return whereKept();
}

TEST(DataFolder, EverythingKeptGoesUnderTheFolderAndTwoFoldersShareNothing) {
  QCoreApplication::setOrganizationName(QStringLiteral("Pobi"));
  QCoreApplication::setApplicationName(QStringLiteral("Pobi"));
  QTemporaryDir one, two;
  // The variable belongs to the process; a value left from one folder could otherwise decide where
  // the next run keeps its prefs.
  qunsetenv(pobi::Prefs::kDirEnv);
  const Kept a = keptIn(one.path());
  qunsetenv(pobi::Prefs::kDirEnv);
  const Kept b = keptIn(two.path());

  for (const auto& [kept, dir] : {std::pair{a, one.path()}, std::pair{b, two.path()}}) {
    // The added slash matters: without it a path in /tmp/ab would pass as being under /tmp/a.
    for (const QString& path :
         {kept.frame, kept.prefs, kept.cache, kept.support, kept.temporary, kept.documents, kept.downloads})
      EXPECT_TRUE(path.startsWith(dir + QLatin1Char('/'))) << path.toStdString() << " is not under " << dir.toStdString();
    EXPECT_EQ(kept.prefs, kept.support) << "the store lives in the support folder, as without a data folder";
    EXPECT_EQ(kept.downloads, dir + QStringLiteral("/Downloads"));
  }

  // Puts the shared state back, so that later tests do not inherit paths in folders that are
  // deleted when this test ends.
  pobi::Device::instance().setFolders(nullptr);
  qunsetenv(pobi::Prefs::kDirEnv);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

// An installed Pobi starts without one: its data stays where the system keeps it.
TEST(DataFolder, NoFolderMovesNothing) {
  QCoreApplication::setOrganizationName(QStringLiteral("Pobi"));
  QCoreApplication::setApplicationName(QStringLiteral("Pobi"));
  QTemporaryDir system;
  for (const char* place : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    qputenv(place, QFile::encodeName(system.path() + QLatin1Char('/') + QLatin1String(place)));
  // QSettings may have settled its base path before the variables changed, so it is told directly.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, system.path() + QStringLiteral("/XDG_CONFIG_HOME"));
  const Kept before = whereKept();
  // Shows that the redirection took hold; without it the comparison below could pass on the real
  // home.
  EXPECT_TRUE(before.prefs.startsWith(system.path())) << before.prefs.toStdString();
  EXPECT_EQ(keptIn(QString()), before);
}

}  // namespace
