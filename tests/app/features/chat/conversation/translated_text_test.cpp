// A bubble's translatable text over a hand-driven translation service and clock: what the row is
// given to draw on the desktop (the original, nothing else), and, once a source language is known,
// the line's labels, the retries and the switch.
#include "app/core/auth/auth_providers.h"
#include "app/features/chat/data/translation.h"
#include "app/features/chat/ui/conversation/translated_text.h"
#include "platform/async/clock.h"
#include "tests/platform/ui/ui_test_support.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

namespace app {
namespace translated_text_test {

using Line = TranslatedFace::Line;

// Logs each request before acting on it, so failed and suspended attempts show up in calls too, in
// the order they were made.
class FakeService final : public TranslationService {
 public:
  // Counts down on each translate: with 3, the first three calls throw and the fourth finds 0 and
  // returns a text.
  int failures = 0;  // attempts that fail before one works
  bool packs = true;
  std::shared_ptr<QPromise<bool>> held;  // set: the first pack waits for it
  QStringList calls;

  QCoro::Task<QString> translate(QString text, QString from, QString to) override {
    calls << QStringLiteral("translate ") + from + QStringLiteral(">") + to;
    if (failures-- > 0) throw std::runtime_error("translator busy");
    co_return QStringLiteral("[") + to + QStringLiteral("] ") + text;
  }
  QCoro::Task<bool> ensurePack(QString language) override {
    calls << QStringLiteral("pack ") + language;
    if (held) {
      // The coroutine frame keeps this future alive while it is suspended; the test decides the
      // answer later by adding a result to held and finishing it.
      QFuture<bool> waiting = held->future();
      co_return co_await waiting;
    }
    co_return packs;
  }
};

// Member order matters: the service and cache must exist before the container that overrides
// providers with them, and texts is built on that container. The callbacks capture this, so a
// fixture has to stay where it was built.
struct Fixture {
  std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
  std::shared_ptr<TranslationCache> cache = std::make_shared<TranslationCache>(std::nullopt);
  pobi::ProviderContainer c{pobi::ProviderContainer::Options{
      .overrides = {translationServiceProvider.overrideWithValue(std::shared_ptr<TranslationService>(service)),
                    translationCacheProvider.overrideWithValue(cache),
                    currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("max")))}}};
  int redraws = 0;
  QList<bool> told;
  TranslatedTexts texts{c, [] { return QStringLiteral("en"); }, [this] { ++redraws; }};
  pobi::FakeClock clock;
  // Copied before the constructor body runs, and so before a test can replace the hook; the
  // destructor puts it back. The hook is static, and without this German would still be detected
  // in the tests that follow.
  decltype(TranslatedText::detectLanguage) detector = TranslatedText::detectLanguage;

  Fixture() { pobi::Clock::setInstance(&clock); }
  ~Fixture() {
    pobi::Clock::setInstance(nullptr);
    TranslatedText::detectLanguage = detector;
  }
  // German is found in every text, as a device with language identification would.
  void knowsGerman() {
    TranslatedText::detectLanguage = [](const QString&) -> std::optional<QString> { return QStringLiteral("de"); };
  }
  // An empty shown leaves the text to its own line and taps, while true or false dictates the
  // state from outside, as a poll option needs. Reports of a change collect in told.
  TranslatedFace face(const QString& id = QStringLiteral("m1"), std::optional<bool> shown = std::nullopt) {
    return texts.face({.id = id, .text = QStringLiteral("Guten Morgen"), .shown = shown,
                       .onShown = [this](bool on) { told << on; }});
  }
  // Runs pending work without moving the fake clock, so a retry that is waiting stays waiting.
  // Several event rounds are made because one resumed coroutine can queue the next step.
  void settle() {
    c.flush();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

TEST(TranslatedText, OnTheDesktopEveryTextShowsItsOriginalAndNoLineWhateverTheSwitchSays) {
  Fixture fx;
  EXPECT_EQ(fx.face(), TranslatedFace{});
  EXPECT_EQ(fx.face(QStringLiteral("p1:o1"), false), TranslatedFace{});
  fx.texts.tap(QStringLiteral("m1"));
  // Off and then on again, so that the switch really changes and neither direction starts any
  // work.
  fx.c.notifier(translateMessagesProvider).set(false);
  fx.c.notifier(translateMessagesProvider).set(true);
  fx.settle();
  EXPECT_EQ(fx.face(), TranslatedFace{});
  EXPECT_TRUE(fx.service->calls.isEmpty()) << "nothing is ever asked of the service";
  EXPECT_TRUE(fx.told.isEmpty());
}

TEST(TranslatedText, AFourthAttemptAfterWaitsOfOneTwoAndFourSecondsShowsTheTranslation) {
  Fixture fx;
  fx.knowsGerman();
  fx.service->failures = 3;
  // Asking for the face comes first because a tap carries only an id; the text to translate is
  // handed over here.
  ASSERT_EQ(fx.face().line, Line::translate);
  fx.texts.tap(QStringLiteral("m1"));
  fx.settle();
  // The choice is reported at the tap, while the translation is still being prepared, and the
  // failed attempts below do not report it again.
  EXPECT_EQ(fx.told, QList<bool>{true});
  EXPECT_EQ(fx.face().line, Line::preparing);
  auto attempts = [&] { return fx.service->calls.filter(QStringLiteral("translate")).size(); };
  EXPECT_EQ(attempts(), 1);
  for (const int wait : {1000, 2000, 4000}) {
    const qsizetype before = attempts();
    // Stopping 1 ms short and then adding that last one pins each wait exactly: after 999 ms the
    // count is unchanged, at 1000 ms it goes up by one.
    fx.clock.advance(wait - 1);
    fx.settle();
    EXPECT_EQ(attempts(), before) << "still waiting the " << wait << " ms";
    fx.clock.advance(1);
    fx.settle();
    EXPECT_EQ(attempts(), before + 1) << "tried again after " << wait << " ms";
  }
  // An attempt starts over from the packs, target language first and then source, so four attempts
  // make twelve entries.
  EXPECT_EQ(fx.service->calls,
            (QStringList{"pack en", "pack de", "translate de>en", "pack en", "pack de", "translate de>en", "pack en",
                         "pack de", "translate de>en", "pack en", "pack de", "translate de>en"}));
  EXPECT_EQ(fx.face(), (TranslatedFace{.translation = QStringLiteral("[en] Guten Morgen"), .line = Line::seeOriginal}));
  // Asserted because the next line dereferences the result. The entry is found by message id and
  // target language, and it remembers the detected source.
  ASSERT_TRUE(fx.cache->get(QStringLiteral("m1"), QStringLiteral("en")));
  EXPECT_EQ(fx.cache->get(QStringLiteral("m1"), QStringLiteral("en"))->source, QStringLiteral("de"));

  // Back to the original and forth again: the translation is kept, not made again.
  fx.texts.tap(QStringLiteral("m1"));
  EXPECT_EQ(fx.face(), TranslatedFace{.line = Line::translate});
  EXPECT_EQ(fx.told, (QList<bool>{true, false}));
  fx.texts.tap(QStringLiteral("m1"));
  fx.settle();
  EXPECT_EQ(fx.face().translation, QStringLiteral("[en] Guten Morgen"));
  // Still the four attempts from before, so the second showing came from the kept translation.
  EXPECT_EQ(attempts(), 4);
  EXPECT_GT(fx.redraws, 0);
}

TEST(TranslatedText, TapsWhilePreparingDoNothingAndAMissingModelOffersARetry) {
  Fixture fx;
  fx.knowsGerman();
  // With the promise unfinished, the first pack request hangs and the row stays in preparing for
  // as long as the test needs.
  fx.service->held = std::make_shared<QPromise<bool>>();
  fx.service->held->start();
  (void)fx.face();
  fx.texts.tap(QStringLiteral("m1"));
  fx.settle();
  ASSERT_EQ(fx.face().line, Line::preparing);
  // Were these taps to act as toggles, told would gain more entries and further requests could
  // start; both are checked below.
  fx.texts.tap(QStringLiteral("m1"));
  fx.texts.tap(QStringLiteral("m1"));
  fx.settle();
  EXPECT_EQ(fx.service->calls, QStringList{"pack en"});
  EXPECT_EQ(fx.told, QList<bool>{true});
  // The answer false means the model could not be had. Unlike a thrown error, it leads to the
  // failed line with no timed retries: the clock is not moved in this test.
  fx.service->held->addResult(false);
  fx.service->held->finish();
  // The waiting coroutine resumes through the event loop, so the result is polled for instead of
  // being read at once.
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return fx.face().line != Line::preparing; }, 2000));
  EXPECT_EQ(fx.face(), TranslatedFace{.line = Line::failed});
  EXPECT_EQ(fx.service->calls, QStringList{"pack en"}) << "no translation without the models";
}

TEST(TranslatedText, TheSwitchTurnedOffPutsTheOriginalBackAndHidesTheLine) {
  Fixture fx;
  fx.knowsGerman();
  (void)fx.face();
  fx.texts.tap(QStringLiteral("m1"));
  fx.settle();
  // Makes sure a translation is on show first; otherwise the empty face at the end would prove
  // nothing.
  ASSERT_TRUE(fx.face().translation);
  fx.c.notifier(translateMessagesProvider).set(false);
  fx.settle();
  EXPECT_EQ(fx.face(), TranslatedFace{});
}

TEST(TranslatedText, AnOptionFollowsItsQuestionWithoutALineOfItsOwn) {
  Fixture fx;
  fx.knowsGerman();
  // With shown false the option has no line although German is detected, and it asks nothing of
  // the service.
  EXPECT_EQ(fx.face(QStringLiteral("p1:o1"), false), TranslatedFace{});
  EXPECT_TRUE(fx.service->calls.isEmpty());
  // The question was turned to its translation: the option translates too, and still draws no line.
  (void)fx.face(QStringLiteral("p1:o1"), true);
  fx.settle();
  // No tap was needed: passing true started the work on the first call, and this later call picks
  // up the finished text. The line stays unset, unlike a message's own seeOriginal.
  EXPECT_EQ(fx.face(QStringLiteral("p1:o1"), true),
            TranslatedFace{.translation = QStringLiteral("[en] Guten Morgen")});
  EXPECT_EQ(fx.face(QStringLiteral("p1:o1"), false), TranslatedFace{});
}

}  // namespace translated_text_test
}  // namespace app
