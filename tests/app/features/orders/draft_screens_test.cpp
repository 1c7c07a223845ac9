// The order request screens over fixed data: the pieces' wording and sizes, which requests each
// segment of the list shows, the tile's count, the editor's lines and its one check, and the steps
// the detail offers each member; with the screens shot.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/orders/data/drafts_repository.h"
#include "app/core/domain/orders/logic/draft_home.h"
#include "app/core/widgets/orders/draft_pieces.h"
#include "app/core/domain/timeclock/data/timeclock_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_theme.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/datetime/day_picker.h"
#include "app/core/ui/datetime/month_grid.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/orders/ui/draft_detail_screen.h"
#include "app/features/orders/ui/draft_editor_screen.h"
#include "app/features/orders/ui/draft_inventory_screen.h"
#include "app/features/orders/ui/draft_repeat.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {
namespace {

// Orders signs in with this id unless a test passes another, so a people row carrying it concerns
// the member who looks at the screen.
const QString kMe = QStringLiteral("m1");

// `answer` names the column to stamp: "approved_at" gives an approval, "declined_at" a refusal,
// and nullptr leaves both out, which is a person still to answer. The row id joins user and role,
// so one user may stand on a request in two roles; request_id stays "r" whichever request holds
// the row.
QJsonObject person(const QString& user, const QString& role, const char* answer = nullptr) {
  QJsonObject p{{"id", "p-" + user + role}, {"request_id", "r"}, {"user_id", user}, {"role", role}};
  if (answer) p.insert(QString::fromLatin1(answer), "2026-03-02T09:00:00Z");
  return p;
}

// A request as the backend sends it; `extra` sets or overrides columns.
DraftRequest request(const QString& id, int seq, QJsonArray people = {}, QJsonObject extra = {}) {
  // The defaults make an open request of Hannah Reed's (m2 in the team of Orders) with two lines,
  // 4 and 2, neither tied to a catalogue item. With no placed_at or received_at, a test has to
  // name the later step it wants.
  QJsonObject row{{"id", id},
                  {"org_id", "o1"},
                  {"seq", seq},
                  {"created_by", "m2"},
                  {"created_at", "2026-03-01T09:00:00Z"},
                  {"draft_request_lines",
                   QJsonArray{QJsonObject{{"id", id + "-l1"}, {"request_id", id}, {"label", "Bin bags"}, {"quantity", 4}},
                              QJsonObject{{"id", id + "-l2"}, {"request_id", id}, {"label", "Bleach"}, {"quantity", 2}}}},
                  {"draft_request_people", people}};
  // Runs after the defaults because insert replaces a value under an existing key: {"created_at",
  // "2026-02-27T09:00:00Z"} moves the date, while "placed_at" adds a column.
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return DraftRequest::fromJson(row);
}

// The app around a screen, without a backend: the order lists below are served by overridden
// providers, and other calls end in the fake transport. A test changes a list, then invalidates
// its provider. Members are destroyed in reverse order, so the container goes before the client
// its overrides point to; tests likewise declare Orders before the window, so that the widgets go
// before the container they use.
struct Orders {
  QList<DraftRequest> requests;
  QList<DraftRepeat> repeats;
  QList<DraftCategory> categories{{"c1", "Cleaning"}, {"c2", "Linen"}};
  // Bin bags and Bleach share c1, so the sheet of that category asks for i1 and i2; i3 belongs to
  // c2.
  QList<DraftItem> items{{"i1", "c1", "Bin bags"}, {"i2", "c1", "Bleach"}, {"i3", "c2", "Bath towels"}};
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  // Requests go to the fake transport, so the address matters only in what that transport records,
  // and no token refresh runs beside a test.
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::unique_ptr<pobi::ProviderContainer> c;
  // Initialised before the constructor's body switches to English, so it holds what was current
  // earlier and the destructor can put it back.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  // `role` decides which steps and pills the screens offer. `me` matters where a request's own
  // writer looks at it: "m2" is the created_by of the default request.
  explicit Orders(const QString& role, const QString& me = kMe) {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    const Profile profile =
        Profile::fromJson({{"id", me}, {"org_id", "o1"}, {"role", role}, {"full_name", "Mara Quinn"}});
    const QList<Profile> team{profile, Profile::fromJson({{"id", "m2"}, {"org_id", "o1"}, {"role", "worker"},
                                                          {"full_name", "Hannah Reed"}})};
    // The overrides keep this pointer and read the lists when a provider runs, not when the
    // container is built. That is why a list assigned later appears after an invalidate, and why
    // the object must stay at one address.
    Orders* self = this;
    // Client, profile and team are fixed values for the container's whole life; the four lists are
    // coroutines that run again once invalidated.
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {supabaseClientProvider.overrideWithValue(&client),
                      profileProvider.overrideWithValue(ProfileValue(profile)),
                      orgProfilesProvider.overrideWithValue(ProfilesById(team)),
                      // A copy each time: co_return of a member would move it away.
                      draftRequestsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<DraftRequest>> {
                        QList<DraftRequest> copy = self->requests;
                        co_return copy;
                      }),
                      draftRepeatsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<DraftRepeat>> {
                        QList<DraftRepeat> copy = self->repeats;
                        co_return copy;
                      }),
                      draftCategoriesProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<DraftCategory>> {
                        QList<DraftCategory> copy = self->categories;
                        co_return copy;
                      }),
                      draftItemsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<DraftItem>> {
                        QList<DraftItem> copy = self->items;
                        co_return copy;
                      }),
                      // One link leads to a street; any other cannot be resolved.
                      draftLocationResolveProvider.overrideWith(
                          [](pobi::Ref&, const QString& link) -> QCoro::Task<std::optional<ResolvedAddress>> {
                            // The link has to match in full. An unknown one ends normally with
                            // nullopt instead of throwing, which is the case where the detail
                            // falls back to offering the maps.
                            if (link != QLatin1String("https://maps.example/harbour")) co_return std::nullopt;
                            co_return ResolvedAddress{.address = QStringLiteral("12 Harbour Road"),
                                                      .source = AddressSource::link,
                                                      .lat = 50.82,
                                                      .lng = -0.14};
                          })}});
  }
  // The body runs before the members are destroyed, so feedback a screen left behind goes while
  // its container still exists. The current localizations are shared by the whole process and
  // would otherwise reach the next test.
  ~Orders() {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }
  // Good for one screen per window: Qt gives a widget a single layout, and each call makes a new
  // one for w.base, so a second screen needs a second window. The pointer comes back unchanged,
  // which is what lets callers static_cast it to the screen they passed in.
  QWidget* show(sheettest::Window& w, QWidget* screen) {
    ProvidersOf::setScope(&w.window, c.get());
    auto* l = new QVBoxLayout(w.base);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(screen);
    return screen;
  }
  // Polls until a visible widget with this object name exists and returns it, or nullptr once `ms`
  // has run out. A check that something is absent spends the whole time, so those calls pass 300
  // instead of the default 3000.
  QWidget* shown(QWidget* top, const QString& key, int ms = 3000) {
    QWidget* found = nullptr;
    sheettest::pumpUntil([&] {
      c->flush();
      QCoreApplication::processEvents();
      // processEvents alone does not deliver deferred deletes here; without this line, widgets
      // handed to deleteLater would stay in the tree and could still be found.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      found = nullptr;
      // Hidden widgets of the same name are passed over, and of several visible ones the last is
      // kept.
      for (QWidget* w : top->findChildren<QWidget*>(key))
        if (w->isVisible()) found = w;
      return found != nullptr;
    }, ms);
    return found;
  }
  // Waits for a visible text equal to `text` as a whole: "1 item" is not found inside "11 items".
  // A text already on screen matches on the first turn, so it proves a change only if it was not
  // there before.
  bool says(QWidget* top, const QString& text) {
    return sheettest::pumpUntil([&] {
      c->flush();
      QCoreApplication::processEvents();
      for (StyledText* s : top->findChildren<StyledText*>())
        if (s->isVisible() && s->text() == text) return true;
      return false;
    }, 3000);
  }
  // The counterpart of show() for screenshots, where no sheettest::Window exists: the holder
  // carries the provider scope and a navigator of its own. It has no parent, so whoever receives
  // it has to take care of it.
  QWidget* scoped(QWidget* screen) {
    auto* holder = new QWidget;
    ProvidersOf::setScope(holder, c.get());
    auto* nav = new pobi::Navigator(screen, holder);
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    return holder;
  }
};

// Calls the wording and the discs directly; neither needs a provider container.
TEST(DraftPieces, StatusWordingAndTheSizesOfDiscsAndWells) {
  const AppLocalizations& t = *AppLocalizations::current();
  struct Case {
    const char* what;
    QJsonArray people;
    QJsonObject extra;
    QString label;
  };
  // The cases fix the order of precedence. Viewers do not count, so a lone viewer leaves nothing
  // to approve; three approvers with one stamp read "1 of 3"; one refusal beats an approval; and
  // received_at wins even with an approver unanswered and placed_at absent.
  const std::vector<Case> cases{
      {"no approvers", {person("a", "viewer")}, {}, "No approval needed"},
      {"one of three approved", {person("a", "approver", "approved_at"), person("b", "approver"), person("c", "approver")},
       {}, "1 of 3 approved"},
      {"a decline outweighs an approval", {person("a", "approver", "approved_at"), person("b", "approver", "declined_at")},
       {}, "Declined"},
      {"received without placed", {person("a", "approver")}, {{"received_at", "2026-03-03T09:00:00Z"}}, "Received"},
  };
  for (const Case& c : cases) EXPECT_EQ(draftStatusLabel(t, request("r", 1, c.people, c.extra)), c.label) << c.what;

  // First and last word count: "Ann Marie Lee" gives A and L, and the middle name is dropped.
  EXPECT_EQ(DraftPersonDisc("Ann Marie Lee", 24).initials(), "AL");
  // The letters grow with the disc, 10 at 24 and 12 at 28. The sizes in between are not pinned
  // here.
  EXPECT_EQ(DraftPersonDisc("Ann", 24).initialsSize(), 10);
  EXPECT_EQ(DraftPersonDisc("Ann", 28).initialsSize(), 12);
  // A name of spaces only has no first letter to take, so a question mark stands in.
  EXPECT_EQ(DraftPersonDisc("   ", 22).initials(), "?");
}

TEST(DraftHome, TheOldestRequestWaitingOnMeAndTheOnlyOne) {
  const AppLocalizations& t = *AppLocalizations::current();
  // Keeps the default created_at, 1 March at 09:00, which makes it two days younger than `older`
  // despite its lower number.
  const DraftRequest mine = request("a", 1, {person(kMe, "approver")});
  const DraftRequest answered = request("b", 2, {person(kMe, "approver", "declined_at")});
  const DraftRequest older = request("c", 3, {person(kMe, "approver")}, {{"created_at", "2026-02-27T09:00:00Z"}});
  const QHash<QString, QString> names{{"m2", "Hannah Reed"}};
  // A fixed moment keeps the age stable: from 27 February 09:00 to 1 March 12:00, 2026 being no
  // leap year, is 2 days and 3 hours, read as 2 days.
  const pobi::Instant now = *pobi::Instant::parse(QStringLiteral("2026-03-01T12:00:00Z"));
  // Age goes by created_at and not by seq: `older` has the highest number of the three. The
  // declined request no longer waits on me, and the name is that of the request's writer, m2.
  EXPECT_EQ(oldestOrderLine({mine, answered, older}, kMe, names, now, t), "Oldest waiting 2 days · Hannah Reed");
  EXPECT_EQ(oldestOrderLine({mine}, std::nullopt, names, now, t), std::nullopt) << "nobody signed in";
  // Gives a request only when exactly one waits. The answered one does not count, so `mine` is
  // alone here; none and two both give nothing.
  EXPECT_EQ(onlyOrderAwaiting({mine, answered}, kMe)->id, "a");
  EXPECT_FALSE(onlyOrderAwaiting({mine, older}, kMe)) << "two waiting open the list";
  EXPECT_FALSE(onlyOrderAwaiting({answered}, kMe));
}

TEST(DraftRepeatDays, TheLastDayIsTwoYearsOnAndALeapDayMovesToMarch) {
  // 2030 has no 29 February. QDate::addYears would settle on the 28th, so the expected 1 March is
  // a rule of its own.
  EXPECT_EQ(draftRepeatLastDay(QDate(2028, 2, 29)), QDate(2030, 3, 1));
  EXPECT_EQ(draftRepeatLastDay(QDate(2026, 1, 31)), QDate(2028, 1, 31));
  EXPECT_EQ(draftRepeatLastDay(QDate(2026, 12, 31)), QDate(2028, 12, 31));
}

// Works on the merge function alone. The sheet's answers stand for the whole category: its old
// lines go out, and those with a quantity come back at the end.
TEST(DraftEditorRules, ACategorysSheetReplacesItsLinesInCatalogueOrder) {
  const QList<DraftItem> cleaning{{"bags", "c1", "Bin bags"}, {"bleach", "c1", "Bleach"}, {"cloths", "c1", "Cloths"}};
  struct Case {
    const char* what;
    QList<DraftEditorLine> lines;
    QHash<QString, int> answered;
    QList<DraftEditorLine> after;
  };
  // A one-off line has no item id, so it belongs to no category and a merge must leave it where it
  // is. The towels line below survives for a related reason: its item is not in `cleaning`.
  const DraftEditorLine typed{std::nullopt, "Door mats", 2};
  const DraftEditorLine towels{"towels", "Towels", 6};
  // In the first case the answers name cloths before bags, yet bags come first afterwards, because
  // the order is read from `cleaning` and not from the hash. In the second, bleach stood before
  // towels and ends behind them although its quantity stayed 2.
  const std::vector<Case> cases{
      {"new lines come after the others, in catalogue order", {typed},
       {{"cloths", 3}, {"bags", 1}}, {typed, {"bags", "Bin bags", 1}, {"cloths", "Cloths", 3}}},
      {"an unchanged sheet moves its lines to the end", {{"bleach", "Bleach", 2}, towels},
       {{"bleach", 2}}, {towels, {"bleach", "Bleach", 2}}},
      {"zero or an empty field takes the line off", {{"bags", "Bin bags", 4}, typed}, {{"bags", 0}}, {typed}},
      {"two lines of one item become one", {{"bags", "Bin bags", 1}, {"bags", "Bin bags", 5}},
       {{"bags", 5}}, {{"bags", "Bin bags", 5}}},
  };
  for (const Case& c : cases) {
    // The merge edits its arguments in place, so each case works on a copy.
    QList<DraftEditorLine> lines = c.lines;
    QList<int> keys;
    // Keys run parallel to the lines and `next` is the first one not yet used: one line starts as
    // keys {0} and next 1. When the merge makes that three lines there must be three keys, which
    // the size check after it confirms.
    for (int i = 0; i < lines.size(); ++i) keys << i;
    int next = int(lines.size());
    mergeCategoryLines(lines, keys, next, cleaning, c.answered);
    EXPECT_EQ(lines, c.after) << c.what;
    EXPECT_EQ(keys.size(), lines.size()) << c.what;
  }
  // Spaces around the number are allowed. Zero, a negative number and a word all give nullopt, so
  // a caller never receives a quantity below 1 from these.
  for (const auto& [text, n] : std::vector<std::pair<QString, std::optional<int>>>{
           {"12", 12}, {" 3 ", 3}, {"0", std::nullopt}, {"-2", std::nullopt}, {"two", std::nullopt}})
    EXPECT_EQ(draftTypedQuantity(text), n) << text.toStdString();
  EXPECT_FALSE(draftOneOffFits("   "));
  // 80 letters is the last length that fits; 81 are too many even once the spaces before them are
  // dropped.
  EXPECT_TRUE(draftOneOffFits(QString(80, QLatin1Char('a'))));
  EXPECT_FALSE(draftOneOffFits(QStringLiteral("  ") + QString(81, QLatin1Char('a'))));
}

// Follows one set of requests through both segments, then swaps the data under the same container
// for the empty state and the tile.
TEST(DraftsListScreen, SegmentsRepeatsAndTheTile) {
  Orders s("manager");
  // One request for each state the segments must tell apart, plus a second pending one, so that
  // the order within the open segment shows as well.
  s.requests = {request("pending", 1, {person(kMe, "approver")}),
                request("declined", 2, {person("m2", "approver", "declined_at")}),
                request("received", 3, {}, {{"received_at", "2026-03-03T09:00:00Z"}}),
                request("placed", 4, {}, {{"placed_at", "2026-03-03T09:00:00Z"}}),
                request("waiting", 5, {person(kMe, "approver")})};
  // "gone" matches no request in the list, so the card has no place or number to take its title
  // from.
  s.repeats = {DraftRepeat::fromJson({{"id", "rep"}, {"org_id", "o1"}, {"request_id", "gone"}, {"freq", "weekly"},
                                      {"next_run", "2026-03-09"}})};
  sheettest::Window w;
  auto* screen = static_cast<DraftsScreen*>(s.show(w, new DraftsScreen(*s.c)));
  // The list arrives through a coroutine, so shownRequests() is read only after a card is visible.
  ASSERT_TRUE(s.shown(&w.window, "draft-card-pending"));
  QStringList open;
  for (const DraftRequest& r : screen->shownRequests()) open << r.id;
  // A placed order is still open, since the goods have not come; declined and received ones belong
  // to the past.
  EXPECT_EQ(open, QStringList({"pending", "placed", "waiting"}));
  EXPECT_TRUE(s.shown(&w.window, "draft-repeat-rep"));
  EXPECT_TRUE(s.says(&w.window, "Repeat")) << "a repeat whose request is not loaded";
  EXPECT_TRUE(s.says(&w.window, "Every week · Next Mon 9 Mar"));
  EXPECT_TRUE(s.says(&w.window, "0 of 1 approved"));
  EXPECT_EQ(screen->titleActions().size(), 1u) << "the inventory pill";

  // Nothing is reloaded here: the other segment comes from the requests the provider already
  // handed out.
  screen->setPast(true);
  ASSERT_TRUE(s.shown(&w.window, "draft-card-declined"));
  QStringList past;
  for (const DraftRequest& r : screen->shownRequests()) past << r.id;
  EXPECT_EQ(past, QStringList({"declined", "received"}));
  EXPECT_TRUE(screen->shownRepeats().isEmpty()) << "past orders never show repeats";

  // No open request: the repeats, then the empty state without the section label.
  s.requests = {request("received", 3, {}, {{"received_at", "2026-03-03T09:00:00Z"}})};
  // Assigning the list changes nothing by itself; the provider keeps its earlier result until it
  // is invalidated.
  s.c->invalidate(draftRequestsProvider);
  screen->setPast(false);
  EXPECT_TRUE(s.shown(&w.window, "drafts-empty"));
  EXPECT_TRUE(s.shown(&w.window, "draft-repeat-rep"));

  // The tile counts what waits on me.
  s.requests = {request("a", 1, {person(kMe, "approver")}), request("b", 2, {person(kMe, "approver")}),
                request("c", 3, {person(kMe, "approver")}), request("d", 4, {person(kMe, "approver", "approved_at")})};
  // Four requests name me as approver, but "d" carries an approval, so three remain.
  s.c->invalidate(draftRequestsProvider);
  sheettest::Window w2;
  auto* tile = static_cast<OrderRequestsTile*>(s.show(w2, new OrderRequestsTile(*s.c)));
  // The count follows only after the reload, so it is waited for; reading it at once could still
  // give the earlier number.
  EXPECT_TRUE(sheettest::pumpUntil([&] {
    s.c->flush();
    QCoreApplication::processEvents();
    return tile->waiting() == 3;
  }, 3000));
  EXPECT_EQ(tile->line(), "3 awaiting your approval");
}

TEST(DraftsListScreen, AWorkerHasNoInventoryPillAndTheTileSaysWhatItIsFor) {
  Orders s("worker");
  sheettest::Window w;
  auto* screen = static_cast<DraftsScreen*>(s.show(w, new DraftsScreen(*s.c)));
  // Waits for the loaded, empty list, so that the missing pill is judged on a finished screen.
  EXPECT_TRUE(s.shown(&w.window, "drafts-empty"));
  EXPECT_TRUE(screen->titleActions().empty());
  sheettest::Window w2;
  auto* tile = static_cast<OrderRequestsTile*>(s.show(w2, new OrderRequestsTile(*s.c)));
  // The result is not used: the call turns the event loop until the tile is visible, before its
  // count of 0 is read.
  s.shown(&w2.window, "order-requests-tile");
  EXPECT_EQ(tile->waiting(), 0);
  // With nothing waiting, the count gives way to a description.
  EXPECT_EQ(tile->line(), "Stock ordered by housekeepers");
}

TEST(DraftEditor, SavingWithoutLinesSaysSoAndTheSteppersStopAtOne) {
  Orders s("manager");
  sheettest::Window w;
  // nullopt opens the editor for a new request; a DraftRequest in its place opens that one for
  // editing.
  auto* editor = static_cast<DraftEditorScreen*>(s.show(w, new DraftEditorScreen(*s.c, std::nullopt)));
  ASSERT_TRUE(s.shown(&w.window, "draft-create"));
  (void)editor->save();
  EXPECT_TRUE(s.says(&w.window, "Add at least one item with a quantity."));
  // The label is trimmed and the line starts at quantity 1, which the stepper checks below build
  // on.
  editor->addOneOff(QStringLiteral("  Door mats "));
  EXPECT_FALSE(editor->error()) << "a line clears the message";
  ASSERT_EQ(editor->lines().size(), 1);
  EXPECT_EQ(editor->lines()[0].label, "Door mats");
  // Stepper names end in the line's index. The cast passes nullptr through, so a missing button
  // fails the assertion and not the tap.
  auto* minus = qobject_cast<PressFeedback*>(s.shown(&w.window, "draft-line-minus-0"));
  ASSERT_TRUE(minus);
  sheettest::tap(minus);
  EXPECT_EQ(editor->lines()[0].quantity, 1) << "minus does nothing at 1";
  sheettest::tap(s.shown(&w.window, "draft-line-plus-0"));
  EXPECT_EQ(editor->lines()[0].quantity, 2);
  // Lines are counted, not pieces: one line with quantity 2 is still "1 item".
  EXPECT_TRUE(s.says(&w.window, "1 item"));
}

// Adds items from the first category: the quantity sheet opens over the editor. Its answer lands in
// the returned flag.
auto openCleaningSheet(Orders& s, sheettest::Window& w, DraftEditorScreen* editor) {
  EXPECT_TRUE(s.shown(&w.window, "draft-create"));
  // addItems() finishes only when the member has answered, and the taps that answer come from the
  // test itself; waiting for it here would never end.
  auto adding = sheettest::watchVoid(editor->addItems());
  QWidget* entry = s.shown(&w.window, "draft-add-category-c1");
  EXPECT_TRUE(entry);
  // Without the entry there is nothing to tap. The caller gets the unfinished flag, and its own
  // check for the quantity fields fails next.
  if (!entry) return adding;
  // The name may sit on a wrapper around the part that reacts to a press, so the tap goes to the
  // inner PressFeedback unless the entry is one itself.
  if (auto* inner = entry->findChild<PressFeedback*>(); inner && !qobject_cast<PressFeedback*>(entry)) entry = inner;
  sheettest::tap(entry);
  return adding;
}

TEST(DraftEditor, ACategorysSheetOpensWithTheQuantitiesOnTheRequest) {
  Orders s("manager");
  // One line refers to catalogue item i2 and one has no item_id, so the sheet can prefill the
  // first and has to leave the second alone.
  const DraftRequest edited = DraftRequest::fromJson(
      {{"id", "r"}, {"org_id", "o1"}, {"created_at", "2026-03-01T09:00:00Z"},
       {"draft_request_lines",
        QJsonArray{QJsonObject{{"id", "l1"}, {"request_id", "r"}, {"item_id", "i2"}, {"label", "Bleach"}, {"quantity", 3}},
                   QJsonObject{{"id", "l2"}, {"request_id", "r"}, {"label", "Door mats"}, {"quantity", 1}}}}});
  sheettest::Window w;
  auto* editor = static_cast<DraftEditorScreen*>(s.show(w, new DraftEditorScreen(*s.c, edited)));
  const auto adding = openCleaningSheet(s, w, editor);
  auto* bags = qobject_cast<QLineEdit*>(s.shown(&w.window, "draft-qty-i1"));
  auto* bleach = qobject_cast<QLineEdit*>(s.shown(&w.window, "draft-qty-i2"));
  ASSERT_TRUE(bags && bleach);
  // Bin bags are not on the request, so their field is empty and does not show 0; Bleach shows its
  // stored 3.
  EXPECT_EQ(bags->text(), "");
  EXPECT_EQ(bleach->text(), "3");
  // Six keys are sent and the sixth is refused, leaving 12345, the quantity expected in the merged
  // line further down.
  QTest::keyClicks(bags, "123456");
  EXPECT_EQ(bags->text(), "12345") << "five digits at most";
  sheettest::tap(s.shown(&w.window, "draft-qty-save"));
  // The merge happens on the way out of addItems(), so the lines are compared only after it has
  // finished.
  ASSERT_TRUE(sheettest::pumpUntil([&] { return *adding; }, 3000));
  // The one-off line stays and now leads; the category's lines follow in catalogue order, so
  // Bleach moves from first to last although nobody touched its 3.
  const QList<DraftEditorLine> want{{std::nullopt, "Door mats", 1}, {"i1", "Bin bags", 12345}, {"i2", "Bleach", 3}};
  EXPECT_EQ(editor->lines(), want);
}

// Each quantity is typed in a rounded white box with a hairline edge that takes the accent while
// its field has the focus: the field draws no frame of its own.
TEST(DraftEditor, TheQuantitiesStandInRoundedBoxes) {
  // Adds up the differences of the three channels and allows up to 11, so slight blending at an
  // edge passes: 3 + 4 + 4 is near, 4 + 4 + 4 is not. Alpha is ignored.
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12;
  };
  for (const pobitest::ShotVariant& v : pobitest::allVariants()) {
    SCOPED_TRACE(v.suffix().toStdString());
    Orders s("manager");
    // Has to follow Orders, whose constructor sets English; the other way round, the Arabic
    // variants would lose their language again.
    pobitest::useAppLanguage(v.rtl ? QStringLiteral("ar") : QStringLiteral("en"));
    sheettest::Window w(v.size.width(), v.size.height());
    auto* editor = static_cast<DraftEditorScreen*>(s.show(w, new DraftEditorScreen(*s.c, std::nullopt)));
    const auto adding = openCleaningSheet(s, w, editor);
    auto* bags = qobject_cast<QLineEdit*>(s.shown(&w.window, "draft-qty-i1"));
    ASSERT_TRUE(bags);
    pobitest::settleView();
    EXPECT_FALSE(bags->hasFrame());
    // The edge and the rounding belong to the field's parent, so size and colours are measured
    // there.
    QWidget* box = bags->parentWidget();
    EXPECT_EQ(box->size(), QSize(88, 44));
    // Grabs the window anew on each call, so a pixel read after the focus has changed shows the
    // new edge. `at` is in the box's own coordinates.
    const auto pixel = [&](QPoint at) {
      return QColor(w.window.grab().toImage().pixel(box->mapTo(&w.window, at)));
    };
    // The box is 88 by 44, so (44, 1) lies in the middle of its top edge, (1, 1) in the corner the
    // rounding cuts off, and (44, 22) at its centre, where the empty field has no digit in the
    // way.
    EXPECT_TRUE(near(pixel({44, 1}), AppTheme::colors().hairline)) << "a hairline edge at rest";
    EXPECT_NE(pixel({1, 1}), pixel({44, 1})) << "rounded corners";
    EXPECT_TRUE(near(pixel({44, 22}), AppTheme::colors().surface)) << "white inside";
    // Qt gives a widget the keyboard focus only in an active window; without this the edge would
    // not change.
    QApplication::setActiveWindow(&w.window);
    bags->setFocus(Qt::OtherFocusReason);
    pobitest::settleView();
    EXPECT_TRUE(near(pixel({44, 1}), AppTheme::colors().accent)) << "the accent while typed in";
    // Puts the box back to rest, so the screenshot does not show one field with the accent.
    bags->clearFocus();
    // The item's name beside it stands in the row's middle.
    QWidget* row = s.shown(&w.window, "draft-qty-row-i1");
    ASSERT_TRUE(row);
    // The middle of the first text line, its top plus half a line height, must lie within 1.5
    // pixels of the row's middle. That measures a name that fits on one line.
    for (StyledText* name : row->findChildren<StyledText*>())
      EXPECT_NEAR(name->mapTo(row, QPoint(0, 0)).y() + name->style().lineHeight() / 2, row->height() / 2.0, 1.5);
    EXPECT_TRUE(pobitest::saveScreenshot(&w.window, QStringLiteral("orders-quantity-sheet-") + v.suffix(), v.size));
  }
  pobitest::useAppLanguage(QStringLiteral("en"));
}

// Each block builds its own member, data and window, so no state passes from one to the next.
TEST(DraftDetail, WhatEachMemberMayDo) {
  // My answer is open, m3 has approved, and the viewer does not count: 1 of 2.
  const QJsonArray twoApprovers{person(kMe, "approver"), person("m3", "approver", "approved_at"), person("m2", "viewer")};
  {
    // No approvers: placing is open at once.
    Orders s("manager");
    s.requests = {request("r", 7)};
    sheettest::Window w;
    s.show(w, new DraftDetailScreen(*s.c, "r"));
    auto* placed = qobject_cast<InkPillButton*>(s.shown(&w.window, "draft-placed"));
    ASSERT_TRUE(placed);
    EXPECT_TRUE(placed->enabledButton());
    EXPECT_FALSE(s.shown(&w.window, "draft-waiting", 300));
    EXPECT_FALSE(s.shown(&w.window, "draft-delete", 300)) << "a manager who did not ask for it";
    // The name comes from the team through created_by, which is m2 by default.
    EXPECT_TRUE(s.says(&w.window, "Hannah Reed"));
  }
  {
    // One of two approved: waiting, and I answer.
    Orders s("manager");
    s.requests = {request("r", 7, twoApprovers)};
    sheettest::Window w;
    s.show(w, new DraftDetailScreen(*s.c, "r"));
    auto* placed = qobject_cast<InkPillButton*>(s.shown(&w.window, "draft-placed"));
    ASSERT_TRUE(placed);
    // While an approval is missing the step stays on the page but is disabled, so its presence
    // alone does not tell whether it can be used.
    EXPECT_FALSE(placed->enabledButton());
    EXPECT_TRUE(s.shown(&w.window, "draft-waiting"));
    EXPECT_TRUE(s.shown(&w.window, "draft-approve"));
    EXPECT_TRUE(s.shown(&w.window, "draft-decline"));
  }
  {
    // Placed: the next step; an admin may delete; a worker who asked for it may too.
    Orders s("admin");
    // The admin is not the one who asked, so here the role alone opens the way to delete.
    s.requests = {request("r", 7, {}, {{"placed_at", "2026-03-03T09:00:00Z"}, {"placed_by", "m2"}})};
    sheettest::Window w;
    s.show(w, new DraftDetailScreen(*s.c, "r"));
    EXPECT_TRUE(s.shown(&w.window, "draft-received"));
    EXPECT_TRUE(s.shown(&w.window, "draft-placed-by"));
    EXPECT_TRUE(s.shown(&w.window, "draft-delete"));
  }
  {
    // Signed in as m2, who created the request: a worker may delete it because it is their own.
    Orders s("worker", QStringLiteral("m2"));
    s.requests = {request("r", 7, {}, {{"received_at", "2026-03-03T09:00:00Z"}})};
    sheettest::Window w;
    s.show(w, new DraftDetailScreen(*s.c, "r"));
    EXPECT_TRUE(s.shown(&w.window, "draft-delete"));
    // Received is the last step, so neither of the two earlier ones is offered again.
    EXPECT_FALSE(s.shown(&w.window, "draft-received", 300));
    EXPECT_FALSE(s.shown(&w.window, "draft-placed", 300));
  }
  {
    // A map link shows the street it resolves to; one that does not resolve offers the maps.
    Orders s("manager");
    // All three carry a place label and differ only in the location: one the override resolves,
    // one it does not, and none at all.
    s.requests = {request("a", 1, {}, {{"place_label", "Pier flat"}, {"location", "https://maps.example/harbour"}}),
                  request("b", 2, {}, {{"place_label", "Pier flat"}, {"location", "https://maps.example/nowhere"}}),
                  request("c", 3, {}, {{"place_label", "Pier flat"}})};
    sheettest::Window w;
    s.show(w, new DraftDetailScreen(*s.c, "a"));
    EXPECT_TRUE(s.says(&w.window, "12 Harbour Road"));
    sheettest::Window w2;
    s.show(w2, new DraftDetailScreen(*s.c, "b"));
    EXPECT_TRUE(s.says(&w2.window, "Open in Maps"));
    sheettest::Window w3;
    s.show(w3, new DraftDetailScreen(*s.c, "c"));
    ASSERT_TRUE(s.shown(&w3.window, "draft-fact-place"));
    EXPECT_FALSE(s.shown(&w3.window, "draft-fact-location", 300)) << "no address and no location: no row";
  }
  {
    // No requests are set, so the id finds nothing and the page says so instead of waiting on.
    Orders s("manager");
    sheettest::Window w;
    s.show(w, new DraftDetailScreen(*s.c, "gone"));
    EXPECT_TRUE(s.shown(&w.window, "draft-missing"));
  }
}

TEST(DraftRepeatSheetView, WithoutItsRequestOnlyTheHeaderAndTheButtons) {
  Orders s("manager");
  const DraftRepeat rule = DraftRepeat::fromJson(
      {{"id", "rep"}, {"org_id", "o1"}, {"request_id", "r"}, {"freq", "weekly"}, {"next_run", "2026-03-09"}});
  {
    // The sheet is never shown in this test, so its parts are looked up in the widget tree
    // directly; a visibility check would fail for all of them.
    DraftRepeatSheet sheet(rule, std::nullopt);
    EXPECT_TRUE(sheet.findChildren<GlassPanel*>().isEmpty());
    EXPECT_TRUE(sheet.findChild<QWidget*>("repeat-make-now"));
    EXPECT_TRUE(sheet.findChild<QWidget*>("repeat-stop"));
  }
  // A template without a place label: titled by its number, no "#" in its facts.
  DraftRepeatSheet sheet(rule, request("r", 9));
  QStringList texts;
  for (StyledText* t : sheet.findChildren<StyledText*>()) texts << t->text();
  // request() sets no place_label unless asked, so the number becomes the title. Texts are
  // compared whole: "Request #9" does not count as "#9".
  EXPECT_TRUE(texts.contains("Request #9"));
  EXPECT_FALSE(texts.contains("#9"));
  EXPECT_TRUE(texts.contains("Repeats every week"));
  // The 4 is the quantity of Bin bags in the default request, so the sheet lists the template's
  // lines.
  EXPECT_TRUE(texts.contains("× 4"));
}

TEST(DraftRepeatAction, TheDayPickerOffersTomorrowAndNamesWhatConfirmingDoes) {
  // The picker goes by the organisation's real current day, so the expected dates are worked out
  // from it and not fixed.
  const QDate today = OrgClock::today();
  const QDate tomorrow = today.addDays(1);
  // Builds the day as the button should write it, in the form "Mon 9 Mar", which makes "Order for
  // Mon 9 Mar" for a single order.
  const QString day = formatWallPattern(WallTime(tomorrow), QStringLiteral("EEE d MMM"), QStringLiteral("en"));
  struct Case {
    const char* entry;
    QString confirm;
  };
  for (const Case& c : {Case{"draft-repeat-once", "Order for " + day}, Case{"draft-repeat-weekly", "First on " + day}}) {
    Orders s("manager");
    sheettest::Window w;
    ProvidersOf::setScope(&w.window, s.c.get());
    // The flow runs over the window's base without a screen in it. It stays open until the picker
    // is answered or dismissed, so only the flag is kept.
    auto done = sheettest::watchVoid(runDraftRepeat(w.base, *s.c, request("r", 1), [](bool) {}));
    QWidget* entry = s.shown(&w.window, QString::fromLatin1(c.entry));
    ASSERT_TRUE(entry) << c.entry;
    if (auto* inner = entry->findChild<PressFeedback*>(); inner && !qobject_cast<PressFeedback*>(entry)) entry = inner;
    sheettest::tap(entry);
    // The first sheet has to finish moving before the picker can be looked for; the loop below
    // finishes the picker's own motion in the same way.
    sheettest::finishMotion(w.nav);
    GlassDayPicker* picker = nullptr;
    ASSERT_TRUE(sheettest::pumpUntil([&] {
      sheettest::finishMotion(w.nav);
      picker = w.window.findChild<GlassDayPicker*>();
      return picker != nullptr;
    }, 3000)) << c.entry;
    EXPECT_EQ(picker->picked(), tomorrow) << c.entry;
    EXPECT_EQ(picker->confirmLabel(), c.confirm) << c.entry;
    // Matters at the end of a month: on 31 March the grid must open on April, where the picked day
    // is.
    EXPECT_EQ(picker->grid()->month().month(), tomorrow.month()) << c.entry;
    // Popping closes the picker without a choice. The flow must still come to its end, since it
    // works with w and s, which both go at the end of this turn.
    w.nav->pop();
    sheettest::finishMotion(w.nav);
    EXPECT_TRUE(sheettest::pumpUntil([&] { return *done; }, 3000)) << "a dismissed picker does nothing";
  }
}

// The card is removed before the backend has answered, so a refusal has to put it back.
TEST(DraftsListScreen, StoppingARepeatHidesItAtOnceAndAFailureBringsItBack) {
  Orders s("manager");
  s.requests = {request("r", 1)};
  s.repeats = {DraftRepeat::fromJson({{"id", "rep"}, {"org_id", "o1"}, {"request_id", "r"}, {"freq", "daily"},
                                      {"next_run", "2026-03-09"}})};
  // The answer comes only after control has returned to the test, which leaves a moment in which
  // the stop is under way and the hidden card can be seen.
  s.http->yieldFirst = true;
  // Any request fails with a 500; the lists are not affected, as they come from the overrides.
  s.http->handler = [](const pobi::HttpRequest&) {
    return pobitest::jsonResponse(500, R"({"message":"database is down"})");
  };
  sheettest::Window w;
  auto* screen = static_cast<DraftsScreen*>(s.show(w, new DraftsScreen(*s.c)));
  ASSERT_TRUE(s.shown(&w.window, "draft-repeat-rep"));
  // Started and not waited for: the next check has to see the state between the call and its
  // answer.
  auto done = sheettest::watchVoid(screen->stopRepeat(s.repeats.first()));
  EXPECT_TRUE(screen->shownRepeats().isEmpty()) << "the card goes at once";
  ASSERT_TRUE(sheettest::pumpUntil([&] { return *done; }, 3000));
  EXPECT_EQ(screen->shownRepeats().size(), 1) << "a failed stop brings the card back";
  ASSERT_FALSE(s.http->requests.empty());
  // The call must reach the table of repeats and name this one rule by id; without the filter it
  // would concern more than the card that was stopped.
  EXPECT_TRUE(s.http->last().url.toString().contains("draft_request_repeats")) << s.http->last().url.toString().toStdString();
  EXPECT_TRUE(s.http->last().url.toString().contains("id=eq.rep"));

  // Made now, a failure announces nothing and keeps the rule.
  const std::size_t sent = s.http->requests.size();
  auto made = sheettest::watchVoid(screen->makeNow(s.repeats.first()));
  ASSERT_TRUE(sheettest::pumpUntil([&] { return *made; }, 3000));
  EXPECT_EQ(s.http->requests.size(), sent + 1) << "one call, and no list read for an announcement";
  EXPECT_EQ(screen->shownRepeats().size(), 1);
}

// The same request is the template of rule "rep", so the question has to mention the repeat as
// well.
TEST(DraftDetail, DeletingTheTemplateOfARepeatSaysTheRepeatStops) {
  Orders s("admin");
  s.requests = {request("r", 1)};
  s.repeats = {DraftRepeat::fromJson({{"id", "rep"}, {"org_id", "o1"}, {"request_id", "r"}, {"freq", "weekly"},
                                      {"next_run", "2026-03-09"}})};
  sheettest::Window w;
  auto* screen = static_cast<DraftDetailScreen*>(s.show(w, new DraftDetailScreen(*s.c, "r")));
  ASSERT_TRUE(s.shown(&w.window, "draft-delete"));
  // remove() asks first and stays open until the question is answered, so it is watched and not
  // waited for.
  auto asking = sheettest::watchVoid(screen->remove());
  EXPECT_TRUE(s.says(&w.window, "It disappears for everyone on it. Its repeat stops too."));
  // Leaves the question without confirming it; remove() then ends by itself.
  w.nav->pop();
  sheettest::finishMotion(w.nav);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return *asking; }, 3000));
  // Looks at whatever was sent, so it holds as well when no request went out at all.
  for (const pobi::HttpRequest& sent : s.http->requests)
    EXPECT_NE(sent.method, "DELETE") << "not confirmed: nothing is deleted";
}

// Each shot is built by the first function; the second, where given, waits until the loaded
// content is visible. Without that wait a picture could be taken before the lists arrive.
TEST(DraftScreens, Screenshots) {
  Orders s("manager");
  // Together the three fill the list with different states: r1 waits on me and has a place, a
  // supplier and a date, r2 is approved and the template of the repeat, r3 is already placed.
  s.requests = {request("r1", 12, {person(kMe, "approver"), person("m2", "viewer")},
                        {{"place_label", "Harbour View 4"}, {"supplier", "Harbour Supplies"}, {"needed_by", "2026-03-12"}}),
                request("r2", 11, {person("m2", "approver", "approved_at")}, {{"supplier", "Acme"}}),
                request("r3", 10, {}, {{"placed_at", "2026-03-03T09:00:00Z"}, {"placed_by", kMe}})};
  s.repeats = {DraftRepeat::fromJson({{"id", "rep"}, {"org_id", "o1"}, {"request_id", "r2"}, {"freq", "monthly"},
                                      {"next_run", "2026-04-01"}})};
  pobitest::shootVariants("orders-repeat-sheet",
                          [&](const pobitest::ShotVariant&) {
                            // Index 1 is r2, the request the rule names. The sheet gets its data
                            // through the constructor, so there is nothing to wait for.
                            return s.scoped(new DraftRepeatSheet(s.repeats.first(), s.requests.at(1)));
                          });
  pobitest::shootVariants("orders-inventory",
                          [&](const pobitest::ShotVariant&) { return s.scoped(new DraftInventoryScreen(*s.c)); },
                          [&](QWidget* v) { s.shown(v, "draft-category-c1"); });
  pobitest::shootVariants("orders-inventory-items",
                          [&](const pobitest::ShotVariant&) {
                            return s.scoped(new DraftInventoryScreen(*s.c, DraftCategory{"c1", "Cleaning"}));
                          },
                          [&](QWidget* v) { s.shown(v, "draft-item-i1"); });
  pobitest::shootVariants("orders-list", [&](const pobitest::ShotVariant&) { return s.scoped(new DraftsScreen(*s.c)); },
                          [&](QWidget* v) { s.shown(v, "draft-card-r1"); });
  pobitest::shootVariants("orders-detail",
                          [&](const pobitest::ShotVariant&) { return s.scoped(new DraftDetailScreen(*s.c, "r1")); },
                          [&](QWidget* v) { s.shown(v, "draft-header-card"); });
  // The same page at its foot: the comment field and the steps.
  pobitest::shootVariants("orders-detail-foot",
                          [&](const pobitest::ShotVariant&) { return s.scoped(new DraftDetailScreen(*s.c, "r1")); },
                          [&](QWidget* v) {
                            // The scroll range is known only once the content is there and laid
                            // out; scrolling earlier would stop at a smaller maximum.
                            s.shown(v, "draft-approve");
                            pobitest::settleView();
                            for (QScrollArea* area : v->findChildren<QScrollArea*>())
                              area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                          });
  // A copy of its own, which the builder below captures by value and hands to each editor.
  const DraftRequest first = s.requests.first();
  pobitest::shootVariants("orders-editor",
                          [&s, first](const pobitest::ShotVariant&) {
                            return s.scoped(new DraftEditorScreen(*s.c, first));
                          },
                          [&](QWidget* v) { s.shown(v, "draft-create"); });
}

}  // namespace
}  // namespace app
