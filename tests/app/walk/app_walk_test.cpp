// The whole app as each role of the demo team: every destination of the member's shell, the order
// pages under the tasks page, a manager's found items under the stock places and pages that open
// over a place (the member's months, a teammate's profile, help, settings), at a phone-size and a
// desktop-size window, in English and in Arabic, each left open for two seconds with the live feed
// and the screens' timers running, then a change of window form and the sign-out. A crash anywhere
// fails it; app_walk.sh runs the roles side
// by side under the heap checks. After each place and the sign-out the window is looked at as the
// member sees it (tests/support/window_checks.h). The window also changes form both ways with a
// conversation open and on every page of the signed-out door, and nothing of the old form may stay:
// no widget left on the window, no row laid out for the old width. On every place, in the
// conversation with its pinned message, its poll and its unread divider, and on a day route with its
// punch tags, the language changes to the pass's other one and back (in the conversation to German
// too, which keeps the direction), and on every page of the signed-out door through the page's own
// language pill, and nothing the window shows may stay in the words of the one before, a toast shown
// before the change included; and Escape, wherever the focus was left, closes the top layer and
// nothing else. On a phone, each tab scrolled to its end keeps its content clear of the floating tab
// bar.
#include "app/core/widgets/auth/auth_routes.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/auth/sign_out.h"
#include "app/core/i18n/chosen_language.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/prompts/language_sheet.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/shell_screens.h"
#include "app/core/widgets/auth/account_parts.h"
#include "app/features/auth/ui/login_screen.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/features/auth/ui/welcome_intro_screen.h"
#include "app/features/chat/ui/chat_row.h"
#include "app/features/chat/ui/conversation/message_list.h"
#include "app/features/chat/ui/conversation/pinned_strip.h"
#include "app/core/domain/orders/data/drafts_repository.h"
#include "app/features/orders/ui/drafts_screen.h"
#include "app/features/people/ui/person_profile_screen.h"
#include "app/features/pride/ui/months/monthly_report_screen.h"
#include "app/features/tracking/data/tile_loader.h"
#include "app/features/tracking/ui/admin_day_route_screen.h"
#include "app/features/tracking/ui/widgets/pobi_map.h"
#include "app/l10n/app_localizations.h"
#include "app/root/shells/shell_frame.h"
#include "platform/ui/navigator.h"
#include "tests/app/features/tracking/tile_server.h"
#include "tests/backend/support/backend_support.h"
#include "tests/support/demo_device.h"
#include "tests/support/language_checks.h"
#include "tests/support/screenshots.h"
#include "tests/support/stored_words.h"
#include "tests/support/window_checks.h"

#include <QApplication>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace app_walk {

constexpr int kHoldMs = 2000;

const std::map<QString, pobitest::DemoMember>& team() {
  // app_walk.sh seeds once for all the roles it runs at once; alone, a case seeds for itself.
  static const std::map<QString, pobitest::DemoMember> accounts =
      qEnvironmentVariableIsSet("POBI_WALK_SEEDED") ? pobitest::demoTeamAccounts() : pobitest::seedDemoTeam();
  return accounts;
}

// Keeps the window open with everything running.
void hold(int ms = kHoldMs) { QTest::qWait(ms); }

// Where the walk stands, on stderr, so a crash's log names the screen it happened on.
void step(const std::string& where, const QString& what) {
  fprintf(stderr, "walk: %s %s\n", where.c_str(), qPrintable(what));
}

// What the member sees is the shell's: nothing stands on the window outside its layers, and what a tap
// reaches is drawn.
// The windows that showed besides the member's one during the pass under way.
pobitest::WindowWatch* windows = nullptr;

void checkWindow(QWidget* window, const std::string& where) {
  QStringList stray = pobitest::strayViews(window);
  if (windows) stray << windows->take();
  EXPECT_TRUE(stray.isEmpty()) << where << ": on the window outside its layers:\n  "
                               << stray.join(QStringLiteral("\n  ")).toStdString();
  QImage shown = pobitest::windowPixels(window);
  const QStringList undrawn = pobitest::undrawnViews(window, shown);
  // A part that lands late on a starved machine is painted in the next frames; what stays blank is not.
  if (!undrawn.isEmpty() && pobitest::waitUntil([&] {
        shown = pobitest::windowPixels(window);
        return pobitest::undrawnViews(window, shown).isEmpty();
      }, 3'000)) {
    fprintf(stderr, "walk: %s drawn only late:\n  %s\n", where.c_str(), qPrintable(undrawn.join(QStringLiteral("\n  "))));
    return;
  }
  EXPECT_TRUE(undrawn.isEmpty()) << where << ": laid out but not drawn:\n  "
                                 << undrawn.join(QStringLiteral("\n  ")).toStdString();
  // What the window showed, for the log's reader.
  if (!undrawn.isEmpty())
    shown.save(pobitest::screenshotDir() + QStringLiteral("/walk-undrawn-") +
               QString::fromStdString(where).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".png"));
}

// The member changes the language with the place open, to the walk's other language and back: at
// once, nothing the window shows is left in the words of the one before.
void switchLanguage(pobitest::DemoDevice& d, const QString& to) {
  pobi::ProviderContainer& c = d.container();
  c.notifier(app::chosenLanguageProvider).set(to);
  pobitest::run(c.read(app::setOwnLanguageProvider)(to), 30'000);
  pobitest::waitUntil([&] {
    const auto now = app::AppLocalizations::current();
    return now && now->localeName() == to;
  }, 30'000);
  pobitest::settleView();
}

void checkConversations(QWidget* window, const std::string& where);

// A toast on the place, one that stays until it is acted on, as one may be when the member changes
// the language; on the window when it is shown.
bool raiseToast(QWidget* place) {
  if (!place) return false;
  const app::AppLocalizations& t = app::uiTexts(place);
  app::AppFeedback::error(place, t.chatActionFailed(), app::FeedbackAction{t.commonRetry(), [] {}}, t.failCheckSignal());
  for (app::ToastBar* bar : place->window()->findChildren<app::ToastBar*>())
    if (bar->isVisible() && !bar->leaving()) return true;
  return false;
}

// The place's language changes to each of `others` (the pass's other one when none) and back, as
// `change` changes it (the member's setting when none); with `toastOn`, a toast is raised there
// before each change.
void checkLanguageFollows(pobitest::DemoDevice& d, const QString& language, const std::string& where,
                          const QSet<QString>& stored = {}, QStringList others = {}, QWidget* toastOn = nullptr,
                          const std::function<void(const QString&)>& change = {}) {
  if (others.isEmpty()) others << (language == QLatin1String("en") ? QStringLiteral("ar") : QStringLiteral("en"));
  const QPointer<QWidget> toastPlace = toastOn;
  // The window before and after each change, for the reader of the shots.
  const QString shot = QStringLiteral("walk-") + QString::fromStdString(where).replace(QLatin1Char(' '), QLatin1Char('-'));
  for (const QString& other : others)
    for (const auto& [from, to] : {std::pair{language, other}, std::pair{other, language}}) {
      step(where, QStringLiteral("language to ") + to);
      if (toastOn) {
        EXPECT_TRUE(raiseToast(toastPlace)) << where << ": no toast on the window before the change to " << to.toStdString();
        hold(250);  // faded in
        pobitest::renderScreenshot(d.root.get(), shot + QStringLiteral("-%1-toast").arg(from), 1.0);
      }
      if (change) change(to);
      else switchLanguage(d, to);
      if (toastOn) pobitest::renderScreenshot(d.root.get(), shot + QStringLiteral("-%1-to-%2").arg(from, to), 1.0);
      // What the server stored in a language of its moment (an inbox row the app does not word) is data.
      // Hints, placeholders and failures are read with what is painted; tooltips and screen-reader names too.
      const QSet<QString> data = stored + pobitest::storedWordsShownIn(d.root.get());
      const QStringList left =
          pobitest::textsLeftIn(d.root.get(), from, to, data) + pobitest::namesLeftIn(d.root.get(), from, to, data);
      EXPECT_TRUE(left.isEmpty()) << where << ": after the change to " << to.toStdString() << ", still in "
                                  << from.toStdString() << ":\n  " << left.join(QStringLiteral("\n  ")).toStdString();
      checkConversations(d.root.get(), where + " in " + to.toStdString());
    }
  // The member would see to one left on the window.
  if (toastOn)
    for (app::ToastBar* bar : d.root->findChildren<app::ToastBar*>()) bar->dismiss();
}

// Escape closes the top layer of the window and only it, wherever the focus was left: on the place
// below a dialog, or on nothing. Nothing else of the window goes with it.
QMap<pobi::Navigator*, int> depths(QWidget* window) {
  QMap<pobi::Navigator*, int> out;
  for (pobi::Navigator* nav : window->findChildren<pobi::Navigator*>()) out.insert(nav, nav->depth());
  return out;
}

void checkEscape(QWidget* window, const std::string& where) {
  pobi::Navigator* outer = nullptr;
  for (pobi::Navigator* nav : window->findChildren<pobi::Navigator*>())
    if (!pobi::Navigator::maybeOf(nav->parentWidget(), true)) outer = nav;
  ASSERT_TRUE(outer) << where;
  for (const bool focusBelow : {true, false}) {
    const std::string at = where + (focusBelow ? " escape, focus below" : " escape, focus nowhere");
    const QMap<pobi::Navigator*, int> before = depths(window);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("walk-escape-dialog"));
    box->setMinimumSize(200, 120);
    QPointer<pobi::Route> dialog = outer->pushRoute(box, pobi::RouteOptions{.kind = pobi::RouteKind::Dialog});
    hold(200);
    // Something of the place below that takes the focus, as a busy button hands it on.
    QPointer<QWidget> focusable;
    for (QWidget* w : window->findChildren<QWidget*>())
      if (!focusable && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !box->isAncestorOf(w))
        focusable = w;
    if (focusBelow && focusable) focusable->setFocus(Qt::OtherFocusReason);
    else if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, Qt::Key_Escape);
    const bool closed = pobitest::waitUntil([&] { return !dialog || !dialog->isActive(); }, 5'000);
    EXPECT_TRUE(closed) << at << ": the dialog on top stayed (the key went to "
                        << (target ? pobitest::window_detail::where(target) : QStringLiteral("the window")).toStdString() << ")";
    if (!closed && dialog) outer->removeRoute(dialog);
    hold(300);
    EXPECT_EQ(depths(window), before) << at << ": Escape closed more than the top layer";
  }
}

// Conversations on the window keep no row laid out for a width, page column or language they no
// longer have.
void checkConversations(QWidget* window, const std::string& where) {
  for (app::MessageListView* list : window->findChildren<app::MessageListView*>()) {
    if (!list->isVisible()) continue;
    const QList<int> stale = list->staleRowsOnScreen();
    EXPECT_TRUE(stale.isEmpty()) << where << ": " << stale.size() << " rows of the conversation kept at an old width (of "
                                 << list->messageModel()->rowCount() << ", the list " << list->viewport()->width()
                                 << " wide)";
  }
}

// The window changes form and back, each time looked at once it has settled.
void resizeBothWays(QWidget* window, const std::string& where) {
  const QSize now = window->size();
  const QSize other = now.width() < 700 ? QSize(1280, 800) : QSize(390, 844);
  for (const QSize size : {other, now}) {
    step(where, QStringLiteral("resized to %1x%2").arg(size.width()).arg(size.height()));
    window->resize(size);
    hold(800);
    const std::string at = where + " resized to " + std::to_string(size.width());
    checkWindow(window, at);
    checkConversations(window, at);
  }
}

// The member's chat with a pinned message, if she has one.
QString pinnedChatOf(const QString& username) {
  return QString::fromStdString(pobitest::superuserValue(
      "select coalesce(min(p.channel_id::text), '') from public.chat_pins p"
      " join public.chat_members m on m.channel_id = p.channel_id join public.profiles u on u.id = m.user_id"
      " where u.username = $1 and (p.expires_at is null or p.expires_at > now())",
      {username.toStdString()}));
}

// For one pass, the member has read her chat with a pinned message only up to just before its poll,
// so it opens at its unread divider beside the poll; her read mark is put back afterwards.
struct UnreadFromThePoll {
  std::string chat, username, before;
  explicit UnreadFromThePoll(const QString& user) : chat(pinnedChatOf(user).toStdString()), username(user.toStdString()) {
    if (chat.empty()) return;
    const std::string member = " and m.user_id = (select id from public.profiles where username = $2)";
    before = pobitest::superuserValue("select coalesce(m.last_read_at::text, '') from public.chat_members m"
                                      " where m.channel_id = $1::uuid" + member, {chat, username});
    pobitest::asSuperuser("update public.chat_members m set last_read_at = coalesce((select max(p.created_at)"
                          " from public.chat_messages p where p.channel_id = m.channel_id and p.kind = 'poll'"
                          " and p.deleted_at is null) - interval '1 second', m.last_read_at)"
                          " where m.channel_id = $1::uuid" + member, {chat, username});
  }
  ~UnreadFromThePoll() {
    if (!chat.empty())
      pobitest::asSuperuser("update public.chat_members m set last_read_at = nullif($3, '')::timestamptz"
                            " where m.channel_id = $1::uuid and m.user_id = (select id from public.profiles"
                            " where username = $2)", {chat, username, before});
  }
};

// A conversation of the member's chat list, opened as a tap opens it: one with a pinned message when
// the member has one, so its strip, its poll and its unread divider are on the window through the
// changes of language (one of them to German, which keeps the direction, with a toast on the
// window) and both changes of form.
void walkConversation(pobitest::DemoDevice& d, const QString& username, const QString& language,
                      const std::string& where) {
  const QString pinned = pinnedChatOf(username);
  QPointer<app::ShellFrame> frame = d.find<app::ShellFrame>();
  ASSERT_TRUE(frame) << where;
  int tab = -1;
  for (size_t i = 0; i < frame->model().tabs.size(); ++i)
    if (frame->model().tabs[i].id == QLatin1String("chat")) tab = int(i);
  if (!frame->desktopForm() && tab >= 0) frame->selectTab(tab);
  else frame->pick(QStringLiteral("chat"));
  app::ChatRow* row = nullptr;
  const bool listed = pobitest::waitUntil([&] {
    row = nullptr;
    for (app::ChatRow* r : d.root->findChildren<app::ChatRow*>()) {
      if (!r->isVisible()) continue;
      if (!row) row = r;
      if (!pinned.isEmpty() && r->objectName() == QStringLiteral("chat-row-") + pinned) {
        row = r;
        return true;
      }
    }
    return row && pinned.isEmpty();
  }, 20'000);
  ASSERT_TRUE(listed) << where << ": no chat to open";
  step(where, QStringLiteral("conversation ") + row->objectName());
  auto* press = row->findChild<app::PressFeedback*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(press) << where;
  press->activate();
  QPointer<app::MessageListView> list;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    for (app::MessageListView* l : d.root->findChildren<app::MessageListView*>())
      if (l->isVisible() && l->messageModel()->rowCount() > 0) list = l;
    return bool(list);
  }, 20'000)) << where << ": the conversation did not open";
  if (!pinned.isEmpty())
    EXPECT_TRUE(pobitest::waitUntil([&] {
      for (app::PinnedStrip* strip : d.root->findChildren<app::PinnedStrip*>())
        if (strip->isVisible()) return true;
      return false;
    }, 20'000)) << where << ": the conversation shows no pinned message";
  if (!pinned.isEmpty() && list) {
    // The poll and the unread divider on the screen together, the earlier of them at its top.
    const app::MessageListModel* model = list->messageModel();
    int poll = -1, divider = -1;
    EXPECT_TRUE(pobitest::waitUntil([&] {
      poll = divider = -1;
      for (int i = 0; list && i < model->rowCount(); ++i) {
        if (model->row(i).message.kind == app::MessageKind::poll) poll = i;
        if (model->row(i).unreadAbove > 0) divider = i;
      }
      return poll >= 0 && divider >= 0;
    }, 20'000)) << where << ": the conversation shows " << (poll < 0 ? "no poll" : "no unread divider");
    if (list && poll >= 0 && divider >= 0) {
      list->scrollTo(model->index(std::min(poll, divider)), QAbstractItemView::PositionAtTop);
      pobitest::settleView();
      for (const int row : {poll, divider})
        EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(model->index(row))))
            << where << ": row " << row << " of the conversation is not on the screen";
    }
  }
  hold();
  checkConversations(d.root.get(), where + " conversation");
  checkLanguageFollows(d, language, where + " conversation", {},
                       language == QLatin1String("en") ? QStringList{QStringLiteral("de"), QStringLiteral("ar")}
                                                       : QStringList{QStringLiteral("en")},
                       list);
  resizeBothWays(d.root.get(), where + " conversation");
  EXPECT_TRUE(list && list->isVisible()) << where << ": the conversation closed with the change of form";
  if (list)
    if (pobi::Route* route = pobi::Route::of(list)) route->navigator()->popToBase();
  hold(300);
}

// The day route of the demo team's worker on the clock, opened as the live map's row opens it, with
// its punch tag on the map and a toast on the window through the changes of language.
void walkDayRoute(pobitest::DemoDevice& d, const QString& language, const std::string& where) {
  const std::string worker = pobitest::superuserValue(
      "select p.id::text || '|' || coalesce(p.full_name, p.username) || '|' ||"
      " (now() at time zone public.hk_org_zone(p.org_id))::date::text"
      " from public.profiles p join public.shifts s on s.worker_id = p.id and s.status = 'active'"
      " where p.username = 'harry' and s.clock_in_lat is not null limit 1");
  const QStringList parts = QString::fromStdString(worker).split(QLatin1Char('|'));
  ASSERT_EQ(parts.size(), 3) << where << ": the demo team has no worker on the clock with a punch";
  QPointer<app::ShellFrame> frame = d.find<app::ShellFrame>();
  ASSERT_TRUE(frame) << where;
  step(where, QStringLiteral("day route of ") + parts[1]);
  [[maybe_unused]] auto opening = app::openWorkerRoute(frame, parts[0], parts[1], QDate::fromString(parts[2], Qt::ISODate));
  QPointer<app::RouteMap> route;
  ASSERT_TRUE(pobitest::waitUntil([&] {
    for (app::RouteMap* r : d.root->findChildren<app::RouteMap*>())
      if (r->isVisible() && r->geometryReady() && r->map() && r->map()->markerBox(QStringLiteral("route-person-pin")))
        route = r;
    return bool(route);
  }, 30'000)) << where << ": the day route did not open";
  hold();
  const std::string at = where + " day route";
  checkWindow(d.root.get(), at);
  const QString tag = app::uiTexts(route).punchIn().toUpper() + QLatin1Char(' ');
  const QStringList shown = pobitest::shownTexts(d.root.get());
  EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [&](const QString& s) { return s.startsWith(tag); }))
      << at << ": no punch tag on the map:\n  " << shown.join(QStringLiteral("\n  ")).toStdString();
  checkLanguageFollows(d, language, at, {}, {}, route);
  if (route)
    if (pobi::Route* page = pobi::Route::of(route)) page->navigator()->pop();
  hold(300);
}

// A signed-out member changes the language on the page in front: with its language pill and the
// sheet that opens, or, on a page without one, as the device's choice (there is no member's own).
void chooseLanguageSignedOut(pobitest::DemoDevice& d, QWidget* page, const QString& to, const std::string& where) {
  app::PressFeedback* pill = nullptr;
  if (page)
    for (app::PressFeedback* p : page->findChildren<app::PressFeedback*>(QStringLiteral("language-pill")))
      if (p->isVisible()) pill = p;
  const auto shownSheet = [&d]() -> app::LanguageSheet* {
    for (app::LanguageSheet* s : d.root->findChildren<app::LanguageSheet*>())
      if (s->isVisible()) return s;
    return nullptr;
  };
  QPointer<app::PressFeedback> row;
  if (pill) {
    pill->activate();
    EXPECT_TRUE(pobitest::waitUntil([&] {
      app::LanguageSheet* sheet = shownSheet();
      return sheet && (row = sheet->rowFor(to));
    }, 10'000)) << where << ": the language pill opened no sheet offering " << to.toStdString();
  }
  if (row) row->activate();
  else d.container().notifier(app::chosenLanguageProvider).set(to);
  EXPECT_TRUE(pobitest::waitUntil([&] {
    const auto now = app::AppLocalizations::current();
    return now && now->localeName() == to && !shownSheet();
  }, 10'000)) << where << ": the language did not change to " << to.toStdString();
  pobitest::settleView();
}

// The signed-out page's language changes, as its member changes it, to German and Arabic and back
// from English, to English and back from Arabic.
void checkSignedOutLanguage(pobitest::DemoDevice& d, const QPointer<QWidget>& page, const QString& language,
                            const std::string& where) {
  checkLanguageFollows(d, language, where, {},
                       language == QLatin1String("en") ? QStringList{QStringLiteral("de"), QStringLiteral("ar")}
                                                       : QStringList{QStringLiteral("en")},
                       nullptr, [&](const QString& to) { chooseLanguageSignedOut(d, page, to, where); });
}

// Every page of the signed-out door, each through both changes of form and the changes of language:
// the sign-in screen's faces (welcome back, another account, a username), and the pages over it
// (password, one-time code, forgotten password, the intro).
void walkSignedOut(pobitest::DemoDevice& d, const QString& username, const QString& language, const std::string& where) {
  QWidget* window = d.root.get();
  resizeBothWays(window, where + " welcome back");
  QPointer<app::LoginScreen> login = d.find<app::LoginScreen>();
  ASSERT_TRUE(login) << where;
  checkSignedOutLanguage(d, login.data(), language, where + " welcome back");
  pobi::ProviderContainer& c = d.container();
  const QString email = team().at(username).email;
  const app::LoginId id{app::LoginIdKind::email, email.toLower()};
  const std::vector<std::pair<QString, std::function<QWidget*()>>> pages{
      {QStringLiteral("password"), [&] { return new app::PasswordPage(c, id, email); }},
      {QStringLiteral("code"), [&] { return new app::CodePage(c, {.identifier = email.toLower()}); }},
      {QStringLiteral("forgot-password"), [&] { return new app::ForgotPasswordPage(c, id); }},
      {QStringLiteral("intro"), [&] { return new app::WelcomeIntroScreen(c, [] {}, [] {}); }},
  };
  for (const auto& [name, make] : pages) {
    ASSERT_TRUE(login) << where;
    QPointer<QWidget> page = make();
    step(where, QStringLiteral("signed out: ") + name);
    (void)app::pushAuthPage(login, page, name);
    hold(600);
    resizeBothWays(window, where + " " + name.toStdString());
    checkSignedOutLanguage(d, page, language, where + " " + name.toStdString());
    if (page)
      if (pobi::Route* route = pobi::Route::of(page)) route->navigator()->pop();
    hold(600);
  }
  step(where, QStringLiteral("signed out: another account"));
  d.click(QStringLiteral("login-other"));
  hold(600);
  resizeBothWays(window, where + " another account");
  checkSignedOutLanguage(d, login.data(), language, where + " another account");
  d.click(QStringLiteral("login-mode"));
  hold(600);
  resizeBothWays(window, where + " a username");
  checkSignedOutLanguage(d, login.data(), language, where + " a username");
}

QString tag(QSize size, const QString& language) {
  return QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(language);
}

// The first widget of `type` (and `name`, when given) on the window.
QWidget* shownOf(QWidget* window, const char* type, const QString& name = {}) {
  for (QWidget* w : window->findChildren<QWidget*>(name))
    if (w->inherits(type) && w->isVisible()) return w;
  return nullptr;
}

// Pages that open over a place and are no place themselves, each opened as its row opens it and
// left open through the changes of language, as a place is: the member's months, a teammate's
// profile (the office's), help and two settings pages. Nothing makes them again in the new words:
// each follows by itself, its title included.
void walkPushedPages(pobitest::DemoDevice& d, app::ShellKind kind, const QString& language, const std::string& where) {
  QPointer<app::ShellFrame> frame = d.find<app::ShellFrame>();
  ASSERT_TRUE(frame) << where;
  const QString teammate = QString::fromStdString(
      pobitest::superuserValue("select id::text from public.profiles where username = 'harry'"));
  ASSERT_FALSE(teammate.isEmpty()) << where << ": the demo team has no harry";
  pobi::ProviderContainer* c = &d.container();
  const app::AccountParts& parts = app::AccountParts::instance();
  // A teammate's language is named in its own words in every language.
  QSet<QString> ownNames;
  for (const char* code : {"en", "de", "es", "fr", "it", "pt", "ar"}) ownNames << app::languageName(QString::fromLatin1(code));
  const struct {
    const char* name;
    std::function<void(QWidget*)> open;
    const char* type;
    bool office = false;  // only the office opens it
  } pages[] = {
      {"my months", [c](QWidget* at) { app::openMyMonths(at, *c); }, "app::MyMonthsScreen"},
      {"teammate", [c, teammate](QWidget* at) { (void)app::openPersonProfileScreen(at, *c, teammate); },
       "app::PersonProfileScreen", true},
      {"help", parts.help, "app::HelpCentreScreen"},
      {"storage", parts.storage, "app::StorageBody"},
      {"notification settings", parts.notificationSettings, "app::NotificationSettingsScreen"},
  };
  for (const auto& page : pages) {
    if (page.office && kind != app::ShellKind::manager) continue;
    ASSERT_TRUE(frame) << where << ": the shell went away";
    ASSERT_TRUE(page.open) << where << ": nothing opens " << page.name;
    const std::string at = where + " over the place " + page.name;
    step(where, QStringLiteral("over the place ") + QString::fromLatin1(page.name));
    page.open(frame);
    QPointer<QWidget> shown;
    ASSERT_TRUE(pobitest::waitUntil([&] { return bool(shown = shownOf(d.root.get(), page.type)); }, 20'000))
        << at << ": did not open";
    hold();
    checkWindow(d.root.get(), at);
    checkLanguageFollows(d, language, at, ownNames);
    ASSERT_TRUE(shown) << at << ": the page went away with the change of language";
    if (pobi::Route* route = pobi::Route::of(shown)) route->navigator()->pop();
    hold(300);
  }
}

// The order pages, opened from the tile of the tasks page as taps open them and each looked at as
// a place is: the requests' list, the first request shown, the editor of a new one and, for the
// office, the catalogue.
void walkOrderPages(pobitest::DemoDevice& d, const QString& language, const std::string& where) {
  const auto shown = [&d](const char* type, const QString& name = {}) { return shownOf(d.root.get(), type, name); };
  const auto tap = [](QWidget* w) {
    if (auto* press = w ? w->findChild<app::PressFeedback*>() : nullptr) press->activate();
  };
  // The page may still be putting its header up (a rebuild replaces the tile).
  QPointer<QWidget> tile;
  ASSERT_TRUE(pobitest::waitUntil([&] { return bool(tile = shown("QWidget", QStringLiteral("order-requests-tile"))); },
                                  20'000))
      << where << ": the tasks page shows no order requests";
  QPointer<app::DraftsScreen> list;
  // Each page once it is open: its checks, then back to the page below.
  const auto look = [&](const QString& name, const std::function<void()>& open, const std::function<QWidget*()>& find,
                        bool stay) {
    const std::string at = where + " order " + name.toStdString();
    step(where, QStringLiteral("order ") + name);
    open();
    QPointer<QWidget> page;
    ASSERT_TRUE(pobitest::waitUntil([&] { return bool(page = find()); }, 20'000)) << at << ": did not open";
    hold();
    checkWindow(d.root.get(), at);
    // The catalogue's names are the organisation's own, shown as stored.
    QSet<QString> stored;
    for (const app::DraftCategory& c : d.container().read(app::draftCategoriesProvider).valueOr({})) stored << c.label;
    checkLanguageFollows(d, language, at, stored);
    checkEscape(d.root.get(), at);
    if (!stay && page)
      if (pobi::Route* route = pobi::Route::of(page)) route->navigator()->pop();
    hold(300);
  };
  look(QStringLiteral("requests"), [&] { tap(tile); }, [&] { return list = static_cast<app::DraftsScreen*>(shown("app::DraftsScreen")); },
       true);
  if (::testing::Test::HasFatalFailure() || !list) return;
  // A member who may see none has the empty list.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !list || !list->shownRequests().isEmpty() || shown("QWidget", QStringLiteral("drafts-empty")); },
                                  20'000))
      << where << ": the order requests did not load";
  ASSERT_TRUE(list) << where;
  if (!list->shownRequests().isEmpty()) {
    const QString first = list->shownRequests().front().id;
    look(QStringLiteral("request"), [&] { if (list) (void)list->openRequest(first); },
         [&] { return shown("app::DraftDetailScreen"); }, false);
  }
  look(QStringLiteral("new request"), [&] { if (list) (void)list->newRequest(); },
       [&] { return shown("app::DraftEditorScreen"); }, false);
  if (QPointer<QWidget> inventory = shown("app::InkPillButton", QStringLiteral("draft-inventory")))
    look(QStringLiteral("catalogue"), [&] { tap(inventory); }, [&] { return shown("app::DraftInventoryScreen"); }, false);
  if (list)
    if (pobi::Route* route = pobi::Route::of(list)) route->navigator()->pop();
  hold(300);
}

// The found items' log, as a manager opens it: from the row above the stock places, on the stock
// page just opened. Its checks, then back to the places.
void walkFoundItems(pobitest::DemoDevice& d, const QString& language, const std::string& where) {
  const auto shown = [&d](const QString& name) -> QWidget* {
    for (QWidget* w : d.root->findChildren<QWidget*>(name))
      if (w->isVisible()) return w;
    return nullptr;
  };
  const std::string at = where + " found items";
  QPointer<QWidget> door;
  ASSERT_TRUE(pobitest::waitUntil([&] { return bool(door = shown(QStringLiteral("lf-door"))); }, 20'000))
      << where << ": the stock places show no row to the found items";
  step(where, QStringLiteral("found items"));
  if (auto* press = door->findChild<app::PressFeedback*>()) press->activate();
  QPointer<QWidget> log;
  ASSERT_TRUE(pobitest::waitUntil([&] { return bool(log = shown(QStringLiteral("lost-found"))); }, 20'000))
      << at << ": did not open";
  hold();
  checkWindow(d.root.get(), at);
  checkLanguageFollows(d, language, at);
  checkEscape(d.root.get(), at);
  if (log)
    if (pobi::Route* route = pobi::Route::of(log)) route->navigator()->pop();
  hold(300);
}

// The phone tab scrolled to its end, as far as more rows load: its last content stands clear of the
// floating tab bar. Back at its top afterwards.
void checkTabEnd(app::ShellFrame* frame, int tab, const std::string& where) {
  const QPointer<QWidget> page = frame->tabStack() ? frame->tabStack()->slotAt(tab) : nullptr;
  step(where, QStringLiteral("at its end"));
  QPointer<QScrollArea> scroll;
  // A page made again meanwhile (new words, new data) brings a scroll area of its own.
  for (int end = -1, tries = 0; tries < 8; ++tries) {
    if (!scroll) {
      scroll = pobitest::mainScrollOf(page);
      end = -1;
    }
    if (!scroll || scroll->verticalScrollBar()->maximum() == end) break;
    end = scroll->verticalScrollBar()->maximum();
    scroll->verticalScrollBar()->setValue(end);
    hold(300);
  }
  if (!scroll) return;
  int clear = frame->height();
  const QStringList under = pobitest::underTheFootBar(scroll, frame->bottomBar(), &clear);
  step(where, QStringLiteral("ends %1 above the tab bar").arg(clear));
  EXPECT_TRUE(under.isEmpty()) << where << ": at the page's end, under the tab bar:\n  "
                               << under.join(QStringLiteral("\n  ")).toStdString();
  // The page's end, for the reader of the shots.
  pobitest::windowPixels(frame->window())
      .save(pobitest::screenshotDir() + QStringLiteral("/walk-") +
            QString::fromStdString(where).replace(QLatin1Char(' '), QLatin1Char('-')) +
            (under.isEmpty() ? QStringLiteral("-end.png") : QStringLiteral("-end-under-the-tab-bar.png")));
  scroll->verticalScrollBar()->setValue(0);
  hold(300);
}

// Every destination the shell offers the member now, opened in turn: tabs through the shell itself,
// the rest as the phone's More list and home tools open them (a page over the shell), or through
// the sidebar on a desktop-size window.
void walkShell(pobitest::DemoDevice& d, app::ShellKind kind, const QString& language, const std::string& where) {
  QPointer<app::ShellFrame> frame = d.find<app::ShellFrame>();
  ASSERT_TRUE(frame) << where;
  ASSERT_TRUE(pobitest::waitUntil([&] { return frame && !frame->model().tabs.empty(); }, 20'000)) << where;
  hold();
  // A member of two companies is asked which to open; dismissed, the open one stays, as a member
  // would leave it before going on.
  if (pobi::Navigator* root = frame ? pobi::Navigator::maybeOf(frame, true) : nullptr)
    if (root->top() && root->top()->content() &&
        (root->top()->content()->objectName() == QLatin1String("which-company-sheet") ||
         root->top()->content()->findChild<QWidget*>(QStringLiteral("which-company-sheet")))) {
      step(where, QStringLiteral("which company"));
      root->pop();
      hold();
    }
  QStringList tabs, places;
  for (const app::ShellTab& t : frame->model().tabs) tabs << t.id;
  for (const app::ShellDestination& dest : frame->model().destinations) places << dest.id;
  EXPECT_FALSE(places.isEmpty()) << where;
  if (frame->desktopForm()) {
    for (const QString& id : places) {
      SCOPED_TRACE(where + " " + id.toStdString());
      ASSERT_TRUE(frame) << "the shell went away";
      step(where, id);
      frame->pick(id);
      hold();
      checkWindow(frame->window(), where + " " + id.toStdString());
      checkLanguageFollows(d, language, where + " " + id.toStdString());
      checkEscape(frame->window(), where + " " + id.toStdString());
      if (id == QLatin1String("tasks")) walkOrderPages(d, language, where + " " + id.toStdString());
      if (id == QLatin1String("stock")) walkFoundItems(d, language, where + " " + id.toStdString());
    }
    return;
  }
  for (int i = 0; i < tabs.size(); ++i) {
    SCOPED_TRACE(where + " tab " + tabs[i].toStdString());
    ASSERT_TRUE(frame) << "the shell went away";
    step(where, QStringLiteral("tab ") + tabs[i]);
    frame->selectTab(i);
    hold();
    checkWindow(frame->window(), where + " tab " + tabs[i].toStdString());
    const QStringList covered =
        pobitest::underTheBar(frame->tabStack() ? frame->tabStack()->slotAt(i) : nullptr, frame->topBar());
    EXPECT_TRUE(covered.isEmpty()) << where << " tab " << tabs[i].toStdString() << ": the page starts under the bar:\n  "
                                   << covered.join(QStringLiteral("\n  ")).toStdString();
    checkLanguageFollows(d, language, where + " tab " + tabs[i].toStdString());
    checkEscape(frame->window(), where + " tab " + tabs[i].toStdString());
    if (tabs[i] == QLatin1String("tasks")) walkOrderPages(d, language, where + " tab " + tabs[i].toStdString());
    if (frame) checkTabEnd(frame, i, where + " tab " + tabs[i].toStdString());
  }
  for (const QString& id : places) {
    if (tabs.contains(id) || !app::ShellScreens::has(kind, id)) continue;
    SCOPED_TRACE(where + " page " + id.toStdString());
    ASSERT_TRUE(frame) << "the shell went away";
    QPointer<pobi::Navigator> nav = pobi::Navigator::of(frame, true);
    ASSERT_TRUE(nav);
    QWidget* screen = app::ShellScreens::make(kind, id, d.container());
    ASSERT_NE(screen, nullptr);
    app::ShellPages::markPlace(screen, id);
    step(where, QStringLiteral("page ") + id);
    QPointer<pobi::Route> page = nav->pushRoute(screen, pobi::RouteOptions{.kind = pobi::RouteKind::Page, .name = id});
    hold();
    if (frame) checkWindow(frame->window(), where + " page " + id.toStdString());
    if (frame) checkLanguageFollows(d, language, where + " page " + id.toStdString());
    if (frame) checkEscape(frame->window(), where + " page " + id.toStdString());
    if (frame && id == QLatin1String("stock")) walkFoundItems(d, language, where + " page " + id.toStdString());
    // With nothing over it, the page is the top layer: Escape takes it back, and nothing else.
    if (frame && page) {
      if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
      QTest::keyClick(frame->window(), Qt::Key_Escape);
      EXPECT_TRUE(pobitest::waitUntil([&] { return !page || !page->isActive(); }, 5'000))
          << where << " page " << id.toStdString() << ": Escape did not take the page back";
      EXPECT_TRUE(frame) << where << " page " << id.toStdString() << ": the shell went with it";
    }
    if (nav) nav->popToBase();
    hold(300);
  }
}

// The member's own language, which wins over the device's choice, for one pass of the walk; put
// back afterwards so the demo team's other tests find it as the seed left it.
struct MemberLanguage {
  std::string username;
  std::string before;
  MemberLanguage(const QString& user, const QString& language) : username(user.toStdString()) {
    before = pobitest::superuserValue("select coalesce(language, '') from public.profiles where username = $1", {username});
    pobitest::asSuperuser("update public.profiles set language = $1 where username = $2", {language.toStdString(), username});
  }
  ~MemberLanguage() {
    pobitest::asSuperuser("update public.profiles set language = nullif($1, '') where username = $2", {before, username});
  }
};

void walk(const QString& username, app::ShellKind kind) {
  // The maps draw from a tile service on the loopback, never a real one.
  trackingtest::TileServer tiles;
  app::TileSources::overrideForTests(app::TileSources{tiles.tileTemplate(), {}, QStringLiteral("© OpenStreetMap"), {}});
  ASSERT_TRUE(team().count(username)) << "the demo team has no " << username.toStdString();
  for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
    for (const QSize size : {QSize(390, 844), QSize(1280, 800)}) {
      const std::string where = username.toStdString() + " " + tag(size, language).toStdString();
      SCOPED_TRACE(where);
      const MemberLanguage speaks(username, language);
      const UnreadFromThePoll unread(username);
      const QWidget* main = nullptr;
      pobitest::WindowWatch watch(&main);
      windows = &watch;
      pobitest::DemoDevice d(size, team().at(username), language);
      main = d.root.get();
      // The window itself showed on its making.
      QStringList before = watch.take();
      before.removeIf([](const QString& line) { return line.contains(QLatin1String("AppRestartRoot")); });
      watch.take();
      for (const QString& line : before) ADD_FAILURE() << where << ": " << line.toStdString();
      ASSERT_TRUE(d.pastTheGate()) << where;
      walkShell(d, kind, language, where);
      if (::testing::Test::HasFatalFailure()) return;
      walkPushedPages(d, kind, language, where);
      if (::testing::Test::HasFatalFailure()) return;
      pobitest::settleView();
      pobitest::saveScreenshot(d.root.get(), QStringLiteral("walk-%1-%2").arg(username, tag(size, language)), size);
      walkConversation(d, username, language, where);
      if (::testing::Test::HasFatalFailure()) return;
      if (kind == app::ShellKind::manager) walkDayRoute(d, language, where);
      if (::testing::Test::HasFatalFailure()) return;
      // The window changes form (the sidebar comes or goes), then the member signs out from there.
      step(where, QStringLiteral("resize and sign out"));
      d.root->resize(size.width() < 700 ? QSize(1280, 800) : QSize(390, 844));
      hold();
      const app::AsyncAction signOut = d.container().read(app::signOutProvider);
      pobitest::run(signOut(), 60'000);
      EXPECT_TRUE(d.on(QStringLiteral("page-login"))) << where << ": on " << pobitest::currentPage(d.root.get()).toStdString();
      hold();
      checkWindow(d.root.get(), where + " signed out");
      walkSignedOut(d, username, language, where);
      windows = nullptr;
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(AppWalk, Owner) { walk(QStringLiteral("olivia"), app::ShellKind::manager); }
TEST(AppWalk, Manager) { walk(QStringLiteral("max"), app::ShellKind::manager); }
TEST(AppWalk, Housekeeper) { walk(QStringLiteral("hannah"), app::ShellKind::worker); }
TEST(AppWalk, Handyman) { walk(QStringLiteral("hugo"), app::ShellKind::worker); }

}  // namespace app_walk
