// The release configuration, the update wall 3 s after start, and the code-patch banner.
#include "app/core/env/app_config.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/update/patch_service.h"
#include "app/core/update/release_config.h"
#include "app/core/widgets/update/update_gate.h"
#include "app/core/update/update_providers.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/device/device.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/core/theme/app_theme.h"
#include "tests/platform/channels/wait_task.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"

using namespace app;

namespace {

// ASSERT_NE returns from this helper alone, so a missing button fails the test but does not stop
// it. The click goes to the centre of the inner press() widget and not to the button itself.
void clickWallButton(GlassSheetButton* button) {
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button->press(), Qt::LeftButton, {}, button->press()->rect().center());
}

// The current localizations are process-wide, so the chosen language stays in force for later
// tests until it is set again.
void useLanguage(const char* code) {
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(code))));
}

// Takes raw JSON values so that a case can pass a wrong type. QJsonObject drops a key whose value
// is Undefined, so passing Undefined gives a row in which that field is absent.
QJsonObject row(QJsonValue min, QJsonValue latest, QJsonValue store) {
  return {{"platform", "macos"}, {"min_supported_build", min}, {"latest_build", latest}, {"store_url", store}};
}

TEST(ReleaseConfig, RowsAndLinks) {
  QJsonObject full = row(42, 50, "https://store.example/pobi");
  full["apk_url"] = "https://api.pobi.test/pobi.apk";
  full["message"] = "Please update today";
  const ReleaseConfig c = ReleaseConfig::fromRow(full);
  EXPECT_EQ(c.minSupportedBuild, 42);
  EXPECT_EQ(c.storeUrl, "https://store.example/pobi");
  EXPECT_EQ(c.apkUrl, QString("https://api.pobi.test/pobi.apk"));
  EXPECT_EQ(c.message, QString("Please update today"));
  const QJsonObject bad[] = {
      row(QJsonValue::Undefined, 1, "x"), row(1, QJsonValue::Undefined, "x"), row(1, 1, QJsonValue::Undefined),
      row("42", 1, "x"), row(1.5, 1, "x"), row(1, 1, 7),
  };
  // The builds must be whole JSON numbers and the store link a string: an absent field, the text
  // "42", the fraction 1.5 and the number 7 as a link are all refused with the format error.
  for (const auto& r : bad) EXPECT_THROW((void)ReleaseConfig::fromRow(r), ReleaseConfigFormatError);
  QJsonObject wrongMessage = row(1, 1, "x");
  wrongMessage["message"] = 3;
  // The message may be absent, but when it is there it has to be a string.
  EXPECT_THROW((void)ReleaseConfig::fromRow(wrongMessage), ReleaseConfigFormatError);

  struct Case {
    std::optional<QString> apk;
    std::optional<QString> host;
    bool offered;
  } links[] = {
      {QString(" https://API.pobi.test/pobi.apk "), QString("api.pobi.test"), true},
      {QString("https://api.pobi.test/pobi.apk"), QString("API.POBI.TEST"), true},
      {QString("http://api.pobi.test/pobi.apk"), QString("api.pobi.test"), false},
      {QString("https://user@api.pobi.test/pobi.apk"), QString("api.pobi.test"), false},
      {QString("https://evil.example/pobi.apk"), QString("api.pobi.test"), false},
      {QString("https://api.pobi.test.evil.example/x"), QString("api.pobi.test"), false},
      {std::nullopt, QString("api.pobi.test"), false},
      {QString("https://api.pobi.test/x"), std::nullopt, false},
      {QString("https://api.pobi.test/x"), QString(""), false},
      {QString("not a link at all %%"), QString("api.pobi.test"), false},
  };
  // A download is offered only over https from exactly the configured host. Surrounding spaces and
  // letter case do not matter, while user information in the link, or a longer host that merely
  // begins with "api.pobi.test", rules it out.
  for (const auto& l : links) EXPECT_EQ(apkLinkFrom(l.apk, l.host).has_value(), l.offered) << l.apk.value_or("-").toStdString();
  // The store link needs https too, but it is not tied to one host.
  EXPECT_TRUE(storeLinkFrom("https://store.example/pobi"));
  EXPECT_FALSE(storeLinkFrom("http://store.example/pobi"));
  EXPECT_FALSE(storeLinkFrom("javascript:alert(1)"));

  const std::pair<const char*, int> builds[] = {{"41", 41}, {"", 0}, {"4.1", 0}, {"41a", 0}, {"-3", 0}, {"007", 7}};
  // The whole text must be digits, or the build is 0: "4.1" gives 0 and not 4, and "41a" gives 0
  // and not 41. Leading zeros are fine, so "007" gives 7.
  for (auto [text, n] : builds) EXPECT_EQ(parseBuildNumber(text), n) << text;
}

TEST(ReleaseConfig, TheWallOnlyBelowTheMinimum) {
  using Config = pobi::AsyncValue<std::optional<ReleaseConfig>>;
  using Build = pobi::AsyncValue<int>;
  const ReleaseConfig min42{42, "https://s", std::nullopt, std::nullopt};
  // The comparison is strict: 41 is below 42 and brings the wall, 42 itself does not. While either
  // value is still loading, or there is no configuration, nobody is locked out.
  EXPECT_TRUE(updateRequired(Config::data(min42), Build::data(41)));
  EXPECT_FALSE(updateRequired(Config::data(min42), Build::data(42)));
  EXPECT_FALSE(updateRequired(Config::data(std::nullopt), Build::data(0)));
  EXPECT_FALSE(updateRequired(Config::loading(), Build::data(0)));
  EXPECT_FALSE(updateRequired(Config::data(min42), Build::loading()));
}

class LinkLog : public pobi::LinkOpener {
 public:
  // Records the link and reports success, so no browser opens during the tests and the order of
  // the openings can be checked.
  bool open(const QUrl& url) override {
    opened << url;
    return true;
  }
  QList<QUrl> opened;
};

// A gate over a plain page, with the configuration and build it is told.
struct GateFixture {
  // The overrides capture this and read config and build whenever they run, so a test can change a
  // field and invalidate the provider to have it read again. For the same reason the fixture must
  // stay at one address.
  explicit GateFixture(ReleaseConfig c, int b = 41) : config(std::move(c)), build(b) {
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {releaseConfigProvider.overrideWith(
                          [this](pobi::Ref&) -> QCoro::Task<std::optional<ReleaseConfig>> { co_return config; }),
                      currentBuildProvider.overrideWith([this](pobi::Ref&) -> QCoro::Task<int> { co_return build; })},
        .clock = &clock});
    auto* page = new QLabel(QStringLiteral("the app"));
    page->setObjectName(QStringLiteral("app-page"));
    gate = new UpdateGate(*container, page);
    gate->resize(390, 844);
    gate->show();
  }
  // The gate was built on the container, so it goes first. The clock is declared before the
  // container and is therefore destroyed after it, which keeps the pointer given in the options
  // valid.
  ~GateFixture() {
    delete gate;
    container->dispose();
  }
  // Moves the fake clock by the full delay, then lets the real event loop run for up to two
  // seconds until the gate reports that it is armed.
  bool arm() {
    clock.advance(UpdateGate::kArmAfterMs);
    return pobitest::waitUntil([this] { return gate->isArmed(); }, 2000);
  }
  // Waiting for false succeeds at once when the wall has not come up yet, so on its own it does
  // not prove that the wall stays away.
  bool waitWall(bool shown) {
    return pobitest::waitUntil([&] { return gate->wallShown() == shown; }, 5000);
  }
  template <typename T>
  T* find(const char* name) const {
    return gate->findChild<T*>(QString::fromLatin1(name));
  }

  // Optional because the provider may also answer that there is no configuration; the constructor
  // always fills it.
  std::optional<ReleaseConfig> config;
  int build;
  pobi::FakeClock clock;
  std::unique_ptr<pobi::ProviderContainer> container;
  UpdateGate* gate = nullptr;
};

class UpdateWall : public ::testing::Test {
 protected:
  // The API address must be set before a gate is built, since the APK link is accepted only when
  // its host matches. Both the configuration and the link opener are global, so TearDown clears
  // them again.
  void SetUp() override {
    useLanguage("en");
    AppConfig::current = AppConfig{"https://api.pobi.test", "key", std::nullopt, std::nullopt};
    pobi::Device::instance().setLinks(links);
  }
  void TearDown() override {
    pobi::Device::instance().setLinks(nullptr);
    AppConfig::current.reset();
  }
  std::shared_ptr<LinkLog> links = std::make_shared<LinkLog>();
};

TEST_F(UpdateWall, ComesThreeSecondsAfterStartOnlyBelowTheMinimum) {
  struct Case {
    int build, min;
    // Build 0, which parseBuildNumber gives for text it cannot read, is below a minimum of 1 and
    // meets the wall.
    bool wall;
  } cases[] = {{41, 42, true}, {41, 41, false}, {0, 1, true}};
  for (const auto& c : cases) {
    GateFixture f(ReleaseConfig{c.min, "https://store.example/pobi", std::nullopt, std::nullopt}, c.build);
    // Stops one millisecond short of the delay and handles pending events, so a gate that armed
    // too early would be caught here.
    f.clock.advance(UpdateGate::kArmAfterMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.gate->wallShown());
    // Nothing is read before the gate is armed.
    EXPECT_FALSE(f.container->exists(releaseConfigProvider));
    ASSERT_TRUE(f.arm());
    EXPECT_TRUE(f.waitWall(c.wall)) << c.build << " < " << c.min;
    if (!c.wall) {
      // Gives the overridden providers time to answer, so a wall that came up late would still be
      // noticed.
      QTest::qWait(50);
      EXPECT_FALSE(f.gate->wallShown());
    }
  }
}

TEST_F(UpdateWall, ALowerMinimumReadLaterLiftsIt) {
  GateFixture f(ReleaseConfig{42, "https://store.example/pobi", std::nullopt, std::nullopt});
  ASSERT_TRUE(f.arm());
  ASSERT_TRUE(f.waitWall(true));
  EXPECT_EQ(f.gate->findChild<QWidget*>("update-wall")->isVisible(), true);
  // Invalidating makes the override read config again. Build 41 is no longer below the minimum,
  // now 40, so the wall goes and the page behind it is visible once more.
  f.config->minSupportedBuild = 40;
  f.container->invalidate(releaseConfigProvider);
  EXPECT_TRUE(f.waitWall(false));
  EXPECT_TRUE(f.find<QWidget>("app-page")->isVisible());
}

TEST_F(UpdateWall, MessageLineAndButtons) {
  struct Case {
    std::optional<QString> message;
    std::optional<QString> apk;
    bool messageLine;
    bool apkButton;
  } cases[] = {
      {QString(""), QString("https://API.POBI.TEST/pobi.apk"), false, true},
      {QString(" "), QString("http://api.pobi.test/pobi.apk"), true, false},
      {std::nullopt, QString("https://me@api.pobi.test/pobi.apk"), false, false},
      {QString("Version 3 is out"), QString("https://elsewhere.example/pobi.apk"), true, false},
  };
  for (const auto& c : cases) {
    GateFixture f(ReleaseConfig{42, "https://store.example/pobi", c.apk, c.message});
    ASSERT_TRUE(f.arm());
    ASSERT_TRUE(f.waitWall(true));
    // A message of a single space still gets its line, since the text is not trimmed here.
    EXPECT_EQ(f.find<QLabel>("update-wall-message") != nullptr, c.messageLine) << c.message.value_or("-").toStdString();
    // An unacceptable APK link only leaves out its button; the wall, its icon and its title stand
    // in all four cases.
    EXPECT_EQ(f.find<GlassSheetButton>("update-download-apk") != nullptr, c.apkButton) << c.apk->toStdString();
    ASSERT_NE(f.find<QWidget>("update-wall-icon"), nullptr);
    EXPECT_EQ(f.find<QLabel>("update-wall-title")->text(), "Update required");
  }
}

TEST_F(UpdateWall, UpdateNowOpensOnlyASecureStoreLink) {
  {
    GateFixture f(ReleaseConfig{42, "https://store.example/pobi", QString("https://api.pobi.test/pobi.apk"), std::nullopt});
    ASSERT_TRUE(f.arm());
    ASSERT_TRUE(f.waitWall(true));
    clickWallButton(f.find<GlassSheetButton>("update-now"));
    clickWallButton(f.find<GlassSheetButton>("update-download-apk"));
    // The list compares order as well as content: first the store link, then the APK link.
    EXPECT_EQ(links->opened, (QList<QUrl>{QUrl("https://store.example/pobi"), QUrl("https://api.pobi.test/pobi.apk")}));
  }
  links->opened.clear();
  GateFixture f(ReleaseConfig{42, "http://store.example/pobi", std::nullopt, std::nullopt});
  ASSERT_TRUE(f.arm());
  ASSERT_TRUE(f.waitWall(true));
  auto* now = f.find<GlassSheetButton>("update-now");
  // An http store link does not remove the wall. Its button stays in place but disabled, and
  // clicking it must reach no opener.
  EXPECT_FALSE(now->actionEnabled());
  clickWallButton(now);
  EXPECT_TRUE(links->opened.isEmpty());
}

TEST_F(UpdateWall, Screenshots) {
  // The destructor puts English back even when an ASSERT leaves the test early, so later tests do
  // not compare texts in another language.
  struct EnglishAfter {
    ~EnglishAfter() { pobitest::useAppLanguage(QStringLiteral("en")); }
  } englishAfter;
  for (const char* lang : {"en", "ar", "de"}) {
    pobitest::useAppLanguage(QString::fromLatin1(lang));
    for (QSize size : {QSize(390, 844), QSize(1280, 800)}) {
      GateFixture f(ReleaseConfig{42, "https://store.example/pobi", QString("https://api.pobi.test/pobi.apk"),
                                  QString("Version 3 brings offline clock-in.")});
      ASSERT_TRUE(f.arm());
      ASSERT_TRUE(f.waitWall(true));
      QTest::qWait(260);  // past the cross-fade
      EXPECT_TRUE(pobitest::saveScreenshot(
          f.gate, QStringLiteral("update_wall_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height()), size));
    }
  }
}

// An updater that answers as told; `release` lets a download finish later.
class ScriptedPatches : public pobi::CodePatches {
 public:
  bool isAvailable() const override { return true; }
  QCoro::Task<pobi::PatchStatus> checkForUpdate() override {
    ++checks;
    co_return status;
  }
  QCoro::Task<void> update() override {
    ++downloads;
    // The download is counted before this wait, so a test can see that it started while it is
    // still held. The clock pointer must be set whenever holdDownload is.
    if (holdDownload) co_await clock->sleep(1000);
    co_return;
  }
  QCoro::Task<std::optional<int>> currentPatchNumber() override { co_return 7; }
  pobi::PatchStatus status = pobi::PatchStatus::upToDate;
  bool holdDownload = false;
  pobi::FakeClock* clock = nullptr;
  int checks = 0, downloads = 0;
};

TEST(CodePatches, TheDesktopTakesNone) {
  pobi::ProviderContainer container;
  // No updater is set on the device in this test: the check must still finish, without marking a
  // patch ready, and there is no patch number to report.
  waitTask(PatchService::checkAndDownload(container, [] { return true; }));
  EXPECT_FALSE(container.read(patchReadyProvider));
  EXPECT_EQ(waitTask(PatchService::currentPatchNumber()), std::nullopt);
}

TEST(CodePatches, AReadyPatchShowsTheBannerUntilClosed) {
  useLanguage("en");
  auto patches = std::make_shared<ScriptedPatches>();
  patches->status = pobi::PatchStatus::outdated;
  pobi::Device::instance().setCodePatches(patches);
  pobi::FakeClock clock;
  // With the release configuration overridden to none, the update wall cannot come up and cover
  // the banner.
  pobi::ProviderContainer container(pobi::ProviderContainer::Options{
      .overrides = {releaseConfigProvider.overrideWithValue(std::nullopt)}, .clock = &clock});
  {
    auto* gate = new UpdateGate(container, new QLabel("app"));
    UpdateRecheck recheck(container, gate);
    recheck.resize(390, 844);
    recheck.show();
    ASSERT_TRUE(pobitest::waitUntil([&] { return container.read(patchReadyProvider); }, 5000));
    EXPECT_GE(patches->downloads, 1);  // showing the window may also count as a return to the app
    auto* banner = gate->findChild<QWidget*>("patch-banner");
    ASSERT_TRUE(pobitest::waitUntil([&] { return banner->isVisible(); }, 2000));
    // Closing works through the shared state: the click clears patchReadyProvider at once, and the
    // banner hides in answer to that, which is why its hiding is waited for.
    QTest::mouseClick(gate->findChild<QAbstractButton*>("patch-banner-close"), Qt::LeftButton);
    EXPECT_FALSE(container.read(patchReadyProvider));
    EXPECT_TRUE(pobitest::waitUntil([&] { return !banner->isVisible(); }, 2000));

    // Coming back to the app reads the configuration again and checks again.
    const int before = patches->checks;
    recheck.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_GT(patches->checks, before);
    EXPECT_TRUE(pobitest::waitUntil([&] { return container.read(patchReadyProvider); }, 2000));
  }
  pobi::Device::instance().setCodePatches(nullptr);
}

TEST(CodePatches, ADownloadThatEndsAfterTheViewWentSetsNothing) {
  pobi::FakeClock clock;
  auto patches = std::make_shared<ScriptedPatches>();
  patches->status = pobi::PatchStatus::outdated;
  patches->holdDownload = true;
  patches->clock = &clock;
  pobi::Device::instance().setCodePatches(patches);
  pobi::ProviderContainer container;
  bool mounted = true;
  // Deliberately not waited for: the task runs up to the held download and returns control, so the
  // counter below is already 1 while the download is pending.
  PatchService::checkAndDownload(container, [&] { return mounted; });
  EXPECT_EQ(patches->downloads, 1);
  // The view has to be gone before the clock moves, because advancing by 1000 ms is what ends the
  // download and lets the task ask whether it is still mounted.
  mounted = false;
  clock.advance(1000);
  EXPECT_FALSE(container.read(patchReadyProvider));
  // The next check finds the patch waiting for a restart.
  patches->status = pobi::PatchStatus::restartRequired;
  waitTask(PatchService::checkAndDownload(container, [] { return true; }));
  EXPECT_TRUE(container.read(patchReadyProvider));
  EXPECT_EQ(waitTask(PatchService::currentPatchNumber()), 7);
  // The device is shared by the whole process, and a leftover updater would break the test that
  // expects none.
  pobi::Device::instance().setCodePatches(nullptr);
}

}  // namespace
