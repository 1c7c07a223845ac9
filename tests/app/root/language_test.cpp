// The device's language choice, the language sheet's rows and the window's direction.
#include "app/core/session/app_providers.h"
#include "app/root/app_runner.h"
#include "app/root/pobi_app.h"
#include "app/core/session/session_restart.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/i18n/chosen_language.h"
#include "app/l10n/app_localizations.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// "ru" is stored before the container exists, so the first read meets a value that is not among
// the accepted languages and has to answer nullopt while the stored text stays as it was.
TEST(ChosenLanguage, ReadsOnlyLanguagesTheAppSpeaksAndStoresOrForgetsTheChoice) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  prefs.setString("chosen_language", "ru");
  pobi::ProviderContainer c({.overrides = {app::sharedPreferencesProvider.overrideWithValue(&prefs)}});
  EXPECT_EQ(c.read(app::chosenLanguageProvider), std::nullopt);
  EXPECT_EQ(prefs.getString("chosen_language"), "ru") << "an unknown choice is ignored, not removed";

  c.notifier(app::chosenLanguageProvider).set("de");
  EXPECT_EQ(c.read(app::chosenLanguageProvider), "de");
  EXPECT_EQ(prefs.getString("chosen_language"), "de");
  // Setting nullopt removes the key instead of writing an empty text, which is why the check asks
  // contains() and not getString().
  c.notifier(app::chosenLanguageProvider).set(std::nullopt);
  EXPECT_FALSE(prefs.contains("chosen_language"));

  // Without a store the choice still holds for the run.
  pobi::ProviderContainer bare;
  EXPECT_EQ(bare.read(app::chosenLanguageProvider), std::nullopt);
  bare.notifier(app::chosenLanguageProvider).set("fr");
  EXPECT_EQ(bare.read(app::chosenLanguageProvider), "fr");
}

// The first row stands for the computer's own language: a desktop says so, not "Phone language".
TEST(LanguageSheet, SystemRowFirstThenEachLanguageByItsOwnNameWithTheInterfacesNameWhenItDiffers) {
  const auto en = app::lookupAppLocalizations(app::L10nLocale("en"));
  const auto rows = app::languageSheetRows(QStringLiteral("de"), *en);
  QStringList shown;
  // Each row is flattened to one text: own name, then " / " and the interface's name unless that
  // is empty, then " *" when selected. German, chosen under an English interface, gives "Deutsch /
  // German *", while English has no second part.
  for (const auto& r : rows) shown << r.first + (r.second.isEmpty() ? "" : " / " + r.second) + (r.selected ? " *" : "");
  EXPECT_EQ(shown, (QStringList{"System language", "English", "Deutsch / German *", "Español / Spanish",
                                "Français / French", "Italiano / Italian", "Português / Portuguese",
                                QStringLiteral("العربية / Arabic")}));
  // The system row carries no code, which matches nullopt as the choice: passing nullopt selects
  // row 0.
  EXPECT_FALSE(rows[0].code.has_value());
  EXPECT_TRUE(app::languageSheetRows(std::nullopt, *en)[0].selected);
  // A code without a known name comes back unchanged, so a caller still has something to show.
  EXPECT_EQ(app::languageName("xx"), "xx");

  app::LanguagePick pick;
  EXPECT_TRUE(pick.take());
  EXPECT_FALSE(pick.take()) << "a second quick tap applies nothing";
}

TEST(LanguageDirection, ArabicLaysTheWindowOutRightToLeftAndAChoiceAppliesAtOnce) {
  QTemporaryDir dir;
  pobi::Prefs prefs(dir.path());
  prefs.setString("chosen_language", "ar");
  // Nobody signs in here: the profile is overridden with no value, and the language comes from the
  // store alone.
  pobi::BackendClient client("http://127.0.0.1:9", "anon", nullptr);
  app::SessionRestart restart;
  std::unique_ptr<QWidget> root(app::buildAppRoot(client, prefs, restart,
                                                   {.overrides = {app::profileProvider.overrideWithValue(std::nullopt)}}));
  auto* pobiApp = root->findChild<app::PobiApp*>();
  ASSERT_NE(pobiApp, nullptr);
  EXPECT_EQ(pobiApp->language(), "ar");
  // The direction is checked on the application and on the root widget, since the two are separate
  // settings in Qt.
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(pobiApp->layoutDirection(), Qt::RightToLeft);

  app::ProvidersOf::providers(pobiApp).notifier(app::chosenLanguageProvider).set("fr");
  // Several passes, because handling one event may post another that a single pass would leave
  // waiting.
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(pobiApp->language(), "fr");
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(prefs.getString("chosen_language"), "fr");
}

}  // namespace
