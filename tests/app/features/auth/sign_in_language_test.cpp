// A change of language while a signed-out page is on screen: every text it shows, the messages it
// holds on show included, speaks the new language at once, on the same page with what was typed.
#include "app/core/auth/sign_in_memory.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/features/auth/ui/login_screen.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/features/auth/ui/welcome_intro_screen.h"
#include "app/features/auth/ui/welcome_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/prefs/prefs.h"
#include "platform/state/provider.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"

using namespace app;

namespace {

// Builds each signed-out page in English on a fresh device, brings up its message where it has
// one, then changes the language to German and on to Arabic while the page stands. After each
// change the texts on show are searched for words of the language just left, and a last change
// back to English checks that as many texts show as at the start. The helpers find views by object
// name, as a page may hold several faces at once. A second test drives the intro alone and
// compares its title and title height with the new language's.
struct Device {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  // The container hands out the address of `prefs`, so it is declared after it: members go in
  // reverse order, and the container is gone before the preferences and their directory.
  pobi::ProviderContainer container{{.overrides = {sharedPreferencesProvider.overrideWithValue(&prefs)}}};
};

// The app's language as the app applies it, heard by `w` as every open page hears it.
void speak(QWidget* w, const QString& language) {
  // The language is set before the event goes out, because a page that words itself again on the
  // event reads the language at that moment. Sent the other way round, it would repeat the old
  // words.
  pobitest::useAppLanguage(language);
  QEvent changed(QEvent::LanguageChange);
  // Delivered at once, not queued, so the event may live on the stack. QWidget passes a language
  // change on to its children, which is how a page inside a plain window hears it.
  QCoreApplication::sendEvent(w, &changed);
  pobitest::settleView();
}

// A failed assertion leaves only this helper, not the test that called it. The text is set in one
// go, without key events, so validation that waits for Enter does not run here.
void typeInto(QWidget* page, const QString& field, const QString& text) {
  auto* edit = page->findChild<QLineEdit*>(field);
  ASSERT_NE(edit, nullptr) << field.toStdString();
  edit->setText(text);
}

// A tap in the middle of the named view (a button, a card).
void press(QWidget* page, const QString& key) {
  QWidget* w = nullptr;
  // Hidden faces can hold a view of the same name, so only those visible within the page count;
  // with several visible, the last one found is taken.
  for (auto* found : page->findChildren<QWidget*>(key))
    if (found->isVisibleTo(page)) w = found;
  ASSERT_NE(w, nullptr) << key.toStdString();
  // QTest sends the mouse events to the very widget it is given and looks for no child under the
  // point. The click must therefore go to the part that takes the press: a sheet button's own
  // press view, else a feedback view inside, else the named widget itself.
  if (auto* button = qobject_cast<GlassSheetButton*>(w)) w = button->press();
  else if (auto* feedback = w->findChild<PressFeedback*>()) w = feedback;
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  pobitest::settleView();
}

struct IntroShown {
  IntroShown() {
    // The builder captures `this` and gives every intro the same container, so it must not outlive
    // this object; the destructor replaces it with an empty one. The two callbacks handed in are
    // dropped for ones that do nothing, so the intro leads nowhere.
    setWelcomeIntroBuilder([this](std::function<void()>, std::function<void()>) -> QWidget* {
      return new WelcomeIntroScreen(pill, [] {}, [] {});
    });
  }
  ~IntroShown() { setWelcomeIntroBuilder({}); }
  pobi::ProviderContainer pill;
};

TEST(SignedOutLanguage, EveryPageAndTheMessageItShowsSpeakTheNewLanguageAtOnce) {
  pobitest::AppLanguageKept kept;
  IntroShown intro;
  const auto remembered = [](Device& d) {
    rememberSignedIn(d.prefs);
    rememberLastSignIn(d.prefs, {"Ann", SignInWay::password, "+447700900123", true}, "u-1");
  };
  struct Page {
    const char* name;
    std::function<QWidget*(Device&)> make;
    // Left empty where the page shows all it has from the start; the loop checks for that before
    // the call.
    std::function<void(QWidget*)> then;  // what brings a message on show
  } pages[] = {
      {"intro", [](Device& d) -> QWidget* { return new LoginScreen(d.container); }, {}},
      {"sign-in with a number that is not one",
       [](Device& d) -> QWidget* {
         rememberSignedIn(d.prefs);
         return new LoginScreen(d.container);
       },
       [](QWidget* w) {
         typeInto(w, QStringLiteral("phone-national"), QStringLiteral("123"));
         (void)static_cast<LoginScreen*>(w)->continueSignIn();
         // Settled before the texts are first counted, so that the message belongs to the count
         // the last check compares with.
         pobitest::settleView();
       }},
      {"sign-in by username",
       [](Device& d) -> QWidget* {
         rememberSignedIn(d.prefs);
         auto* s = new LoginScreen(d.container);
         s->switchMode();
         return s;
       },
       {}},
      {"welcome back",
       [=](Device& d) -> QWidget* {
         remembered(d);
         return new LoginScreen(d.container);
       },
       {}},
      {"password",
       [](Device& d) -> QWidget* {
         return new PasswordPage(d.container, {LoginIdKind::phone, "+447700900123"}, "+44 7700 900123");
       },
       {}},
      {"code",
       [](Device& d) -> QWidget* {
         return new CodePage(d.container,
                             {.create = true, .firstTime = true, .identifier = "+447700900123", .isPhone = true});
       },
       {}},
      {"forgotten password, a number too short",
       [](Device& d) -> QWidget* { return new ForgotPasswordPage(d.container, {LoginIdKind::phone, "+4477"}); },
       [](QWidget* w) { press(w, QStringLiteral("forgot-send")); }},
      {"forgotten password, no address",
       [](Device& d) -> QWidget* { return new ForgotPasswordPage(d.container, {LoginIdKind::email, ""}); },
       [](QWidget* w) { press(w, QStringLiteral("forgot-send")); }},
      {"forgotten password of a username",
       [](Device& d) -> QWidget* {
         // The id of a username carries the address made from it, not the bare name.
         return new ForgotPasswordPage(d.container, {LoginIdKind::username, authEmailFor("ann.b")});
       },
       {}},
      {"new password, too short and not repeated",
       [](Device& d) -> QWidget* { return new NewPasswordScreen(d.container); },
       [](QWidget* w) {
         // Two faults at once: three characters are too few, and the second entry differs in its
         // last letter.
         typeInto(w, QStringLiteral("new-password"), QStringLiteral("abc"));
         typeInto(w, QStringLiteral("new-password-again"), QStringLiteral("abd"));
         (void)static_cast<NewPasswordScreen*>(w)->save();
         pobitest::settleView();
       }},
      {"welcome, its way in", [](Device& d) -> QWidget* { return new WelcomeScreen(d.container); }, {}},
      {"welcome, a name too short",
       [](Device& d) -> QWidget* { return new WelcomeScreen(d.container); },
       [](QWidget* w) {
         // The first press has to come first, since the second finds only a view that is visible
         // by then. Nothing is typed in between, so the name goes on as the page offered it.
         press(w, QStringLiteral("welcome-invited"));
         press(w, QStringLiteral("welcome-name-continue"));
       }},
  };
  // A chain: each change starts from the language the one before ended in. Reordering the pairs
  // would search for words of a language the page was not showing.
  const std::pair<const char*, const char*> changes[] = {{"en", "de"}, {"de", "ar"}};
  for (const Page& page : pages)
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
      // Set before the page is built, so its first words are English, as the first pair expects.
      // No event is needed while no page stands.
      pobitest::useAppLanguage(QStringLiteral("en"));
      // New for each page and size, so a sign-in remembered for one round cannot change the face
      // of the next.
      Device d;
      // In a window of its own, as the app's pages stand in its window.
      auto window = std::make_unique<QWidget>();
      (new QVBoxLayout(window.get()))->setContentsMargins(0, 0, 0, 0);
      QWidget* w = page.make(d);
      window->layout()->addWidget(w);
      window->resize(size);
      window->show();
      pobitest::settleView();
      if (page.then) page.then(w);
      const QStringList before = pobitest::shownTexts(w);
      for (const auto& [from, to] : changes) {
        speak(window.get(), QString::fromLatin1(to));
        const QStringList left = pobitest::textsLeftIn(w, QString::fromLatin1(from), QString::fromLatin1(to));
        EXPECT_TRUE(left.isEmpty()) << page.name << " at " << size.width() << ", after the change to " << to
                                    << ", still in " << from << ":\n  " << left.join(QStringLiteral("\n  ")).toStdString();
      }
      // Nothing went with the old words: as many texts show (a message kept on show among them).
      speak(window.get(), QStringLiteral("en"));
      // Only the number of texts is compared. A message dropped during a change leaves no old
      // words behind and would pass the search above, but it makes this count fall short.
      EXPECT_EQ(pobitest::shownTexts(w).size(), before.size())
          << page.name << " at " << size.width() << ": " << before.join(" | ").toStdString() << "\n  now "
          << pobitest::shownTexts(w).join(" | ").toStdString();
      // The page goes first, while its window and the device's container still exist. Deleting it
      // also takes it out of the window, which then has no child to delete twice.
      delete w;
      window.reset();
      pobitest::settleView();
    }
}

// The intro says its claim again on the page it stands on, its titles measured for the new words.
TEST(SignedOutLanguage, TheIntroWordsItsTitlesAgainOnThePageItStandsOn) {
  pobitest::AppLanguageKept kept;
  PobiMotion::setReduced(true);
  pobitest::useAppLanguage(QStringLiteral("en"));
  pobi::ProviderContainer container;
  WelcomeIntroScreen intro(container, [] {}, [] {});
  intro.resize(390, 844);
  intro.show();
  pobitest::settleView();
  for (int i = 0; i < 2; ++i) {
    QTest::keyClick(&intro, Qt::Key_Right);
    pobitest::settleView();
  }
  // Pages count from 0, so two presses to the right reach page 2, the third, whose words are
  // `introTitle3`.
  ASSERT_EQ(intro.page(), 2);
  for (const char* language : {"de", "ar"}) {
    speak(&intro, QString::fromLatin1(language));
    EXPECT_EQ(intro.page(), 2) << language;
    // The titles are measured afresh at 390 - 48 = 342 wide. A height kept from the previous
    // language would differ as soon as the new words need another number of lines.
    EXPECT_EQ(intro.titleHeight(), WelcomeIntroScreen::titleHeightFor(&intro, 390 - 48)) << language;
    // The title's break is part of it, laid out as a line separator.
    const QString title = AppLocalizations::of().introTitle3().replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    const QStringList shown = pobitest::shownTexts(&intro);
    EXPECT_TRUE(shown.contains(title)) << language << ": " << title.toStdString() << " in " << shown.join(" | ").toStdString();
  }
  PobiMotion::setReduced(false);
}

}  // namespace
