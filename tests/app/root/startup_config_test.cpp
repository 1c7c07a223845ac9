// Start-up without a usable configuration: only the configuration screen, and nothing else starts.
#include "app/core/session/app_providers.h"
#include "app/core/env/app_config.h"
#include "app/core/widgets/env/misconfigured_app.h"
#include "app/root/legacy_queues.h"
#include "app/main.h"
#include "platform/shell/shell.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(StartUp, ABadOrMissingConfigurationShowsOnlyTheConfigurationScreen) {
  // The cases work by swapping the file that start-up reads, so they mean nothing in a build that
  // does not read one.
  if (!app::usesDevConfigFile()) GTEST_SKIP() << "this build carries its own configuration";
  struct Case {
    const char* name;
    std::optional<QByteArray> file;  // none: no file at all
  };
  // Each case breaks one thing. The last has a valid address and key, so a tile key of the wrong
  // type is enough on its own to refuse the configuration.
  const Case cases[] = {
      {"no file", std::nullopt},
      {"not JSON", QByteArray("SUPABASE_URL=http://x")},
      {"empty address", QByteArray(R"({"SUPABASE_URL":"","SUPABASE_ANON_KEY":"anon"})")},
      {"no key", QByteArray(R"({"SUPABASE_URL":"http://127.0.0.1:54321"})")},
      {"tile key not text", QByteArray(R"({"SUPABASE_URL":"http://127.0.0.1:54321","SUPABASE_ANON_KEY":"anon",)"
                                       R"("MAPTILER_KEY":42})")},
  };
  QTemporaryDir prefsDir;
  // Set before the first start and shared by all cases, so a store opened by any of them would
  // leave its file where the last check looks.
  qputenv("POBI_PREFS_DIR", prefsDir.path().toUtf8());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    // The directory is new for each case, so without a write below this path names a file that
    // does not exist.
    const QString path = dir.filePath("dev.json");
    if (c.file) {
      // Closed at the end of this block, which flushes the bytes to disk before app::main() reads
      // them.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(*c.file);
    }
    qputenv(app::kEnvFileVariable, path.toUtf8());

    app::main();
    // Runs what start-up posted for later, so a late screen or client would be there for the
    // checks.
    QCoreApplication::processEvents();

    EXPECT_NE(qobject_cast<app::detail::MisconfiguredApp*>(pobi::Shell::root()), nullptr);
    EXPECT_FALSE(app::AppConfig::current.has_value());
    EXPECT_EQ(app::AppBackend::client(), nullptr) << "no backend client without a configuration";
    EXPECT_FALSE(QFile::exists(prefsDir.filePath("prefs.json"))) << "nor a preferences store";
  }
}

TEST(StartUp, LegacyQueuesMoveOnlyToTheirOwnMemberAndNeverOverwrite) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  prefs.setString("pobi_pending_punches", "[1]");
  prefs.setString("pobi_punch_real_ids", "{}");
  prefs.setString("pobi_dropped_punches.ana", "kept");  // already the member's: stays as it is
  prefs.setString("pobi_dropped_punches", "[2]");
  // Unlike the other queues, which move whole, pings name their worker row by row and are split by
  // that id.
  prefs.setString("pobi.pending_pings", R"([{"worker_id":"ana","n":1},{"worker_id":"ben","n":2}])");

  app::adoptLegacyDeviceQueues(prefs, QStringLiteral("ana"));

  EXPECT_EQ(prefs.getString("pobi_pending_punches.ana"), "[1]");
  EXPECT_EQ(prefs.getString("pobi_punch_real_ids.ana"), "{}");
  EXPECT_FALSE(prefs.contains("pobi_pending_punches"));
  EXPECT_EQ(prefs.getString("pobi_dropped_punches.ana"), "kept");
  EXPECT_EQ(prefs.getString("pobi_dropped_punches"), "[2]") << "not moved, so not lost";
  // Only ana's row is carried over, written again with its keys in alphabetical order; the
  // comparison is of exact text.
  EXPECT_EQ(prefs.getString("pobi.pending_pings.ana"), R"([{"n":1,"worker_id":"ana"}])");
  EXPECT_FALSE(prefs.keys().contains("pobi.pending_pings.ben"));

  // Signed out at start-up: nothing moves anywhere.
  QTemporaryDir other;
  pobi::Prefs signedOut(other.path());
  signedOut.setString("pobi_pending_punches", "[1]");
  app::adoptLegacyDeviceQueues(signedOut, std::nullopt);
  // Comparing the whole key list also catches a queue written under an empty member name.
  EXPECT_EQ(signedOut.keys(), QStringList{"pobi_pending_punches"});
}

TEST(StartUp, TheLegacyPingKeyIsGoneAfterEveryStartThatFoundIt) {
  struct Case {
    const char* name;
    std::optional<QString> member;
    const char* legacy;
    // Null leaves the key unset, which differs from storing an empty queue.
    const char* ownBefore;  // the member's own queue before the start, if any
    std::optional<QString> ownAfter;
  };
  const char* mixed = R"([{"worker_id":"ana","n":1},{"worker_id":"ben","n":2}])";
  // For cleo the filter leaves no rows, and then no queue is written at all, not even an empty
  // list.
  const Case cases[] = {
      {"the member's rows move", QString("ana"), mixed, nullptr, QString(R"([{"n":1,"worker_id":"ana"}])")},
      {"nobody signed in", std::nullopt, mixed, nullptr, std::nullopt},
      {"an empty member id", QString(""), mixed, nullptr, std::nullopt},
      {"none of them the member's", QString("cleo"), mixed, nullptr, std::nullopt},
      {"the member's own queue is kept as it is", QString("ana"), mixed, "[3]", QString("[3]")},
      {"unreadable", QString("ana"), "not json", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    pobi::Prefs prefs(dir.path());
    prefs.setString("pobi.pending_pings", c.legacy);
    // With no member or an empty id this is the bare prefix ending in a dot, so the check below
    // proves that no nameless queue appears.
    const QString own = QStringLiteral("pobi.pending_pings.") + c.member.value_or(QString());
    if (c.ownBefore) prefs.setString(own, c.ownBefore);
    app::adoptLegacyPings(prefs, c.member);
    EXPECT_FALSE(prefs.contains("pobi.pending_pings")) << c.name;
    EXPECT_EQ(prefs.getString(own), c.ownAfter) << c.name;
    EXPECT_FALSE(prefs.contains("pobi.pending_pings.ben")) << c.name;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before the tests run, because app::main() puts up widgets.
  QApplication qapp(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
