// Screens made once in the words of their moment, left open while the language changes: nothing
// they paint, nor a tooltip or a screen-reader name of theirs, stays in the old words.
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/legal/legal_providers.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/widgets/housekeeping/widgets/month_pieces.h"
#include "app/core/widgets/legal/terms_gate.h"
#include "app/features/assistant/ui/guide/guide_screen.h"
#include "app/features/stock/data/stock_providers.h"
#include "app/features/stock/ui/stock_count_screen.h"
#include "app/l10n/app_localizations.h"
#include "platform/async/clock.h"
#include "platform/backend/errors.h"
#include "platform/prefs/prefs.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace app {
namespace {

// One member's providers over a fake backend: a place with two items counted, an organisation guide
// with an empty page, and the paperwork not yet accepted. Saving counts fails.
struct Open {
  // The order of these members matters: the preferences need the directory's path and the client
  // needs the transport. Destruction runs the other way, so the container goes before everything
  // its overrides point to.
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // Read each time the stock lines are asked for, not when the container is built, so a case may
  // set it just before making its screen.
  bool failLines = false;
  std::unique_ptr<pobi::ProviderContainer> c;

  explicit Open(const char* role) {
    // Answers are chosen by the end of the path. Saving counts gets a 500, the guide's flats get
    // one row, whose id f1 appears in the view name "guide-flat-f1", and other paths get an empty
    // list with 200, so they load as empty instead of failing.
    http->handler = [](const pobi::HttpRequest& r) {
      const QString path = r.url.path();
      if (path.endsWith(QLatin1String("/rpc/save_stock_counts_v1")))
        return pobitest::jsonResponse(500, R"({"message":"boom"})");
      if (path.endsWith(QLatin1String("/rpc/guide_flats")))
        return pobitest::jsonResponse(200, R"([{"flat_id":"f1","name":"Ash 1","links":1}])");
      return pobitest::jsonResponse(200, "[]");
    };
    const Profile me = Profile::fromJson({{"id", "m1"}, {"org_id", "o1"}, {"role", role}, {"full_name", "Mara"}});
    // The provider below keeps this pointer, so an Open has to stay at its address for as long as
    // the container is in use.
    Open* self = this;
    c = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(me)),
                      supabaseClientProvider.overrideWithValue(&client),
                      sharedPreferencesProvider.overrideWithValue(&prefs),
                      orgTermsAcceptedProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<bool> { co_return false; }),
                      trackingNoticeSeenProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<bool> { co_return false; }),
                      stockLinesProvider.overrideWith([self](pobi::Ref&, const QString&) -> QCoro::Task<QList<StockLine>> {
                        if (self->failLines) throw pobi::PostgrestException(QStringLiteral("boom"), QStringLiteral("XX000"));
                        QList<StockLine> lines{{.item = {.id = "a", .name = "Sheets"}, .quantity = 5},
                                               {.item = {.id = "b", .name = "Towels"}, .quantity = 3}};
                        co_return lines;
                      })}});
  }
  // Disposed in the destructor's body, while the client, the preferences and the transport are all
  // still alive.
  ~Open() { c->dispose(); }
};

// The first visible view of that name in `top`, or none.
QWidget* shownIn(QWidget* top, const char* key) {
  // Several widgets may carry the same name, so hidden ones are passed over instead of taking the
  // first match and finding it invisible.
  for (QWidget* w : top->findChildren<QWidget*>(QString::fromLatin1(key)))
    if (w->isVisible()) return w;
  return nullptr;
}

bool waitFor(Open& o, QWidget* top, const char* key) {
  return pobitest::waitUntil([&] {
    // Flushed before each look, so that pending provider changes can reach the widgets while the
    // test waits.
    o.c->flush();
    return shownIn(top, key) != nullptr;
  }, 5000);
}

void tapKey(Open& o, QWidget* top, const char* key) {
  // A failed ASSERT leaves only this function, not the test that called it. The test goes on and
  // then usually stops at its own wait for the case's view.
  ASSERT_TRUE(waitFor(o, top, key)) << key;
  sheettest::tap(shownIn(top, key));
}

StockLocation cupboard() { return StockLocation{.id = "p1", .name = "Cupboard"}; }

TEST(OpenScreensWords, WhatAScreenMadeOnceSaysFollowsAChangeOfLanguage) {
  pobitest::AppLanguageKept before;
  const struct Case {
    const char* what;
    const char* role;
    int width;
    std::function<QWidget*(Open&)> make;
    const char* key;                              // the view that says the words, shown before and after
    std::function<void(Open&, QWidget*)> reach{};  // the taps that lead there
    std::function<bool(QWidget*)> kept{};          // what the change of language leaves as it was
    std::vector<const char*> within{};             // the views read, when not the whole window
    bool stillClock = false;                       // the clock stands still: no wait moves the view on
  } cases[] = {
      {"the count's add pill and manage button in a desktop bar", "manager", 1280,
       [](Open& o) { return new StockCountScreen(*o.c, cupboard()); }, "stock-add-item"},
      {"the count's first load failed", "manager", 390,
       [](Open& o) {
         // Set before the screen is constructed, so that its very first load throws.
         o.failLines = true;
         return new StockCountScreen(*o.c, cupboard());
       },
       "app-error-state"},
      {"the count's save failed", "manager", 390, [](Open& o) { return new StockCountScreen(*o.c, cupboard()); },
       "stock-save-error",
       [](Open& o, QWidget* top) {
         // Raising item "a" by one gives the save something to send, and the transport answers it
         // with 500. The case then needs the save button to remain, so a change of language must
         // not close the edit along with its unsaved count.
         tapKey(o, top, "stock-edit");
         tapKey(o, top, "stock-plus-a");
         tapKey(o, top, "stock-save");
       },
       [](QWidget* top) { return shownIn(top, "stock-save") != nullptr; }},
      {"the month door's tooltip", "manager", 390,
       [](Open&) { return new MonthDoor(&AppLocalizations::adminTabCleaning, [] { return new QWidget; }); },
       "day-title-month"},
      {"the paperwork to accept, one box ticked", "manager", 390,
       [](Open& o) { return new TermsGate(*o.c, new QLabel(QStringLiteral("shell"))); }, "legal-agree",
       [](Open& o, QWidget* top) { tapKey(o, top, "agree-box-0"); },
       [](QWidget* top) {
         // The tick was made by the user and is not part of the words: a row rebuilt from scratch
         // for the new language would lose it and fail here.
         auto* row = qobject_cast<QAbstractButton*>(shownIn(top, "agree-row-0"));
         return row && row->isChecked();
       }},
      // Its bar and its pills: the document itself reads the same in every language.
      {"a document the paperwork opened", "manager", 390,
       [](Open& o) { return new TermsGate(*o.c, new QLabel(QStringLiteral("shell"))); }, "legal-read-online",
       [](Open& o, QWidget* top) { tapKey(o, top, "agree-read-0"); }, {}, {"legal-doc-bar", "legal-read-online"}},
      {"a busy view's words", "manager", 390,
       [](Open&) { return new PatientBusy({.verb = BusyVerb::save}); }, "patient-busy-words", {}, {}, {}, true},
      {"the guide read from the home", "manager", 390,
       [](Open& o) {
         // The note is handed over as a pointer to a member of AppLocalizations, not as finished
         // text, so it can be looked up again in another language.
         return new GuideScreen(*o.c, GuideArgs{.readOnly = true, .showRecords = true,
                                                .note = &AppLocalizations::guideReadOnlyHomeNote});
       },
       "guide-flat-f1"},
      {"the guide an admin edits, in its page", "admin", 390,
       [](Open& o) { return new PushedPage(&AppLocalizations::guideOrgTitle, new GuideScreen(*o.c, GuideArgs{})); },
       "guide-save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pobi::FakeClock stopped;
    // Declared after the clock it points to, so the pin is released first. It stays empty for
    // cases that run on real time.
    std::optional<pobi::ScopedClock> pinned;
    if (c.stillClock) pinned.emplace(stopped);
    // English has to be in force before the screen is made, since the first round looks for
    // English words left behind.
    pobitest::useAppLanguage(QStringLiteral("en"));
    Open o(c.role);
    // Declared after the Open, so the window and its screens are destroyed while their container
    // still exists.
    sheettest::Window w(c.width, 844);
    // Some cases, such as MonthDoor and PatientBusy, are given no container when they are made.
    // The scope on the window offers them one, and it is set before any screen is added.
    ProvidersOf::setScope(&w.window, o.c.get());
    auto* l = new QVBoxLayout(w.base);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(c.make(o));
    if (c.reach) c.reach(o, &w.window);
    ASSERT_TRUE(waitFor(o, &w.window, c.key)) << "not shown at first";
    QString from = QStringLiteral("en");
    // Three changes on the same open screen: en to de, de to ar, ar to en. Each is checked against
    // the language just before it, and the way back to English shows whether anything stayed in
    // Arabic.
    for (const QString& to : {QStringLiteral("de"), QStringLiteral("ar"), QStringLiteral("en")}) {
      pobitest::useAppLanguage(to);
      QEvent changed(QEvent::LanguageChange);
      // The event goes to every top-level window, not only the test's, so a view opened in a
      // window of its own hears of the change too. sendEvent delivers it before returning.
      for (QWidget* top : QApplication::topLevelWidgets()) QCoreApplication::sendEvent(top, &changed);
      // Lists what is still in the old language: texts, then names. With `within` set, only those
      // views are read. One that is not shown adds an entry such as "(no legal-doc-bar)", so a
      // missing view cannot pass for a fully translated one.
      const auto left = [&] {
        QStringList out;
        std::vector<QWidget*> read{&w.window};
        if (!c.within.empty()) read.clear();
        for (const char* key : c.within) {
          if (QWidget* view = shownIn(&w.window, key)) read.push_back(view);
          else out << QStringLiteral("(no %1)").arg(QString::fromLatin1(key));
        }
        for (QWidget* view : read)
          out << pobitest::textsLeftIn(view, from, to) << pobitest::namesLeftIn(view, from, to);
        return out;
      };
      // The result is ignored on purpose of the checks below: they read the screen once more and
      // report the words that stayed, which says more than a timeout would.
      pobitest::waitUntil([&] {
        o.c->flush();
        return left().isEmpty() && shownIn(&w.window, c.key);
      }, 3000);
      const QStringList still = left();
      EXPECT_TRUE(still.isEmpty()) << from.toStdString() << " to " << to.toStdString() << ": "
                                   << still.join(QStringLiteral("; ")).toStdString();
      // An empty list proves little if the view has vanished, so the view that says the words must
      // still be there.
      EXPECT_TRUE(shownIn(&w.window, c.key)) << "gone in " << to.toStdString();
      if (c.kept) EXPECT_TRUE(c.kept(&w.window)) << "lost in " << to.toStdString();
      // The next round compares with the language just applied.
      from = to;
    }
  }
}

}  // namespace
}  // namespace app
