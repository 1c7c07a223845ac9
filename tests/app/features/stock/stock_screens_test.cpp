// The stock screens over fixed data: what a save would send, the count screen's states and edit
// mode, what the places list shows workers and managers, and its lost-and-found row.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/lost_found/data/lost_found_repository.h"
#include "app/features/stock/lost_found/ui/lost_found_form_screen.h"
#include "app/features/stock/lost_found/ui/lost_found_screen.h"
#include "app/features/stock/ui/stock_count_screen.h"
#include "app/features/stock/ui/stock_locations_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {
namespace {

// The time is set only along with a quantity, so a line without a count has no time either. The
// fixed moment is 14 November 2023, 22:13 UTC, which the zone tests below rely on.
StockLine line(const QString& id, const QString& name, std::optional<int> quantity) {
  StockLine l{.item = {.id = id, .name = name}, .quantity = quantity};
  if (quantity) l.countedAt = pobi::Instant::fromEpochMicros(1'700'000'000'000'000);
  return l;
}

TEST(StockCountRules, ASaveSendsOnlyRealChanges) {
  // The placeholder sits between real rows, so leaving it out must not disturb the order of the
  // rest.
  const QList<StockLine> lines{line("a", "Sheets", 5), line("b", "Towels", std::nullopt), line("pending-1", "Mop", std::nullopt),
                               line("c", "Soap", 2)};
  struct Case {
    const char* what;
    // Edits come in typing order. An edit without a number is a field that was emptied, which is
    // not the same as a field holding 0.
    QList<std::pair<QString, std::optional<int>>> edits;
    QList<std::pair<QString, int>> sent;
  };
  // An edit is sent when its row exists, is not a placeholder, holds a number and differs from the
  // last count. "a" at 5 typed as 5 sends nothing, while "b" had no count, so even 0 is new.
  // Typing "c" before "a" still sends "a" first, as the rows stand.
  const std::vector<Case> cases{
      {"nothing typed", {}, {}},
      {"the last count typed again", {{"a", 5}}, {}},
      {"a new number", {{"a", 6}}, {{"a", 6}}},
      {"a first count of zero", {{"b", 0}}, {{"b", 0}}},
      {"an emptied field", {{"a", std::nullopt}}, {}},
      {"a placeholder's count", {{"pending-1", 3}}, {}},
      {"in the rows' order, whatever the typing order", {{"c", 0}, {"a", 1}}, {{"a", 1}, {"c", 0}}},
      {"an edit of an item no longer shown", {{"gone", 4}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(StockCountScreen::changesOf(lines, c.edits), c.sent) << c.what;
}

// Declare the window after this fixture in a test: locals are destroyed in reverse, so the window
// and its screen then go before the container they use. The container in turn goes before the
// lists its overrides read, as it is declared after them.
struct Screens {
  QList<StockLine> lines;
  QList<StockLocation> places;
  QList<LostFoundItem> found;
  bool failFound = false;
  // Counts how often the found items were asked for, failed reads included, since it goes up
  // before the throw. A test can thus show that a screen never asked.
  int foundReads = 0;
  bool failLines = false;
  std::unique_ptr<pobi::ProviderContainer> c;
  // Takes the language in use before the constructor body sets English, so the destructor can put
  // it back.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  // `zone`: the member's own zone, when they have one.
  explicit Screens(const QString& role, const QString& zone = {}) {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    QJsonObject row{{"id", "m1"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Mara"}};
    // Without a zone the field is left out of the row altogether, so the profile is that of a
    // member who never chose one, not one with an empty name in it.
    if (!zone.isEmpty()) row.insert("timezone", zone);
    const Profile me = Profile::fromJson(row);
    // The overrides read the fixture through this pointer each time they run, so a test may change
    // the lists or flags after construction. The changes show at the next read, not by themselves.
    Screens* self = this;
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(me)),
                      stockLinesProvider.overrideWith([self](pobi::Ref&, const QString&) -> QCoro::Task<QList<StockLine>> {
                        // Thrown inside a coroutine, so the failure arrives through the task as a
                        // failed load would.
                        if (self->failLines) throw std::runtime_error("no network");
                        // A copy: the task's result would take a member it is handed.
                        QList<StockLine> lines = self->lines;
                        co_return lines;
                      }),
                      stockLocationsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<StockLocation>> {
                        QList<StockLocation> places = self->places;
                        co_return places;
                      }),
                      lostFoundItemsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<LostFoundItem>> {
                        ++self->foundReads;
                        if (self->failFound) throw std::runtime_error("no network");
                        co_return self->found;
                      })}});
  }
  // Runs before the members are destroyed, so the feedback is taken down while the container still
  // exists.
  ~Screens() {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }
  // Call it once for each window, as a Qt widget holds a single layout. The screen comes back as
  // the same pointer, so a caller can cast it to its own type.
  QWidget* show(sheettest::Window& w, QWidget* screen) {
    ProvidersOf::setScope(&w.window, c.get());
    auto* l = new QVBoxLayout(w.base);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen);
    return screen;
  }
  // Deferred deletes are sent before each search, so that widgets a rebuild has replaced are gone
  // and not found by their old name. A check that something is absent waits the full three
  // seconds.
  QWidget* shown(QWidget* top, const QString& key) {
    QWidget* found = nullptr;
    sheettest::pumpUntil([&] {
      c->flush();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      found = nullptr;
      for (QWidget* w : top->findChildren<QWidget*>(key))
        if (w->isVisible()) found = w;
      return found != nullptr;
    }, 3000);
    return found;
  }
  // Matches the whole text of a visible StyledText. The words must be exact, down to the singular
  // in "1 count changed".
  bool says(QWidget* top, const QString& text) {
    return sheettest::pumpUntil([&] {
      c->flush();
      QCoreApplication::processEvents();
      for (StyledText* s : top->findChildren<StyledText*>())
        if (s->isVisible() && s->text() == text) return true;
      return false;
    }, 3000);
  }
  // Taps the named widget itself and does not look for a button inside it, unlike the places where
  // a test finds the PressFeedback first. A failed ASSERT leaves only this helper.
  void tap(QWidget* top, const QString& key) {
    QWidget* w = shown(top, key);
    ASSERT_TRUE(w) << key.toStdString();
    sheettest::tap(w);
  }
};

TEST(StockCountScreenStates, EmptyFailedAndCountedPlaces) {
  StockLocation cupboard{.id = "p1", .name = "Cupboard"};
  {
    Screens s("worker");
    sheettest::Window w;
    s.show(w, new StockCountScreen(*s.c, cupboard));
    EXPECT_TRUE(s.shown(&w.window, "stock-empty-place"));
    EXPECT_TRUE(s.says(&w.window, "An admin needs to add items to this place before it can be counted."));
    EXPECT_FALSE(s.shown(&w.window, "stock-edit")) << "nothing to count, no foot";
  }
  {
    Screens s("worker");
    s.failLines = true;
    sheettest::Window w;
    s.show(w, new StockCountScreen(*s.c, cupboard));
    // This waits for the type of the error widget, not for a text, and allows fifteen seconds
    // where other checks allow three.
    EXPECT_TRUE(sheettest::pumpUntil([&] {
      s.c->flush();
      QCoreApplication::processEvents();
      return !w.window.findChildren<AppErrorState*>().isEmpty();
    }, 15'000)) << "a failed first load shows the error state";
  }
  {
    Screens s("manager");
    s.lines = {line("a", "Sheets", 5), line("b", "Towels", std::nullopt)};
    sheettest::Window w;
    // The cast is sound because show() returns the very screen it was given.
    auto* screen = static_cast<StockCountScreen*>(s.show(w, new StockCountScreen(*s.c, cupboard)));
    EXPECT_TRUE(s.says(&w.window, "Not counted yet"));
    EXPECT_TRUE(s.says(&w.window, "2 items"));
    s.tap(&w.window, "stock-edit");
    EXPECT_TRUE(s.says(&w.window, "No counts changed"));
    // Stepping below zero stays at zero, and a first count of zero is a change.
    s.tap(&w.window, "stock-minus-b");
    // "b" had no count, so pressing minus leaves it at 0 instead of -1, and going from no count to
    // 0 is one change.
    EXPECT_TRUE(s.says(&w.window, "1 count changed"));
    auto* field = qobject_cast<QLineEdit*>(s.shown(&w.window, "stock-qty-b"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "0");
    // Typing the last count back is no change; six digits at most, digits only.
    auto* sheets = qobject_cast<QLineEdit*>(s.shown(&w.window, "stock-qty-a"));
    ASSERT_TRUE(sheets);
    sheets->selectAll();
    // The letter is dropped and the seventh digit finds no room, so "12x34567" leaves "123456".
    // The old text is selected first, so typing replaces it.
    QTest::keyClicks(sheets, "12x34567");
    EXPECT_EQ(sheets->text(), "123456");
    // Two rows now differ from their last counts: "a" with 123456 against 5, and "b" with 0
    // against none.
    EXPECT_TRUE(s.says(&w.window, "2 counts changed"));
    EXPECT_TRUE(s.says(&w.window, "was 5"));
    sheets->selectAll();
    // With "a" back at 5 it matches its last count and drops out, which leaves the change in "b".
    QTest::keyClicks(sheets, "5");
    EXPECT_TRUE(s.says(&w.window, "1 count changed"));
    // Undo puts the last count back.
    s.tap(&w.window, "stock-minus-a");
    // The step down has taken "a" from 5 to 4, so there is something to undo. The field is looked
    // up again afterwards, in case the row was rebuilt.
    s.tap(&w.window, "stock-undo-a");
    EXPECT_EQ(qobject_cast<QLineEdit*>(s.shown(&w.window, "stock-qty-a"))->text(), "5");
    // Undo concerns one row and must not end the edit mode for the others.
    EXPECT_TRUE(screen->editing());
  }
}

// The organisation works in Berlin; Mara reads in London: a count of 22:13 London time shows so,
// named, on the place's page and in the list of places, as every other screen shows that moment.
TEST(StockCountScreenStates, CountsReadInTheViewersZoneNamedWhenItIsNotTheOrganisations) {
  // The organisation's zone is shared by the whole process, so this test sets it back to London at
  // its end. Checks added here should be ones that let the test run on, or the later tests would
  // start in Berlin.
  OrgClock::setTimezone(QStringLiteral("Europe/Berlin"));
  // The same moment that line() gives its counts, so the place and its rows can be compared in one
  // zone.
  StockLocation cupboard{.id = "p1", .name = "Cupboard", .lastCountedAt = pobi::Instant::fromEpochMicros(1'700'000'000'000'000)};
  // Each item's row says who set its count and when, as the place's last count does.
  StockLine sheets = line("a", "Sheets", 5);
  sheets.countedByName = QStringLiteral("Olga");
  // One row knows who counted and the other does not, so both wordings are covered: "Set by Olga"
  // with the time, and "Set" with the time alone.
  const QList<StockLine> lines{sheets, line("b", "Towels", 3)};
  {
    Screens s("manager", "Europe/London");
    s.lines = lines;
    sheettest::Window w;
    s.show(w, new StockCountScreen(*s.c, cupboard));
    // London is on UTC in November, so 22:13 UTC reads 22:13, and the zone is named because it
    // differs from the organisation's. The place's line carries the weekday, and the rows' lines
    // do without it.
    EXPECT_TRUE(s.says(&w.window, "Tue 14 Nov, 22:13 London"));
    EXPECT_TRUE(s.says(&w.window, QString::fromUtf8("Set by Olga · 14 Nov, 22:13 London")));
    EXPECT_TRUE(s.says(&w.window, "Set 14 Nov, 22:13 London"));
  }
  {
    Screens s("manager");
    s.lines = lines;
    sheettest::Window w;
    s.show(w, new StockCountScreen(*s.c, cupboard));
    // Without a zone of their own, the member reads the organisation's: Berlin is an hour ahead in
    // November, so the same moment shows as 23:13.
    EXPECT_TRUE(s.says(&w.window, QString::fromUtf8("Set by Olga · 14 Nov, 23:13"))) << "in the organisation's zone, no name";
  }
  {
    // The list of places words its times by its own path, so both viewers are checked again there.
    Screens s("manager", "Europe/London");
    s.places = {cupboard};
    sheettest::Window w;
    s.show(w, new StockLocationsScreen(*s.c));
    EXPECT_TRUE(s.says(&w.window, "Tue 14 Nov, 22:13 London"));
  }
  {
    Screens s("manager");
    s.places = {cupboard};
    sheettest::Window w;
    s.show(w, new StockLocationsScreen(*s.c));
    EXPECT_TRUE(s.says(&w.window, "Tue 14 Nov, 23:13")) << "in the organisation's zone, no name";
  }
  OrgClock::setTimezone(QStringLiteral("Europe/London"));
}

// Where the shell caps its pages, the foot's buttons stand as wide as the cards of the list above
// them, counting or not, on a phone and on a wide desktop window.
TEST(StockCountScreenStates, TheFootIsAsWideAsTheList) {
  StockLocation cupboard{.id = "p1", .name = "Cupboard"};
  Screens s("manager");
  s.lines = {line("line-a", "Sheets", 5), line("line-b", "Towels", 3)};
  // The first width lies below the cap of 680 and the second above it, so the foot is measured
  // both where the cap has no effect and where it narrows the page.
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    sheettest::Window w(size.width(), size.height());
    // The cap is in place before the screen is built and measured.
    PageCap::set(&w.window, 680, true);
    s.show(w, new StockCountScreen(*s.c, cupboard));
    // Gives the left and right edges in the window's coordinates. The foot and the list have
    // different parents, so their own x positions could not be compared.
    const auto across = [&](const QWidget* v) {
      const QPoint at = v->mapTo(&w.window, QPoint(0, 0));
      return std::pair(at.x(), at.x() + v->width());
    };
    // The list's card, found afresh: entering edit mode builds the list again.
    const auto listCard = [&]() -> std::pair<int, int> {
      QWidget* row = s.shown(&w.window, "line-a");
      QWidget* card = row ? row->parentWidget() : nullptr;
      while (card && !qobject_cast<SectionCard*>(card)) card = card->parentWidget();
      // When no card is found the result is (-1, -1), which no widget of a real width can match,
      // so a missing list fails the comparison instead of passing.
      return card ? across(card) : std::pair(-1, -1);
    };
    QWidget* edit = s.shown(&w.window, "stock-edit");
    ASSERT_TRUE(edit);
    EXPECT_EQ(across(edit), listCard()) << "the edit button";
    // The edit button belongs to the foot as it was before, so `edit` is not used after this tap;
    // the new buttons are looked up by their own names.
    s.tap(&w.window, "stock-edit");
    QWidget* discard = s.shown(&w.window, "stock-discard");
    QWidget* save = s.shown(&w.window, "stock-save");
    ASSERT_TRUE(discard && save);
    // Two buttons share the foot, so the left edge of the one and the right edge of the other
    // together must span the card.
    EXPECT_EQ(std::pair(across(discard).first, across(save).second), listCard()) << "discard and save";
  }
}

TEST(StockLocationsScreenStates, WorkersAndManagersSeeTheirOwnControls) {
  StockLocation counted{.id = "p1", .name = "Cupboard", .audience = StockAudience::both,
                        .lastCountedAt = pobi::Instant::fromEpochMicros(1'700'000'000'000'000),
                        .lastCountedByName = QStringLiteral("Hannah")};
  StockLocation never{.id = "p2", .name = "Van", .audience = StockAudience::handymen};
  {
    Screens s("worker");
    // The override returns both places whatever the role, so what differs between the two viewers
    // here comes from the screen alone.
    s.places = {counted, never};
    sheettest::Window w;
    s.show(w, new StockLocationsScreen(*s.c));
    EXPECT_TRUE(s.shown(&w.window, "stock-location-p1"));
    EXPECT_TRUE(s.says(&w.window, "Never counted"));
    EXPECT_TRUE(s.says(&w.window, "by Hannah"));
    // The place's row was found above, so the list is loaded and these checks do not pass merely
    // because nothing has been drawn yet.
    EXPECT_FALSE(s.shown(&w.window, "stock-audience-line-p1"));
    EXPECT_FALSE(s.shown(&w.window, "stock-new-location"));
    EXPECT_FALSE(s.shown(&w.window, "stock-location-menu-p1"));
  }
  {
    Screens s("manager");
    s.places = {counted, never};
    sheettest::Window w;
    s.show(w, new StockLocationsScreen(*s.c));
    EXPECT_TRUE(s.shown(&w.window, "stock-audience-line-p1"));
    // p1 is open to both groups and the van to handymen alone, so the two wordings can be told
    // apart by text.
    EXPECT_TRUE(s.says(&w.window, "Housekeepers and handymen"));
    EXPECT_TRUE(s.says(&w.window, "Handymen"));
    EXPECT_TRUE(s.shown(&w.window, "stock-new-location"));
    EXPECT_TRUE(s.shown(&w.window, "stock-location-menu-p1"));
  }
  {
    Screens s("manager");
    sheettest::Window w;
    s.show(w, new StockLocationsScreen(*s.c));
    EXPECT_TRUE(s.shown(&w.window, "stock-no-locations"));
    EXPECT_TRUE(s.says(&w.window, "No storage areas yet"));
  }
}

TEST(StockScreensRefresh, F5OrCtrlRReadsThePlacesAndTheLinesAgain) {
  StockLocation cupboard{.id = "p1", .name = "Cupboard"};
  {
    Screens s("manager");
    s.places = {cupboard};
    sheettest::Window w;
    QWidget* screen = s.show(w, new StockLocationsScreen(*s.c));
    ASSERT_TRUE(s.shown(&w.window, "stock-location-p1"));
    // Added after the first load and not announced to the provider, so the van can appear only if
    // the key press makes the screen read again.
    s.places.append({.id = "p2", .name = "Van"});
    QTest::keyClick(screen, Qt::Key_F5);
    EXPECT_TRUE(s.shown(&w.window, "stock-location-p2"));
    // The old place must still be there: a refresh replaces the list with the full answer and does
    // not just show what is new.
    EXPECT_TRUE(s.shown(&w.window, "stock-location-p1"));
  }
  {
    Screens s("manager");
    s.lines = {line("a", "Sheets", 5)};
    sheettest::Window w;
    QWidget* screen = s.show(w, new StockCountScreen(*s.c, cupboard));
    ASSERT_TRUE(s.shown(&w.window, "stock-count-a"));
    s.lines.append(line("b", "Towels", 2));
    // The count screen gets the other shortcut, so the two blocks cover both keys and both
    // screens.
    QTest::keyClick(screen, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(s.shown(&w.window, "stock-count-b"));
    EXPECT_TRUE(s.shown(&w.window, "stock-count-a"));
  }
}

// An item counts as collected by having a time, so an item that still waits leaves that field
// unset.
LostFoundItem foundItem(const QString& id, bool collected) {
  LostFoundItem item{.id = id, .name = id};
  if (collected) item.collectedAt = pobi::Instant::fromEpochMicros(1'700'000'000'000'000);
  return item;
}

// Searches by type and returns null after three seconds. The pointer is good only until the next
// rebuild, so callers that keep pumping events ask for the row again.
LostFoundDoorRow* doorRow(Screens& s, QWidget* top) {
  LostFoundDoorRow* row = nullptr;
  sheettest::pumpUntil([&] {
    s.c->flush();
    QCoreApplication::processEvents();
    for (LostFoundDoorRow* r : top->findChildren<LostFoundDoorRow*>())
      if (r->isVisible()) row = r;
    return row != nullptr;
  }, 3000);
  return row;
}

TEST(LostFoundDoorRowLines, ManagersSeeWhatWaitsAndWorkersAreAskedToLogOne) {
  const QList<LostFoundItem> mixed{foundItem("a", false), foundItem("b", true), foundItem("c", false)};
  struct Case {
    const char* role;
    QList<LostFoundItem> found;
    bool fails;
    const char* line;
  };
  // Only items not yet collected are counted: of "a", "b" and "c" the second is collected, so an
  // admin reads 2. A worker gets the same items and a line without any number. When the read
  // fails, the row stays and its line is empty, so it does not claim that nothing waits.
  const std::vector<Case> cases{
      {"worker", mixed, false, "Log something a guest left behind"},
      {"manager", {}, false, "Nothing waiting to be collected"},
      {"manager", {foundItem("a", false), foundItem("b", true)}, false, "1 item waiting to be collected"},
      {"admin", mixed, false, "2 items waiting to be collected"},
      {"manager", mixed, true, ""},
  };
  for (const Case& k : cases) {
    Screens s(k.role);
    s.found = k.found;
    // Both fields are set before the screen is shown, since the row may read the items as soon as
    // it exists.
    s.failFound = k.fails;
    sheettest::Window w;
    s.show(w, new StockLocationsScreen(*s.c));  // no places: the row still sits above the empty state
    LostFoundDoorRow* row = doorRow(s, &w.window);
    ASSERT_TRUE(row) << k.role;
    EXPECT_TRUE(sheettest::pumpUntil([&] {
      s.c->flush();
      QCoreApplication::processEvents();
      // The row is fetched afresh in each round, because it may have been rebuilt once the items
      // arrived. The last one found also feeds the failure text below.
      row = doorRow(s, &w.window);
      return row && row->line() == QString::fromUtf8(k.line);
    }, k.fails ? 15'000 : 3000)) << k.role << " expected \"" << k.line << "\", got \"" << (row ? row->line().toStdString() : std::string("no row")) << "\"";
    EXPECT_TRUE(s.shown(&w.window, "stock-no-locations"));
    // Checked last, when the worker's line has settled and a read would already have been counted.
    if (QByteArray(k.role) == "worker") EXPECT_EQ(s.foundReads, 0) << "a worker's row never reads the log";
  }
}

TEST(LostFoundDoorRowTaps, ManagersOpenTheLogAndWorkersTheForm) {
  for (const bool manager : {true, false}) {
    Screens s(manager ? "manager" : "worker");
    s.places = {StockLocation{.id = "p1", .name = "Cupboard"}};
    sheettest::Window w;
    s.show(w, new StockLocationsScreen(*s.c));
    QWidget* door = s.shown(&w.window, "lf-door");
    ASSERT_TRUE(door);
    // The key names the row as a whole, and the part that takes the press is the PressFeedback
    // inside it.
    sheettest::tap(door->findChild<PressFeedback*>());
    EXPECT_TRUE(sheettest::pumpUntil([&] {
      s.c->flush();
      QCoreApplication::processEvents();
      return manager ? w.window.findChild<LostFoundScreen*>() != nullptr
                     : w.window.findChild<LostFoundFormScreen*>() != nullptr;
    }, 3000)) << (manager ? "the log" : "the form");
    // The check runs both ways: a worker must have the form open, and a manager must have the log
    // without the form behind it.
    EXPECT_EQ(w.window.findChild<LostFoundFormScreen*>() != nullptr, !manager);
  }
}

// The office's only way to the log, so the log opened there speaks each new language at once: its
// title, its search and its foot included, and so do the places beside it on a desktop-size window.
TEST(LostFoundDoorRowTaps, TheLogOpenedFromThePlacesFollowsAChangeOfLanguage) {
  // The narrow window shows the log on its own and the wide one keeps the places beside it, so the
  // second pass also covers texts of the screen underneath.
  for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    Screens s("manager");
    s.places = {StockLocation{.id = "p1", .name = "Cupboard"}};
    s.found = {foundItem("a", false)};
    sheettest::Window w(size.width(), size.height());
    s.show(w, new StockLocationsScreen(*s.c));
    QWidget* door = s.shown(&w.window, "lf-door");
    ASSERT_TRUE(door);
    sheettest::tap(door->findChild<PressFeedback*>());
    ASSERT_TRUE(s.shown(&w.window, "lf-log")) << "the log did not open";
    // The order matters: the texts and the reading direction are in place before the event goes
    // out, so widgets that rebuild on it pick up the new language. The final wait only lets that
    // rebuilding finish; its result is checked by the callers.
    const auto speak = [&](const char* language) {
      AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(language))));
      QApplication::setLayoutDirection(QString(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
      QEvent changed(QEvent::LanguageChange);
      QCoreApplication::sendEvent(&w.window, &changed);
      s.shown(&w.window, "lf-log");
    };
    speak("ar");
    // An empty list means that no English text remains in the window. Comparing the lists, not
    // just their sizes, gives a failure the chance to name what was left behind.
    EXPECT_EQ(pobitest::textsLeftIn(&w.window, "en", "ar"), QStringList());
    EXPECT_TRUE(s.shown(&w.window, "lf-log")) << "no foot after the change";
    // Going back matters as much: a widget that takes its text anew only once would pass the first
    // switch and be caught here.
    speak("en");
    EXPECT_EQ(pobitest::textsLeftIn(&w.window, "ar", "en"), QStringList());
    QApplication::setLayoutDirection(Qt::LeftToRight);
  }
}

TEST(LostFoundDoorRowShots, ThePlacesWithTheRow) {
  Screens s("manager");
  s.places = {StockLocation{.id = "p1", .name = "Linen cupboard", .audience = StockAudience::both,
                            .lastCountedAt = pobi::Instant::fromEpochMicros(1'700'000'000'000'000),
                            .lastCountedByName = QStringLiteral("Hannah")},
              StockLocation{.id = "p2", .name = "Van", .audience = StockAudience::handymen}};
  // Two items wait and one is collected, so the row has a number to show in the pictures.
  s.found = {foundItem("a", false), foundItem("b", false), foundItem("c", true)};
  pobitest::shootVariants(
      "stock-places-lf-door",
      [&](const pobitest::ShotVariant&) {
        // Each variant gets its own screen over the same container. The scope is set on the screen
        // itself, as there is no test window here to carry it.
        auto* screen = new StockLocationsScreen(*s.c);
        ProvidersOf::setScope(screen, s.c.get());
        return screen;
      },
      [&](QWidget* view) {
        sheettest::pumpUntil([&] {
          s.c->flush();
          QCoreApplication::processEvents();
          LostFoundDoorRow* row = doorRow(s, view);
          // The picture needs both reads to have arrived: a line that is not empty shows that the
          // found items are in, and the second place shows that the list is.
          return row && !row->line().isEmpty() && s.shown(view, "stock-location-p2");
        }, 3000);
      });
}

}  // namespace
}  // namespace app
