/*
 * Checks how a developer build reads its configuration file and what the app puts on screen with
 * and without one. Each test writes a JSON file to a temporary directory and names it in an
 * environment variable; the table test then calls readDevConfig directly, while the start tests go
 * through app::main() and look at AppConfig::current and the shell's root widget. The variable,
 * the current configuration and the shell are shared by the whole process, so a test has to set up
 * its file, and its window if it needs one, before it starts the app. The start tests are skipped
 * in a build that carries its own configuration.
 */
#include "app/core/env/app_config.h"
#include "app/core/widgets/env/misconfigured_app.h"
#include "app/main.h"
#include "platform/shell/shell.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using app::AppConfig;

namespace {

// An empty tiles or reports means that the setting is absent, which is valid. The further
// addresses default to none, so just the row with several gateways has to name them.
struct Expected {
  QString url, key;
  std::optional<QString> tiles, reports;
  QStringList otherUrls = {};
};

// Points the developer build at `json`; a null array means no file at all.
QString writeEnvFile(const QTemporaryDir& dir, const QByteArray& json) {
  const QString path = dir.filePath("dev.json");
  // Null and empty differ here: an empty array that is not null would still create a file, one
  // without content.
  if (!json.isNull()) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(json);
  }
  // The variable stays set after the test, and the file lives no longer than dir, so the
  // configuration must be read while dir is in scope.
  qputenv(app::kEnvFileVariable, path.toUtf8());
  return path;
}

TEST(AppConfigFile, TableOfFiles) {
  struct Case {
    const char* name;
    QByteArray json;
    std::optional<Expected> want;
  };
  const Case cases[] = {
      {"no file", QByteArray(), std::nullopt},
      {"not JSON", "SUPABASE_URL=x", std::nullopt},
      {"not an object", "[\"http://a\", \"k\"]", std::nullopt},
      {"empty address", R"({"SUPABASE_URL":"","SUPABASE_ANON_KEY":"k"})", std::nullopt},
      {"no key", R"({"SUPABASE_URL":"http://a"})", std::nullopt},
      {"address not text", R"({"SUPABASE_URL":5,"SUPABASE_ANON_KEY":"k"})", std::nullopt},
      {"map key a number", R"({"SUPABASE_URL":"http://a","SUPABASE_ANON_KEY":"k","MAPTILER_KEY":12})", std::nullopt},
      {"report address not text", R"({"SUPABASE_URL":"http://a","SUPABASE_ANON_KEY":"k","SENTRY_DSN":[]})",
       std::nullopt},
      {"empty report address",
       R"({"SUPABASE_URL":"http://a","SUPABASE_ANON_KEY":"k","MAPTILER_KEY":"m","SENTRY_DSN":""})",
       Expected{"http://a", "k", "m", std::nullopt}},
      {"only the backend", R"({"SUPABASE_URL":"http://a","SUPABASE_ANON_KEY":"k","MAPTILER_KEY":null})",
       Expected{"http://a", "k", std::nullopt, std::nullopt}},
      {"everything",
       R"({"SUPABASE_URL":"http://a","SUPABASE_ANON_KEY":"k","MAPTILER_KEY":"m","SENTRY_DSN":"https://r@x/1"})",
       Expected{"http://a", "k", "m", "https://r@x/1"}},
      {"several gateways", R"({"SUPABASE_URL":" http://a:1, http://b:2,,http://c:3 ","SUPABASE_ANON_KEY":"k"})",
       Expected{"http://a:1", "k", std::nullopt, std::nullopt, {"http://b:2", "http://c:3"}}},
      {"only commas", R"({"SUPABASE_URL":" , ,","SUPABASE_ANON_KEY":"k"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each row, so the "no file" case cannot pick up another row's dev.json.
    QTemporaryDir dir;
    const auto got = app::readDevConfig(writeEnvFile(dir, c.json));
    // Must stop the test on a mismatch: the lines below dereference both got and the wanted value.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->backendUrl, c.want->url);
    EXPECT_EQ(got->backendKey, c.want->key);
    EXPECT_EQ(got->mapTileKey, c.want->tiles);
    EXPECT_EQ(got->reportAddress, c.want->reports);
    EXPECT_EQ(got->otherBackendUrls, c.want->otherUrls);
  }
}

TEST(AppStart, WithoutConfigurationOnlyTheMissingConfigurationScreenShows) {
  if (!app::usesDevConfigFile()) GTEST_SKIP() << "this build carries its own configuration";
  QTemporaryDir dir;
  writeEnvFile(dir, QByteArray());

  app::main();

  EXPECT_FALSE(AppConfig::current.has_value());
  // The screen is found through the shell because app::main() hands nothing back. The cast gives
  // null if another widget became the root.
  auto* screen = qobject_cast<app::detail::MisconfiguredApp*>(pobi::Shell::root());
  ASSERT_NE(screen, nullptr);
  auto* title = screen->findChild<QLabel*>("misconfigured-title");
  auto* body = screen->findChild<QLabel*>("misconfigured-body");
  ASSERT_TRUE(title && body);
  EXPECT_EQ(title->text(), "Missing configuration");
  EXPECT_EQ(body->text(),
            "Pobi could not find its Supabase keys. Make sure env/dev.json exists in the project (copy "
            "env/dev.example.json and fill it in), then rebuild.");
  EXPECT_EQ(title->font().family(), "Inter");
  EXPECT_EQ(title->font().weight(), 600);
  EXPECT_GT(title->font().pointSizeF(), body->font().pointSizeF());

  // Centred in a phone-size window, title above the text, the text wrapped in full.
  screen->resize(390, 700);
  screen->show();
  // Showing and laying out are done through events, so the sizes read below are not reliable until
  // these have been handled.
  QCoreApplication::processEvents();
  for (QLabel* l : {title, body}) {
    SCOPED_TRACE(l->objectName().toStdString());
    EXPECT_TRUE(l->alignment() & Qt::AlignHCenter);
    // Two pixels of slack for the rounding of halves.
    EXPECT_NEAR(l->geometry().center().x(), screen->viewport()->width() / 2, 2);
    // A label lower than its heightForWidth() would cut off the last lines of wrapped text.
    EXPECT_GE(l->height(), l->heightForWidth(l->width()));
  }
  // Taller than two lines, so the text really wraps at this width.
  EXPECT_GT(body->height(), 2 * body->fontMetrics().height());
  EXPECT_LT(title->geometry().bottom(), body->geometry().top());
  EXPECT_EQ(screen->verticalScrollBar()->maximum(), 0);

  // Too short for the text: it scrolls rather than clips.
  screen->resize(390, 120);
  // The new size reaches the scroll range through events too.
  QCoreApplication::processEvents();
  EXPECT_GT(screen->verticalScrollBar()->maximum(), 0);
}

TEST(AppStart, WithConfigurationItIsKeptAndTheRootFillsTheHostWindow) {
  if (!app::usesDevConfigFile()) GTEST_SKIP() << "this build carries its own configuration";
  QTemporaryDir dir;
  writeEnvFile(dir, R"({"SUPABASE_URL":"http://127.0.0.1:54321","SUPABASE_ANON_KEY":"anon","SENTRY_DSN":""})");
  QMainWindow window;
  auto* hostPlaceholder = new QLabel("starting");
  window.setCentralWidget(hostPlaceholder);
  // Becomes null when the label is destroyed, which is how the test can ask about it after the
  // window has let it go.
  QPointer<QWidget> placeholderGuard = hostPlaceholder;
  // Has to come before app::main(), so that the start finds a window to put its root into.
  pobi::Shell::setWindow(&window);

  app::main();

  ASSERT_TRUE(AppConfig::current.has_value());
  EXPECT_EQ(AppConfig::current->backendUrl, "http://127.0.0.1:54321");
  EXPECT_EQ(AppConfig::current->backendKey, "anon");
  EXPECT_FALSE(AppConfig::current->reportAddress.has_value());
  ASSERT_NE(pobi::Shell::root(), nullptr);
  EXPECT_EQ(window.centralWidget(), pobi::Shell::root());
  // No event loop runs in this test, so a widget given up with deleteLater() would stay alive.
  // Sending the deferred deletions by hand lets the next check see that the placeholder is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(placeholderGuard.isNull());
  EXPECT_EQ(window.findChild<QLabel*>("misconfigured-title"), nullptr);
  // The window is a local variable and the shell outlives it, so the shell must drop its pointer
  // before the window is destroyed.
  pobi::Shell::setWindow(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Widgets and fonts need a QApplication, so it is made before any test runs and lives until they
  // have all finished.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
