// The supplies plan over fixed answers: the period it asks for, its flat and place pickers and what
// they send, its folds, the long flat list, the refusals and where the unplaced row leads.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/card_folds.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/housekeeping/ui/screens/admin_flats_screen.h"
#include "app/features/housekeeping/ui/screens/place_setup_screens.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/ui/linen_plan_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"

#include <QVBoxLayout>

namespace app {
namespace {

// The id doubles as the name, so a row made from planned("flat8") is looked up as
// linen-plan-flat-flat8 and a failure names the flat directly.
PlannedFlat planned(const QString& id, bool building = false) {
  return PlannedFlat{.flatId = id, .name = id, .place = QStringLiteral("Cupboard"), .cleans = 1, .building = building};
}

// The members' order matters. They are destroyed from the last to the first, so the window with
// its screen goes before the container the screen was built on, and the container goes before the
// answers its overrides read through a pointer.
struct Plan {
  QDate today{2027, 3, 10};
  LinenPlan answer;
  // When set, the plan's own requests throw LinenPlanRefused with this text instead of returning
  // the answer. Set it before show(), since it is read when a request runs.
  std::optional<QString> refusal;
  // Holds the requests for the plan itself in the order they ran. The two-day alert request is
  // left out, so last() is the newest period or choice the screen asked for.
  QList<LinenPlanKey> asked;
  QList<StockLocation> places;
  QList<Flat> flats;
  QList<FlatOption> buildings;
  std::unique_ptr<pobi::ProviderContainer> c;
  // Initialised before the constructor body switches to English, so it keeps the language the test
  // started with for the destructor to put back.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();
  sheettest::Window w;
  LinenPlanScreen* screen = nullptr;

  Plan() {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    // The overrides keep this address for the container's whole life. It stays valid because a
    // Plan cannot be copied or moved: it owns a unique_ptr and declares its own destructor.
    Plan* self = this;
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {
            profileProvider.overrideWithValue(ProfileValue(
                Profile::fromJson({{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Mara"}}))),
            orgTodayProvider.overrideWith([self](pobi::Ref&) {
              // The day is copied when the provider is built, and the stream emits it once to each
              // listener. Changing `today` later has no effect until orgTodayProvider is
              // invalidated and this builder runs again.
              const QDate day = self->today;
              return pobi::Stream<QDate>([day](pobi::StreamHandlers<QDate> h) {
                h.onData(day);
                return pobi::StreamSubscription();
              });
            }),
            linenPlanProvider.overrideWith([self](pobi::Ref&, const LinenPlanKey& key) -> QCoro::Task<LinenPlan> {
              // A request from tomorrow to the day after counts as the alert: with today on 10
              // March, that is 11 to 12 March. It gets an empty plan, is not recorded and is never
              // refused. A test that sets exactly these two days on the screen would be answered
              // the same way.
              const bool alert = key.from == self->today.addDays(1) && key.to == self->today.addDays(2);
              if (!alert) self->asked << key;
              // The co_return below makes this lambda a coroutine, so the exception travels in the
              // task and reaches whoever awaits it, not the code that called the builder.
              if (!alert && self->refusal) throw LinenPlanRefused(*self->refusal);
              // A local copy is returned so that the fixture's answer is still whole for the next
              // request, and a test can replace it between two requests.
              LinenPlan answer = alert ? LinenPlan{} : self->answer;
              co_return answer;
            }),
            stockLocationsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<StockLocation>> {
              QList<StockLocation> copy = self->places;
              co_return copy;
            }),
            flatsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<Flat>> {
              QList<Flat> copy = self->flats;
              co_return copy;
            }),
            flatOptionsProvider.overrideWith([self](pobi::Ref&, const FlatOptionKind&) -> QCoro::Task<QList<FlatOption>> {
              // The kind asked for is ignored: each kind gets the same list.
              QList<FlatOption> copy = self->buildings;
              co_return copy;
            })}});
  }
  // This body runs before any member is destroyed, so the feedback is removed while the window and
  // the container still exist.
  ~Plan() {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }
  // The scope is set on the window before the screen is created and placed in it. Fill in the
  // answers before calling this, because the first requests follow from it.
  void show() {
    ProvidersOf::setScope(&w.window, c.get());
    auto* l = new QVBoxLayout(w.base);
    l->setContentsMargins(0, 0, 0, 0);
    screen = new LinenPlanScreen(*c);
    l->addWidget(screen);
  }
  // Each round flushes the providers, then lets Qt handle the events that follow, then finishes
  // running motion before it tests the condition. Deferred deletes are sent by hand, as
  // processEvents() alone may leave widgets given to deleteLater() alive, and a search could still
  // find them.
  bool until(const std::function<bool()>& done, int ms = 3000) {
    return sheettest::pumpUntil([&] {
      c->flush();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      sheettest::finishMotion(w.nav);
      return done();
    }, ms);
  }
  // Finds by object name and skips hidden widgets; of several visible matches the last one wins.
  // It returns null after `ms`, so a check that something is absent always costs the full wait,
  // which is why those checks pass a short one.
  QWidget* shown(const QString& key, int ms = 3000) {
    QWidget* found = nullptr;
    until([&] {
      found = nullptr;
      for (QWidget* v : w.window.findChildren<QWidget*>(key))
        if (v->isVisible()) found = v;
      return found != nullptr;
    }, ms);
    return found;
  }
  // The whole text must match, and only visible StyledText widgets are searched. Text in a plain
  // QLabel is not found here.
  bool says(const QString& text) {
    return until([&] {
      for (StyledText* s : w.window.findChildren<StyledText*>())
        if (s->isVisible() && s->text() == text) return true;
      return false;
    });
  }
  // A failed ASSERT leaves only this helper, not the test that called it. Where the key names a
  // wrapper, the tap goes to the first PressFeedback inside it.
  void tap(const QString& key) {
    QWidget* v = shown(key);
    ASSERT_TRUE(v) << key.toStdString();
    if (!qobject_cast<PressFeedback*>(v) && !qobject_cast<GlassSheetButton*>(v))
      if (auto* inner = v->findChild<PressFeedback*>()) v = inner;
    sheettest::tap(v);
    sheettest::finishMotion(w.nav);
  }
  [[nodiscard]] QStringList folds() const { return c->read(cardFoldsProvider(QStringLiteral("supplies"))); }
};

TEST(LinenPlanPeriod, StartsTomorrowAndMovesOnWithTheOrganisationsDay) {
  Plan p;
  p.show();
  ASSERT_TRUE(p.until([&] { return p.screen->from() == QDate(2027, 3, 11); }));
  EXPECT_EQ(p.screen->to(), QDate(2027, 3, 17));
  // Left open past midnight.
  p.today = QDate(2027, 3, 11);
  // Changing the field is not enough; this makes the builder run again and emit 11 March, and the
  // untouched period moves to 12 to 18 March.
  p.c->invalidate(orgTodayProvider);
  EXPECT_TRUE(p.until([&] { return p.screen->from() == QDate(2027, 3, 12) && p.screen->to() == QDate(2027, 3, 18); }));
  // Three days, one step forward.
  p.screen->setRange(QDate(2027, 3, 12), QDate(2027, 3, 14));
  // A step is as long as the period, both ends counted: 12 to 14 March is three days, so the next
  // period starts on the 15th and ends on the 17th.
  p.tap("period-next");
  EXPECT_TRUE(p.until([&] { return p.screen->from() == QDate(2027, 3, 15) && p.screen->to() == QDate(2027, 3, 17); }));
  EXPECT_EQ(p.asked.last(), linenPlanKey(QDate(2027, 3, 15), QDate(2027, 3, 17)));
}

TEST(LinenPlanPickers, PlacesLeaveOutHandymensAndFlatsTurnTheLongListBack) {
  Plan p;
  p.places = {StockLocation{.id = "p1", .name = "Cupboard"},
              StockLocation{.id = "p2", .name = "Van", .audience = StockAudience::handymen},
              StockLocation{.id = "p3", .name = "Store", .audience = StockAudience::both}};
  // Rose 2 is linked to p1, and Rose 1 has no place. The picker's "Cupboard" line further down
  // depends on that link.
  p.flats = {Flat::fromJson({{"id", "f2"}, {"org_id", "o1"}, {"name", "Rose 2"}, {"linen_location_id", "p1"}}),
             Flat::fromJson({{"id", "f1"}, {"org_id", "o1"}, {"name", "Rose 1"}})};
  p.buildings = {FlatOption{.id = "b1", .kind = FlatOptionKind::building, .linenLocationId = QStringLiteral("p3"),
                            .label = QStringLiteral("Harbour")}};
  for (int i = 1; i <= 9; ++i) p.answer.flats << planned(QStringLiteral("flat%1").arg(i));
  p.answer.cleans = 9;
  p.show();

  // Nine flats: eight rows and the row that shows all.
  ASSERT_TRUE(p.shown("linen-plan-flat-flat8"));
  // The eighth row is already on screen, so the list has been built and a short wait is enough to
  // show that the ninth is held back.
  EXPECT_FALSE(p.shown("linen-plan-flat-flat9", 100));
  EXPECT_TRUE(p.says("Show all 9"));
  p.tap("linen-plan-show-all");
  EXPECT_TRUE(p.shown("linen-plan-flat-flat9"));

  // The places picker never offers a place counted by handymen alone.
  p.tap("linen-plan-areas");
  ASSERT_TRUE(p.shown("search-picker-item-p1"));
  EXPECT_TRUE(p.shown("search-picker-item-p3"));
  EXPECT_FALSE(p.shown("search-picker-item-p2", 100));
  p.tap("search-picker-item-p1");
  p.tap("search-picker-done");
  EXPECT_TRUE(p.until([&] { return p.screen->places() == QSet<QString>{"p1"}; }));
  EXPECT_FALSE(p.screen->showAll()) << "a new choice shows the long list cut again";
  EXPECT_TRUE(p.says("1 picked"));
  EXPECT_TRUE(p.until([&] { return !p.asked.isEmpty() && p.asked.last().places == "p1"; }));

  // The flats picker: flats and buildings by name, a building says so with its place.
  p.answer = LinenPlan{};
  // The emptied answer is used from the next request on. With no flats in it, the screen has to
  // explain the choice of two flats instead of listing rows.
  p.tap("linen-plan-flats");
  ASSERT_TRUE(p.shown("search-picker-item-b1"));
  EXPECT_TRUE(p.says("Building · Store"));
  EXPECT_TRUE(p.says("Cupboard")) << "Rose 2 takes its supplies from the cupboard";
  p.tap("search-picker-item-f1");
  p.tap("search-picker-item-f2");
  p.tap("search-picker-done");
  EXPECT_TRUE(p.until([&] { return p.screen->flats() == QSet<QString>{"f1", "f2"}; }));
  EXPECT_TRUE(p.says("None of the 2 picked flats has a clean between 11 Mar and 17 Mar."));
  // The screen keeps its choices as sets, which have no order, while the request carries them as
  // text joined by commas. The place picked earlier is still part of the request.
  EXPECT_TRUE(p.until([&] { return p.asked.last().flats == "f1,f2" && p.asked.last().places == "p1"; }));
}

TEST(LinenPlanFolds, TheFlatsAndEveryPlaceFoldAndAreRemembered) {
  Plan p;
  p.answer.cleans = 2;
  p.answer.flats = {planned("f1")};
  p.answer.places = {PlanPlace{.locationId = "p1", .place = "Cupboard", .items = {PlanItem{.item = "Sheets", .onHand = 1, .neededInPeriod = 4}}},
                     PlanPlace{.locationId = "p2", .place = "Store", .items = {PlanItem{.item = "Towels", .neededInPeriod = 2}}}};
  p.show();
  ASSERT_TRUE(p.shown("linen-plan-flat-f1"));
  p.tap("fold-supplies-flats");
  EXPECT_TRUE(p.until([&] { return p.folds().contains("flats"); }));
  EXPECT_FALSE(p.shown("linen-plan-flat-f1", 200));
  // The places are both open here, so the first tap folds them and the second finds both folded
  // and opens them.
  p.tap("supplies-fold-all");
  EXPECT_TRUE(p.until([&] { return p.folds().contains("p1") && p.folds().contains("p2"); }));
  p.tap("supplies-fold-all");
  EXPECT_TRUE(p.until([&] { return !p.folds().contains("p1") && !p.folds().contains("p2"); })) << "all folded: all open";
  // The flats were folded on their own, and opening all the places must not open them too.
  EXPECT_TRUE(p.folds().contains("flats"));
}

TEST(LinenPlanStates, RefusalsAndTheUnplacedRow) {
  struct Case {
    const char* refusal;
    const char* text;
  };
  for (const Case& k : {Case{"admin_only", "That didn't load"}, Case{"range_too_long", "Pick a period of a year or less."}}) {
    // A fresh fixture for each refusal keeps an error left by the first case from satisfying the
    // second.
    Plan p;
    p.refusal = QString::fromLatin1(k.refusal);
    p.show();
    EXPECT_TRUE(p.shown("linen-plan-error")) << k.refusal;
    EXPECT_TRUE(p.shown("linen-plan-flats")) << "the pills stay usable";
    // The message may be drawn by either kind of text widget, so both are searched.
    EXPECT_TRUE(p.until([&] {
      for (QLabel* l : p.w.window.findChildren<QLabel*>())
        if (l->isVisible() && l->text() == QString::fromUtf8(k.text)) return true;
      for (StyledText* s : p.w.window.findChildren<StyledText*>())
        if (s->isVisible() && s->text() == QString::fromUtf8(k.text)) return true;
      return false;
    })) << k.refusal;
  }
  {
    // Only a number of unplaced flats: the row opens the flats setup.
    Plan p;
    // Only the count is set and the list of unplaced flats stays empty, so there is nothing to
    // choose from and the tap goes straight to the flats screen.
    p.answer.shortage.unplacedFlats = 2;
    p.show();
    EXPECT_TRUE(p.shown("linen-plan-empty")) << "no cleans: the empty card, and the row under it";
    p.tap("linen-plan-unplaced-row");
    EXPECT_TRUE(p.until([&] { return p.w.window.findChild<AdminFlatsScreen*>() != nullptr; }));
  }
  {
    // A building picked among the unplaced opens its supplies screen.
    Plan p;
    p.buildings = {FlatOption{.id = "b1", .kind = FlatOptionKind::building, .label = QStringLiteral("Harbour")}};
    p.answer.shortage.unplacedFlats = 2;
    // With the flats listed, the same row first offers them by name, and a second tap picks one.
    // The entry marked as a building leads to the building's screen.
    p.answer.shortage.unplaced = {UnplacedFlat{.flatId = "f1", .name = "Rose 1"},
                                  UnplacedFlat{.flatId = "b1", .name = "Harbour", .building = true}};
    p.show();
    p.tap("linen-plan-unplaced-row");
    p.tap("linen-unplaced-b1");
    EXPECT_TRUE(p.until([&] { return p.w.window.findChild<BuildingLinenScreen*>() != nullptr; }));
  }
}

}  // namespace
}  // namespace app
