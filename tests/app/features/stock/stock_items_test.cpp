// The items screen and the places' managing over a scripted backend: what each change shows before
// the answer, what it sends, and what a refusal puts back; the place sheet's checks and payloads.
#include <gtest/gtest.h>

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/lost_found/data/lost_found_repository.h"
#include "app/features/stock/ui/stock_count_screen.h"
#include "app/features/stock/ui/stock_items_screen.h"
#include "app/features/stock/ui/stock_locations_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/backend/backend_client.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QApplication>
#include <QCoroSignal>
#include <QMouseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace app {
namespace {

// Answers every request with the handler's response; while `hold` is set, answers wait.
class HeldTransport : public pobi::HttpTransport {
 public:
  // The request is recorded before any waiting, so a test can see that something was sent while
  // its answer is still held. The answer is made only after the hold ends, so a handler set in the
  // meantime is the one that replies.
  QCoro::Task<pobi::HttpResponse> send(pobi::HttpRequest request) override {
    requests.push_back(request);
    // Waits in 5 ms turns of the event loop, which keeps the screen alive and lets the test flip
    // `hold` in between. Requests held at the same time all go on once it is cleared.
    while (hold) {
      QTimer turn;
      turn.setSingleShot(true);
      turn.start(5);
      co_await qCoro(&turn, &QTimer::timeout);
    }
    pobi::HttpResponse r;
    r.status = 200;
    r.body = "[]";
    // The handler's response replaces the default of status 200 with an empty list, status and
    // body together. The content type is added afterwards, so handlers need not set it.
    if (handler) r = handler(request);
    r.headers.push_back({"Content-Type", "application/json"});
    co_return r;
  }
  // The writes sent, as "name {body}" for an RPC and "METHOD table {body}" otherwise.
  [[nodiscard]] QStringList writes() const {
    QStringList out;
    for (const pobi::HttpRequest& r : requests) {
      // Reads are left out, so lists loading in the background don't disturb the expected writes.
      if (r.method == "GET") continue;
      const QString path = r.url.path();
      // Parsing and printing again puts the keys in alphabetical order, since QJsonObject keeps
      // them sorted. Expected strings must follow that order, such as p_audience, p_name,
      // p_take_general.
      const QString body = QString::fromUtf8(QJsonDocument::fromJson(r.body).toJson(QJsonDocument::Compact));
      // Only the last part of the path is kept. The query is not in it, so for a table write the
      // text does not tell which row was addressed.
      if (path.contains(QLatin1String("/rpc/"))) out << path.section('/', -1) + ' ' + body;
      else out << QString::fromLatin1(r.method) + ' ' + path.section('/', -1) + ' ' + body;
    }
    return out;
  }
  // Grows for the whole test and is not cleared between steps, so later checks count from the
  // start or look at the last entry.
  std::vector<pobi::HttpRequest> requests;
  std::function<pobi::HttpResponse(const pobi::HttpRequest&)> handler;
  bool hold = false;
};

// Builds an error body with the fields of a database error. The message is pasted in as it stands,
// so a quote inside it has to arrive already escaped for JSON.
pobi::HttpResponse refusal(int status, const QByteArray& code, const QByteArray& message) {
  pobi::HttpResponse r;
  r.status = status;
  r.body = "{\"code\":\"" + code + "\",\"message\":\"" + message + "\",\"details\":null,\"hint\":null}";
  return r;
}

// The org matches the profile that Managing signs in with. `general` false makes an item that
// belongs to one place, which the items list leaves out.
StockItem item(const QString& id, const QString& name, bool general = true) {
  return StockItem{.id = id, .orgId = "o1", .name = name, .general = general};
}

StockLocation place(const QString& id, const QString& name) { return StockLocation{.id = id, .orgId = "o1", .name = name}; }

// Plays the backend from plain lists: reads come from `items`, `places` and `lines`, while writes
// go through `http`. A write changes none of these lists, so a test that wants the change to last
// edits the list itself before the answer comes. The container holds pointers to this object and
// its client, so it must not be copied or moved.
struct Managing {
  QList<StockItem> items;
  QList<StockLocation> places;
  QList<StockLine> lines;
  bool failItems = false;
  // Declared before `client`, whose initialiser takes it, and shared with it so that the test can
  // script answers and read requests.
  std::shared_ptr<HeldTransport> http = std::make_shared<HeldTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  std::unique_ptr<pobi::ProviderContainer> c;
  // Read before the constructor body switches to English, so it holds the language to go back to.
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();

  // The role is what the tests vary: "manager" gets the managing controls and "worker" does not.
  explicit Managing(const QString& role = QStringLiteral("manager")) {
    AppLocalizations::setCurrent(
        std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale(QStringLiteral("en")))));
    const Profile me = Profile::fromJson({{"id", "m1"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Mara"}});
    Managing* self = this;
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(me)),
                      supabaseClientProvider.overrideWithValue(&client),
                      stockItemsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<StockItem>> {
                        // Thrown inside the coroutine, so it reaches the provider as a failed read
                        // and not as an exception in the test.
                        if (self->failItems) throw std::runtime_error("no network");
                        // The list is taken at the moment of each read, so what a test sets
                        // beforehand is what an invalidated provider finds. Returning a copy
                        // leaves the member whole for the next read.
                        QList<StockItem> copy = self->items;
                        co_return copy;
                      }),
                      stockLocationsProvider.overrideWith([self](pobi::Ref&) -> QCoro::Task<QList<StockLocation>> {
                        QList<StockLocation> copy = self->places;  // a member would be moved out
                        co_return copy;
                      }),
                      stockLinesProvider.overrideWith([self](pobi::Ref&, const QString&) -> QCoro::Task<QList<StockLine>> {
                        // The place asked for is ignored: each place gets the same lines.
                        QList<StockLine> copy = self->lines;
                        co_return copy;
                      }),
                      lostFoundItemsProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<QList<LostFoundItem>> {
                        co_return QList<LostFoundItem>();
                      })}});
  }
  ~Managing() {
    AppFeedback::removeOver();
    AppLocalizations::setCurrent(before);
  }
  // Puts a screen into the test window. Screens with title actions hand these out separately, for
  // a page header that isn't there in these tests, so they are laid out above the screen where
  // keys can find them. `if constexpr` lets screens without such actions compile. The scope is set
  // before the screen is added to the window.
  template <typename S>
  S* show(sheettest::Window& w, S* screen) {
    ProvidersOf::setScope(&w.window, c.get());
    auto* l = new QVBoxLayout(w.base);
    l->setContentsMargins(0, 0, 0, 0);
    if constexpr (std::is_base_of_v<PushedPageActions, S>)
      for (QWidget* action : screen->titleActions()) l->addWidget(action);
    l->addWidget(screen, 1);
    return screen;
  }
  // Pumps until `done` holds and returns false when the time runs out. Passing a `done` that is
  // never true makes it a plain wait.
  bool until(const std::function<bool()>& done, int ms = 3000) {
    return sheettest::pumpUntil([&] {
      c->flush();
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return done();
    }, ms);
  }
  // Returns the last visible match, or null after `ms`. A check that something is absent waits out
  // the full time, so those calls pass a short one. Give `w` when a sheet or page may still be
  // moving.
  QWidget* shown(QWidget* top, const QString& key, sheettest::Window* w = nullptr, int ms = 3000) {
    QWidget* found = nullptr;
    until([&] {
      if (w) sheettest::finishMotion(w->nav);
      found = nullptr;
      for (QWidget* v : top->findChildren<QWidget*>(key))
        if (v->isVisible()) found = v;
      return found != nullptr;
    }, ms);
    return found;
  }
  // Also true at once for a key that was never there, so it proves something only after the widget
  // has been seen.
  bool gone(QWidget* top, const QString& key) {
    return until([&] {
      for (QWidget* v : top->findChildren<QWidget*>(key))
        if (v->isVisible()) return false;
      return true;
    });
  }
  bool says(QWidget* top, const QString& text, int ms = 3000) {
    return until([&] {
      for (StyledText* s : top->findChildren<StyledText*>())
        if (s->isVisible() && s->text() == text) return true;
      return false;
    }, ms);
  }
  // Finishes running motion both before and after the tap, so the next step meets a page at rest.
  // The assert leaves this helper alone: the failure is recorded, but the calling test goes on to
  // its next line.
  void tap(sheettest::Window& w, const QString& key) {
    QWidget* v = shown(&w.window, key, &w);
    ASSERT_TRUE(v) << key.toStdString();
    if (!qobject_cast<PressFeedback*>(v) && !qobject_cast<GlassSheetButton*>(v))
      if (auto* inner = v->findChild<PressFeedback*>()) v = inner;
    sheettest::tap(v);
    sheettest::finishMotion(w.nav);
  }
  // Types into the open prompt's or sheet's field and presses its save button.
  void answer(sheettest::Window& w, const QString& text, const QString& save = QStringLiteral("sheet-prompt-save")) {
    QWidget* field = shown(&w.window, "stock-name", &w);
    ASSERT_TRUE(field);
    GlassEntry* entry = nullptr;
    // Prompts and sheets may hold the field in different ways. The climb looks for a GlassEntry
    // around it; if there is none, the text goes into the line edit that carries the key or lies
    // inside it.
    for (QWidget* v = field; v && !entry; v = v->parentWidget()) entry = qobject_cast<GlassEntry*>(v);
    if (entry) {
      entry->setText(text);
    } else {
      auto* edit = qobject_cast<QLineEdit*>(field);
      if (!edit) edit = field->findChild<QLineEdit*>();
      ASSERT_TRUE(edit);
      edit->setText(text);
    }
    tap(w, save);
  }
  // Asks the screen for its list instead of reading the painted rows, so a change can be checked
  // straight after the call that made it, with no pumping.
  QStringList shownNames(StockItemsScreen* screen) const {
    QStringList out;
    for (const StockItem& i : screen->shown()) out << i.name;
    return out;
  }
};

TEST(StockItemsScreenStates, OnlyTheGeneralListIsShown) {
  struct Case {
    const char* what;
    QList<StockItem> items;
    bool fails;
    const char* key;
    const char* text;
  };
  // The last case gives three items and expects "2 ITEMS", so the heading counts what is shown and
  // not what was read.
  const std::vector<Case> cases{
      {"a failed read", {}, true, "", ""},
      {"items made for one place only", {item("x", "Bleach", false)}, false, "empty-add-item", "No items yet"},
      {"the general items counted", {item("a", "Sheets"), item("x", "Bleach", false), item("b", "Towels")}, false,
       "stock-item-menu-b", "2 ITEMS"},
  };
  for (const Case& k : cases) {
    // A new fixture for each case, as the container would otherwise keep the list read for the
    // case before.
    Managing s;
    s.items = k.items;
    s.failItems = k.fails;
    sheettest::Window w;
    s.show(w, new StockItemsScreen(*s.c));
    if (k.fails)
      EXPECT_TRUE(s.until([&] { return !w.window.findChildren<AppErrorState*>().isEmpty(); }, 15'000)) << k.what;
    else
      EXPECT_TRUE(s.says(&w.window, k.text)) << k.what;
    if (*k.key) EXPECT_TRUE(s.shown(&w.window, k.key)) << k.what;
    // Rows carry their item's id as key, so "x" would be the row of Bleach. This comes after the
    // wait for the list or the error, when a wrong row would have had its chance to show.
    EXPECT_FALSE(s.shown(&w.window, "x", nullptr, 200)) << k.what << ": an item of one place never shows";
  }
}

TEST(StockItemsScreenChanges, AnAddedItemWaitsAsAPendingRowThatCannotBeReordered) {
  Managing s;
  s.items = {item("a", "Sheets"), item("b", "Towels")};
  // Replies to the add with the new item's id as a JSON string, "c", which is the id the list gets
  // further down.
  s.http->handler = [](const pobi::HttpRequest&) {
    pobi::HttpResponse r;
    r.status = 200;
    r.body = "\"c\"";
    return r;
  };
  sheettest::Window w;
  auto* screen = s.show(w, new StockItemsScreen(*s.c));
  ASSERT_TRUE(s.shown(&w.window, "stock-item-menu-b"));

  // Spaces only are refused in the prompt and nothing is sent.
  s.tap(w, "stock-new-item");
  s.answer(w, "   ");
  EXPECT_TRUE(s.says(&w.window, "Give it a name."));
  // The refused prompt stays open, which is why the next `answer` can type into it without tapping
  // the new item button again.
  EXPECT_TRUE(s.http->writes().isEmpty());

  // Set before the name is sent. Without it the answer could come within the next pump and the
  // pending row would be gone before it is looked at.
  s.http->hold = true;
  s.answer(w, "  Pillow cases ");
  EXPECT_TRUE(s.until([&] { return s.shownNames(screen) == QStringList({"Sheets", "Towels", "Pillow cases"}); }));
  EXPECT_TRUE(s.says(&w.window, "3 ITEMS"));
  // A new item joins at the end, so the last one shown is the pending row with its made-up id.
  const QString pending = screen->shown().last().id;
  EXPECT_TRUE(pending.startsWith("pending-"));
  EXPECT_FALSE(s.shown(&w.window, "stock-item-menu-" + pending, nullptr, 200)) << "a pending row has no menu";
  // Would swap the first two rows if it were allowed. The pending row has no id yet that an order
  // could be sent with.
  screen->drop(0, 1);
  EXPECT_EQ(s.shownNames(screen), QStringList({"Sheets", "Towels", "Pillow cases"})) << "no drop while one is pending";
  // A list read while the add still waits does not take the row away.
  s.c->invalidate(stockItemsProvider);
  // The condition is never met, so this simply pumps for 200 ms and gives the new read time to
  // land. That read still lacks the new item, because `s.items` has not changed.
  s.until([] { return false; }, 200);
  EXPECT_EQ(s.shownNames(screen), QStringList({"Sheets", "Towels", "Pillow cases"}));

  // The answer and the list read again: the row takes its real id and its menu.
  s.items << item("c", "Pillow cases");
  // Released only after the list has gained the item, so the read that follows the answer finds it
  // under its real id.
  s.http->hold = false;
  EXPECT_TRUE(s.shown(&w.window, "stock-item-menu-c"));
  EXPECT_EQ(s.http->writes(), QStringList({"add_stock_item_v1 {\"p_name\":\"Pillow cases\"}"}));
}

TEST(StockItemsScreenChanges, ARefusedChangePutsTheListBackAndSaysWhy) {
  Managing s;
  s.items = {item("a", "Sheets"), item("b", "Towels"), item("c", "Soap")};
  sheettest::Window w;
  auto* screen = s.show(w, new StockItemsScreen(*s.c));
  ASSERT_TRUE(s.shown(&w.window, "stock-item-menu-c"));

  // A name taken: the optimistic row goes and the toast names it, with nothing to retry.
  s.http->handler = [](const pobi::HttpRequest&) { return refusal(409, "ST004", "There is already an item called Sheets."); };
  // Here the prompt lets the name through and the refusal comes from the backend.
  s.tap(w, "stock-new-item");
  s.answer(w, "Sheets");
  // The curly quotes show that the text is the app's own and not the message in the reply, which
  // has none.
  EXPECT_TRUE(s.says(&w.window, "There is already an item called \u201cSheets\u201d."));
  EXPECT_EQ(s.shownNames(screen), QStringList({"Sheets", "Towels", "Soap"}));
  EXPECT_FALSE(s.shown(&w.window, "toast-action", nullptr, 200));
  // Clears the toast, so that the next checks can't be met by the text or button of this one.
  AppFeedback::removeOver();

  // A rename refused for another reason offers to try again, without the prompt.
  s.http->handler = [](const pobi::HttpRequest&) { return refusal(500, "XX000", "Server down"); };
  s.tap(w, "stock-item-menu-b");
  s.tap(w, "rename");
  s.answer(w, "Bath towels");
  EXPECT_TRUE(s.says(&w.window, "Couldn't save that"));
  EXPECT_EQ(s.shownNames(screen), QStringList({"Sheets", "Towels", "Soap"})) << "the rename is undone";
  // Back to the default answer, so the retry goes through.
  s.http->handler = {};
  s.tap(w, "toast-action");
  // Three writes by now: the refused add, the refused rename and its retry. `mid(1)` below drops
  // the add and leaves the two renames, which must be equal, as the retry sends the typed name
  // again without asking.
  EXPECT_TRUE(s.until([&] { return s.http->writes().size() == 3; }));
  const QString rename = "rename_stock_item_v1 {\"p_item\":\"b\",\"p_name\":\"Bath towels\"}";
  EXPECT_EQ(s.http->writes().mid(1), QStringList({rename, rename}));
  AppFeedback::removeOver();

  // Removing asks, hides the row at once and brings it back when refused.
  s.tap(w, "stock-item-menu-c");
  s.tap(w, "remove");
  EXPECT_TRUE(s.says(&w.window, "Remove Soap?"));
  // Holds the answer so that the list without Soap can be seen before the refusal brings it back.
  s.http->hold = true;
  s.http->handler = [](const pobi::HttpRequest&) { return refusal(500, "XX000", "Server down"); };
  s.tap(w, "sheet-confirm-yes");
  EXPECT_TRUE(s.until([&] { return s.shownNames(screen) == QStringList({"Sheets", "Towels"}); }));
  s.http->hold = false;
  EXPECT_TRUE(s.says(&w.window, "Couldn't remove that"));
  EXPECT_EQ(s.shownNames(screen), QStringList({"Sheets", "Towels", "Soap"}));
  // Removing an item from the list switches it off with an update and does not delete its row.
  EXPECT_TRUE(s.http->writes().last().startsWith("PATCH stock_items {\"active\":false}")) << s.http->writes().last().toStdString();
  AppFeedback::removeOver();

  // A refused order snaps back.
  s.http->hold = true;
  // Moves the row at index 2 to index 0, so Sheets, Towels, Soap becomes Soap, Sheets, Towels. The
  // handler set for the removal is still in place and refuses this too.
  screen->drop(2, 0);
  EXPECT_EQ(s.shownNames(screen), QStringList({"Soap", "Sheets", "Towels"}));
  s.http->hold = false;
  EXPECT_TRUE(s.says(&w.window, "Couldn't save the new order"));
  EXPECT_EQ(s.shownNames(screen), QStringList({"Sheets", "Towels", "Soap"}));
}

TEST(StockItemsScreenChanges, ADropSendsTheGeneralItemsInTheirNewOrder) {
  Managing s;
  s.items = {item("a", "Sheets"), item("x", "Bleach", false), item("b", "Towels"), item("c", "Soap")};
  sheettest::Window w;
  auto* screen = s.show(w, new StockItemsScreen(*s.c));
  ASSERT_TRUE(s.shown(&w.window, "stock-drag-c"));
  s.http->hold = true;
  // The indexes count the rows shown, not the list read. Row 2 is Soap, while index 2 of `s.items`
  // is Towels, because Bleach is hidden between them.
  screen->drop(2, 0);
  EXPECT_EQ(s.shownNames(screen), QStringList({"Soap", "Sheets", "Towels"})) << "shown before the answer";
  // The order as the backend would now return it, set while the answer waits. A read after the
  // answer then confirms the new order instead of undoing it.
  s.items = {item("c", "Soap"), item("a", "Sheets"), item("x", "Bleach", false), item("b", "Towels")};
  s.http->hold = false;
  EXPECT_TRUE(s.until([&] { return !s.http->writes().isEmpty(); }));
  // Bleach is left out of the ids: the order sent covers the general items alone.
  EXPECT_EQ(s.http->writes(), QStringList({"reorder_stock_items {\"p_ids\":[\"c\",\"a\",\"b\"]}"}));
  EXPECT_TRUE(s.until([&] { return s.shownNames(screen) == QStringList({"Soap", "Sheets", "Towels"}); }));
}

TEST(StockItemsScreenChanges, ADraggedRowLiftsACopyAndLandsWhereItIsLetGo) {
  Managing s;
  s.items = {item("a", "Sheets"), item("b", "Towels"), item("c", "Soap")};
  sheettest::Window w;
  auto* screen = s.show(w, new StockItemsScreen(*s.c));
  // Unlike the tests that call `drop`, this one goes through the mouse, so it also covers how the
  // handle turns a pointer position into a row.
  QWidget* handle = s.shown(&w.window, "stock-drag-c");
  QWidget* top = s.shown(&w.window, "a");
  ASSERT_TRUE(handle && top);
  const QPoint from = handle->rect().center();
  // Sends the events to the handle wherever the pointer is, as Qt does for a widget that was
  // pressed and holds the mouse. The local position is worked out anew each time, because the
  // handle may move while its row is dragged.
  const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, handle->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  const QPoint start = handle->mapToGlobal(from);
  // Five pixels below the top edge of the first row, so letting go there puts Soap before Sheets.
  const QPoint end = top->mapToGlobal(QPoint(10, 5));
  s.http->hold = true;
  send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  // A short move comes first, so that the drag begins near the handle before the pointer jumps to
  // the target.
  send(QEvent::MouseMove, start + QPoint(0, -10), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(s.shown(&w.window, "card-drag-proxy")) << "the row's lifted copy follows the pointer";
  // On a release the button is named as the cause but no longer counts as held, hence `NoButton`
  // at the end.
  send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(s.shownNames(screen), QStringList({"Soap", "Sheets", "Towels"}));
  EXPECT_TRUE(s.gone(&w.window, "card-drag-proxy"));
  s.http->hold = false;
  EXPECT_TRUE(s.until([&] { return !s.http->writes().isEmpty(); }));
  EXPECT_EQ(s.http->writes(), QStringList({"reorder_stock_items {\"p_ids\":[\"c\",\"a\",\"b\"]}"}));
}

TEST(StockPlaceSheet, ChecksTheNameAndSendsWhoCounts) {
  Managing s;
  s.places = {place("p1", "Cupboard")};
  // Function calls get status 200 with the new place's id, while table writes get 204 with no
  // body, so both kinds of save are accepted.
  s.http->handler = [](const pobi::HttpRequest& r) {
    pobi::HttpResponse ok;
    ok.status = r.url.path().contains("/rpc/") ? 200 : 204;
    ok.body = r.url.path().contains("/rpc/") ? "\"p9\"" : "";
    return ok;
  };
  sheettest::Window w;
  s.show(w, new StockLocationsScreen(*s.c));
  ASSERT_TRUE(s.shown(&w.window, "stock-location-menu-p1"));

  // Closing writes nothing; an empty or blank name keeps the sheet open.
  s.tap(w, "stock-new-location");
  s.tap(w, "stock-place-close");
  s.tap(w, "stock-new-location");
  s.answer(w, "  ", "stock-place-save");
  EXPECT_TRUE(s.says(&w.window, "Give it a name."));
  EXPECT_TRUE(s.shown(&w.window, "stock-place-save"));
  // Checked after both ways of not saving, the closed sheet and the blank name, so it covers the
  // two together.
  EXPECT_TRUE(s.http->writes().isEmpty());

  // A new place counted by handymen, without the general items.
  s.tap(w, "stock-audience-handymen");
  // One tap turns the general items off: the payload below carries false, so a new place takes
  // them unless told otherwise.
  s.tap(w, "stock-take-general");
  s.answer(w, "  Van  ", "stock-place-save");
  EXPECT_TRUE(s.until([&] { return s.http->writes().size() == 1; }));
  // The name arrives without its spaces, and the keys stand in alphabetical order because `writes`
  // sorts them.
  EXPECT_EQ(s.http->writes().value(0),
            "create_stock_location {\"p_audience\":\"handymen\",\"p_name\":\"Van\",\"p_take_general\":false}");

  // An edit sends the name and audience, never the general items.
  s.tap(w, "stock-location-menu-p1");
  s.tap(w, "edit");
  s.tap(w, "stock-audience-both");
  s.answer(w, "Linen cupboard ", "stock-place-save");
  EXPECT_TRUE(s.until([&] { return s.http->writes().size() == 2; }));
  // `p_take_general` has no counterpart here: that choice is made once, when a place is created.
  EXPECT_EQ(s.http->writes().value(1), "PATCH stock_locations {\"audience\":\"both\",\"name\":\"Linen cupboard\"}");

  // A name another place has is said by name.
  s.http->handler = [](const pobi::HttpRequest&) {
    // Code 23505 is PostgreSQL's unique violation. The triple backslashes leave \" in the bytes,
    // so the quotes around the constraint name stay valid inside the JSON string.
    return refusal(409, "23505", "duplicate key value violates unique constraint \\\"stock_locations_org_name_key\\\"");
  };
  s.tap(w, "stock-new-location");
  s.answer(w, " Cupboard", "stock-place-save");
  EXPECT_TRUE(s.says(&w.window, "There is already a storage area called \u201cCupboard\u201d."));
}

TEST(StockPlacesOrder, ADropShowsAtOnceAndARefusalSnapsBack) {
  Managing s;
  s.places = {place("p1", "One"), place("p2", "Two"), place("p3", "Three"), place("p4", "Four")};
  sheettest::Window w;
  auto* screen = s.show(w, new StockLocationsScreen(*s.c));
  ASSERT_TRUE(s.shown(&w.window, "stock-location-drag-p3"));
  EXPECT_TRUE(s.says(&w.window, "Drag to reorder the storage areas."));
  EXPECT_TRUE(s.shown(&w.window, "stock-items"));
  // Reads the order from the screen itself, so it can be compared straight after the drop.
  const auto ids = [&] {
    QStringList out;
    for (const StockLocation& p : screen->shownPlaces()) out << p.id;
    return out;
  };
  s.http->hold = true;
  s.http->handler = [](const pobi::HttpRequest&) { return refusal(500, "XX000", "Server down"); };
  // Takes p3 from index 2 to the front, giving p3, p1, p2, p4. The held refusal leaves time to
  // check this order before it is undone.
  screen->drop(2, 0);
  EXPECT_EQ(ids(), QStringList({"p3", "p1", "p2", "p4"}));
  // Makes sure that the moved row is really drawn again in its new place, as `ids` tells only what
  // the screen holds.
  EXPECT_TRUE(s.shown(&w.window, "stock-location-drag-p3"));
  s.http->hold = false;
  EXPECT_TRUE(s.says(&w.window, "Couldn't save the new order"));
  EXPECT_EQ(ids(), QStringList({"p1", "p2", "p3", "p4"}));
  // One write with all four ids, not just the one that moved. The snap back sends nothing.
  EXPECT_EQ(s.http->writes(), QStringList({"reorder_stock_locations {\"p_ids\":[\"p3\",\"p1\",\"p2\",\"p4\"]}"}));
}

TEST(StockPlacesOrder, WorkersGetNoManagingControls) {
  Managing s("worker");
  s.places = {place("p1", "One"), place("p2", "Two")};
  sheettest::Window w;
  s.show(w, new StockLocationsScreen(*s.c));
  // Waits for the places first. On a screen still loading, the checks for missing controls would
  // pass without proving anything.
  ASSERT_TRUE(s.shown(&w.window, "stock-location-p2"));
  for (const char* key : {"stock-location-drag-p1", "stock-items", "stock-locations-reorder-hint", "stock-new-location"})
    EXPECT_FALSE(s.shown(&w.window, key, nullptr, 100)) << key;
}

TEST(StockCountLineMenu, ManagersRenameAndRemoveItemsHereAndARefusalBringsTheRowBack) {
  const QList<StockLine> lines{StockLine{.item = item("a", "Sheets")}, StockLine{.item = item("b", "Towels"), .quantity = 3}};
  {
    // In a block of its own, so the worker's window and container are gone before the manager's
    // are built.
    Managing worker("worker");
    worker.lines = lines;
    sheettest::Window w;
    worker.show(w, new StockCountScreen(*worker.c, place("p1", "Cupboard")));
    // The row is there, so the missing menu below is down to the role and not to a list that
    // hasn't loaded.
    ASSERT_TRUE(worker.shown(&w.window, "stock-count-b"));
    EXPECT_FALSE(worker.shown(&w.window, "stock-line-menu-b", nullptr, 100));
    EXPECT_FALSE(worker.shown(&w.window, "stock-manage-items", nullptr, 100));
  }
  Managing s;
  s.lines = lines;
  sheettest::Window w;
  s.show(w, new StockCountScreen(*s.c, place("p1", "Cupboard")));
  ASSERT_TRUE(s.shown(&w.window, "stock-line-menu-b"));
  EXPECT_TRUE(s.shown(&w.window, "stock-manage-items"));

  // A rename to a name another item has says so by name.
  s.http->handler = [](const pobi::HttpRequest&) { return refusal(409, "ST004", "There is already an item called Sheets."); };
  s.tap(w, "stock-line-menu-b");
  s.tap(w, "stock-line-rename");
  s.answer(w, " Sheets ");
  EXPECT_TRUE(s.says(&w.window, "There is already an item called \u201cSheets\u201d."));
  // Renaming from a place calls the same function as the items list does, with no place in it: the
  // new name holds wherever the item is used.
  EXPECT_EQ(s.http->writes(), QStringList({"rename_stock_item_v1 {\"p_item\":\"b\",\"p_name\":\"Sheets\"}"}));
  AppFeedback::removeOver();

  // Removing here asks, hides the row at once, and a refusal brings it back.
  s.tap(w, "stock-line-menu-b");
  s.tap(w, "stock-line-remove");
  EXPECT_TRUE(s.says(&w.window, "Remove Towels from Cupboard?"));
  // Keeps the refusal back until the row has been seen to go; otherwise it could return before
  // `gone` looks.
  s.http->hold = true;
  s.http->handler = [](const pobi::HttpRequest&) { return refusal(500, "XX000", "Server down"); };
  s.tap(w, "sheet-confirm-yes");
  EXPECT_TRUE(s.gone(&w.window, "stock-count-b"));
  s.http->hold = false;
  EXPECT_TRUE(s.says(&w.window, "Couldn't remove that"));
  EXPECT_TRUE(s.shown(&w.window, "stock-count-b"));
  // This deletes the link between place and item, unlike removal in the items list, which updates
  // the item itself. The item stays in the list and in other places.
  EXPECT_TRUE(s.http->writes().last().startsWith("DELETE stock_location_items")) << s.http->writes().last().toStdString();
}

TEST(StockCountAdding, ANewItemHereShowsAtOnceAndGoesWhenRefused) {
  Managing s;
  s.lines = {StockLine{.item = item("a", "Sheets"), .quantity = 2}};
  sheettest::Window w;
  s.show(w, new StockCountScreen(*s.c, place("p1", "Cupboard")));
  ASSERT_TRUE(s.shown(&w.window, "stock-count-a"));
  s.tap(w, "stock-add-item");
  s.tap(w, "stock-add-new");
  // Set before the prompt is answered, so the placeholder row and the raised count can be seen
  // before the refusal.
  s.http->hold = true;
  s.http->handler = [](const pobi::HttpRequest&) { return refusal(500, "XX000", "Server down"); };
  s.answer(w, " Mop ", "sheet-prompt-save");
  EXPECT_TRUE(s.says(&w.window, "Mop"));
  // The heading counts the placeholder too: one line read plus one waiting makes 2, and it drops
  // to "1 item" once the add is refused.
  EXPECT_TRUE(s.says(&w.window, "2 items"));
  s.http->hold = false;
  EXPECT_TRUE(s.says(&w.window, "Couldn't save that"));
  EXPECT_TRUE(s.says(&w.window, "1 item")) << "the placeholder goes";
  // The place is sent with the name in one call, so there is no separate write to link the new
  // item to it.
  EXPECT_EQ(s.http->writes(), QStringList({"add_stock_item_in_location {\"p_location\":\"p1\",\"p_name\":\"Mop\"}"}));
}

TEST(StockItemsShots, TheListAndThePlaceSheet) {
  Managing s;
  s.items = {item("a", "Bath towels"), item("b", "Hand towels"), item("c", "Double sheets"), item("d", "Pillow cases"),
             item("e", "Toilet rolls"), item("f", "Washing-up liquid")};
  pobitest::shootVariants(
      "stock-items",
      [&](const pobitest::ShotVariant&) {
        // Does by hand what `show` does for a test window, because the shot code wants a widget of
        // its own to be returned. The actions sit on the right, above the list.
        auto* holder = new QWidget;
        ProvidersOf::setScope(holder, s.c.get());
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        auto* screen = new StockItemsScreen(*s.c);
        for (QWidget* action : screen->titleActions()) l->addWidget(action, 0, Qt::AlignRight);
        l->addWidget(screen, 1);
        return holder;
      },
      [&](QWidget* view) { s.shown(view, "stock-item-menu-f"); });
  pobitest::shootVariants(
      "stock-items-empty",
      [&](const pobitest::ShotVariant&) {
        // A list with nothing but a one-place item counts as empty on this screen. The container
        // still keeps the six items from the shots above, so it has to be told to read again.
        s.items = {item("x", "Bleach", false)};
        s.c->invalidate(stockItemsProvider);
        auto* screen = new StockItemsScreen(*s.c);
        ProvidersOf::setScope(screen, s.c.get());
        return screen;
      },
      [&](QWidget* view) { s.shown(view, "empty-add-item"); });
  // No place is passed, so this shoots the sheet as it opens for a new place, not for an edit.
  pobitest::shootSheetVariants("stock-place-sheet",
                               [](const pobitest::ShotVariant&) { return new StockPlaceSheet(std::nullopt); });
}

}  // namespace
}  // namespace app
