// Start-up without a usable configuration: only the configuration screen, and nothing else starts.
#include "app/core/app/app_providers.h"
#include "app/core/env/app_config.h"
#include "app/core/env/misconfigured_app.h"
#include "app/main.h"
#include "platform/shell/shell.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(StartUp, ABadOrMissingConfigurationShowsOnlyTheConfigurationScreen) {
  // The cases below reach the application through a file, so they mean nothing to a build that
  // does not read one.
  if (!app::usesDevConfigFile()) GTEST_SKIP() << "this build carries its own configuration";
  struct Case {
    const char* name;
    std::optional<QByteArray> file;  // none: no file at all
  };
  const Case cases[] = {
      {"no file", std::nullopt},
      {"not JSON", QByteArray("SUPABASE_URL=http://x")},
      {"empty address", QByteArray(R"({"SUPABASE_URL":"","SUPABASE_ANON_KEY":"anon"})")},
      {"no key", QByteArray(R"({"SUPABASE_URL":"http://127.0.0.1:54321"})")},
      {"tile key not text", QByteArray(R"({"SUPABASE_URL":"http://127.0.0.1:54321","SUPABASE_ANON_KEY":"anon",)"
                                       R"("MAPTILER_KEY":42})")},
  };
  QTemporaryDir prefsDir;
  // Set once, before the first start, and shared by the cases: a prefs.json written by an earlier
  // case would also be caught by the later checks.
  qputenv("POBI_PREFS_DIR", prefsDir.path().toUtf8());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("dev.json");
    // Without file content the variable still names a path, only nothing exists there. The first
    // case is therefore a missing file, not an unset variable.
    if (c.file) {
      // The QFile lives only in this block, so its destructor has flushed and closed the file
      // before app::main() runs.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(*c.file);
    }
    qputenv(app::kEnvFileVariable, path.toUtf8());

    // Start-up runs again for each case in the same process, so the checks that follow also show
    // that no client or configuration has appeared since the previous case.
    app::main();
    QCoreApplication::processEvents();

    // qobject_cast gives null for a null root as well as for another type, so a start that sets no
    // root fails here too.
    EXPECT_NE(qobject_cast<app::detail::MisconfiguredApp*>(pobi::Shell::root()), nullptr);
    EXPECT_FALSE(app::AppConfig::current.has_value());
    EXPECT_EQ(app::AppBackend::client(), nullptr) << "no backend client without a configuration";
    EXPECT_FALSE(QFile::exists(prefsDir.filePath("prefs.json"))) << "nor a preferences store";
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
