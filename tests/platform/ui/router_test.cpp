/*
 * Checks how a location is turned into a page, first through `resolveLocation` on plain route
 * tables, then through a live `Router` with a `RouterView` attached. The table tests follow
 * redirect chains to a settled location or a `RoutingError` and build no page. The fixture tests
 * drive the router either by `go` or by flipping a fake sign-in flag, whose change signal makes
 * the router run its redirects again. The view then swaps pages, which the tests recognise by
 * object name. The checks right after `go` or `set` rely on that whole path running inside the
 * call.
 */
#include "platform/ui/failed_build.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "tests/platform/ui/ui_test_support.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using pobi::Redirect;
using pobi::RouteState;
using pobi::RoutingError;
using pobi::TopRoute;

// The page comes back without a parent, so whoever asked for it has to take it over. The object
// name is what later checks compare, as a page has no other link to its route.
QWidget* namedPage(const QString& name) {
    auto* w = new QLabel(name);
    w->setObjectName(name);
    return w;
}

std::vector<TopRoute> lettersRoutes() {
    std::vector<TopRoute> routes;
    // "/" comes first, so `routes[0]` is the root route for tests that change it.
    for (const char* p : {"/", "/a", "/b", "/c", "/d", "/e", "/f", "/g"}) {
        const QString path = QString::fromLatin1(p);
        // Each builder keeps its own copy of `path`, because the loop variable is gone by the time
        // a builder could run. The empty last field means the route has no redirect of its own.
        routes.push_back({path, [path](const RouteState&) { return namedPage(path); }, {}});
    }
    return routes;
}

// A redirect from a table of hops: "/a" -> "/b" and so on.
Redirect hops(QMap<QString, QString> table) {
    // The table is copied into the lambda, since the parameter ends with this call while the
    // redirect is used later.
    return [table](const RouteState& s) -> std::optional<QString> {
        // Answers one hop per call; following the chain is left to `resolveLocation`, which asks
        // again with the new location.
        if (table.contains(s.matchedLocation)) return table.value(s.matchedLocation);
        return std::nullopt;
    };
}

// Runs each table with a limit of 5. Five hops from "/a" still settle on "/f", while a sixth fails
// and its chain lists seven locations, the start plus six targets. A loop has its own error kind
// even when it is shorter than the limit: "/a" to "/b" and back is two hops. A row with a null
// `settlesOn` must set `error`, because the failing branch dereferences it.
TEST(Router, ResolvesRedirectChainsUpToTheLimit) {
    struct Case {
        const char* name;
        QMap<QString, QString> table;
        const char* from;
        const char* settlesOn;  // nullptr: fails
        std::optional<RoutingError::Kind> error;
        const char* chain;
    };
    const Case cases[] = {
        {"no redirect", {}, "/c", "/c", {}, ""},
        {"five in a row", {{"/a", "/b"}, {"/b", "/c"}, {"/c", "/d"}, {"/d", "/e"}, {"/e", "/f"}}, "/a", "/f", {}, ""},
        {"six in a row",
         {{"/a", "/b"}, {"/b", "/c"}, {"/c", "/d"}, {"/d", "/e"}, {"/e", "/f"}, {"/f", "/g"}},
         "/a", nullptr, RoutingError::Kind::TooManyRedirects, "/a => /b => /c => /d => /e => /f => /g"},
        {"loop", {{"/a", "/b"}, {"/b", "/a"}}, "/a", nullptr, RoutingError::Kind::Loop, "/a => /b => /a"},
        {"redirect to itself stays", {{"/a", "/a"}}, "/a", "/a", {}, ""},
        {"unknown location", {}, "/nowhere", nullptr, RoutingError::Kind::NoRoute, "/nowhere"},
        {"redirect rescues an unknown location", {{"/nowhere", "/b"}}, "/nowhere", "/b", {}, ""},
    };
    const auto routes = lettersRoutes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.settlesOn) {
            EXPECT_EQ(pobi::resolveLocation(routes, hops(c.table), QString::fromLatin1(c.from), 5).uri,
                      QString::fromLatin1(c.settlesOn));
            continue;
        }
        try {
            (void)pobi::resolveLocation(routes, hops(c.table), QString::fromLatin1(c.from), 5);
            // Without this, a chain that resolves when it should fail would pass unnoticed, as
            // none of the checks in the handler would run.
            ADD_FAILURE() << "resolved";
        } catch (const RoutingError& e) {
            EXPECT_EQ(e.kind(), *c.error);
            EXPECT_EQ(e.chain().join(QStringLiteral(" => ")), QString::fromLatin1(c.chain));
            // The message has to carry the whole chain, so that a log line alone shows how the
            // failure came about.
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.chain))) << e.what();
        }
    }
}

TEST(Router, RouteRedirectRunsAfterTheRouterWideOne) {
    auto routes = lettersRoutes();
    routes[0].redirect = [](const RouteState&) { return std::optional<QString>(QStringLiteral("/a")); };
    // The router-wide rule sends /a on to /b; the chain counts both kinds.
    const auto s = pobi::resolveLocation(routes, hops({{"/a", "/b"}}), QStringLiteral("/"), 5);
    EXPECT_EQ(s.uri, QStringLiteral("/b"));
    // The same path takes two redirects, "/" to "/a" by the route and "/a" to "/b" by the
    // router-wide rule, so a limit of 1 is exceeded.
    EXPECT_THROW((void)pobi::resolveLocation(routes, hops({{"/a", "/b"}}), QStringLiteral("/"), 1), RoutingError);
}

TEST(Router, SplitsQueryParameters) {
    // The route has no page builder, which is enough here because resolving a location builds
    // nothing.
    std::vector<TopRoute> routes{{QStringLiteral("/admin"), {}, {}}};
    RouteState seen;
    const auto s = pobi::resolveLocation(
        routes,
        [&](const RouteState& st) {
            seen = st;
            return std::nullopt;
        },
        QStringLiteral("/admin?tab=jobs&q=a%20b%26c&tab=other"), 5);
    // The location, path and page key leave the query out, while `uri` keeps it exactly as given,
    // still encoded.
    EXPECT_EQ(s.matchedLocation, QStringLiteral("/admin"));
    EXPECT_EQ(s.path, QStringLiteral("/admin"));
    EXPECT_EQ(s.pageKey, QStringLiteral("/admin"));
    EXPECT_EQ(s.uri, QStringLiteral("/admin?tab=jobs&q=a%20b%26c&tab=other"));
    // With a repeated key the first value is the one returned: "jobs", not "other".
    EXPECT_EQ(s.queryParameters.value(QStringLiteral("tab")), QStringLiteral("jobs"));
    // Decoding comes after splitting. `%26` therefore becomes an ampersand inside the value and
    // does not start a new parameter `c`.
    EXPECT_EQ(s.queryParameters.value(QStringLiteral("q")), QStringLiteral("a b&c"));
    EXPECT_EQ(seen, s);  // the redirect sees the same state the page gets
}

// Stands in for the app's sign-in state: a flag and a change signal.
class FakeSession : public QObject {
    Q_OBJECT
public:
    bool signedIn = false;
    void set(bool v) {
        // The flag must change before the signal goes out, because the redirect reads it while the
        // signal is being handled. The signal is sent even when the value stays the same, which
        // lets a test ask for a refresh that changes nothing.
        signedIn = v;
        emit changed();
    }
signals:
    void changed();
};

struct RouterFixture : ::testing::Test {
    // Declared before the router, so it is built first and destroyed last; the router's redirect
    // reads it through `this`.
    FakeSession session;
    pobi::Router router{
        {{QStringLiteral("/"), {}, [](const RouteState&) { return std::optional<QString>(QStringLiteral("/splash")); }},
         {QStringLiteral("/splash"), [](const RouteState&) { return namedPage(QStringLiteral("splash")); }, {}},
         {QStringLiteral("/login"), [](const RouteState&) { return namedPage(QStringLiteral("login")); }, {}},
         {QStringLiteral("/admin"), [](const RouteState&) { return namedPage(QStringLiteral("admin")); }, {}}},
        [this](const RouteState& s) -> std::optional<QString> {
            // Neither loop location is in the route table, so the loop shows up only because
            // redirects are followed before a missing route counts as an error.
            if (s.matchedLocation == QStringLiteral("/loop")) return QStringLiteral("/loop2");
            if (s.matchedLocation == QStringLiteral("/loop2")) return QStringLiteral("/loop");
            if (s.matchedLocation == QStringLiteral("/") || s.matchedLocation == QStringLiteral("/splash"))
                return session.signedIn ? std::optional<QString>(QStringLiteral("/admin")) : std::nullopt;
            // Signed out, "/admin" leads to "/login"; signed in, "/login" leads to "/admin". The
            // start locations are handled above, so a signed-out start goes on to "/splash"
            // through the route's own redirect.
            if (!session.signedIn && s.matchedLocation != QStringLiteral("/login")) return QStringLiteral("/login");
            if (session.signedIn && s.matchedLocation == QStringLiteral("/login")) return QStringLiteral("/admin");
            return std::nullopt;
        }};

    void SetUp() override { router.refreshOn(&session, &FakeSession::changed); }
};

TEST_F(RouterFixture, RecomputesTheRedirectOnRefresh) {
    QSignalSpy changes(&router, &pobi::Router::stateChanged);
    router.refresh();  // starts at "/"
    EXPECT_EQ(router.location(), QStringLiteral("/splash"));
    session.set(true);
    EXPECT_EQ(router.location(), QStringLiteral("/admin"));
    session.set(false);
    // The refresh starts from the settled "/admin". Starting again from "/" would have ended at
    // "/splash".
    EXPECT_EQ(router.location(), QStringLiteral("/login"));
    EXPECT_EQ(changes.count(), 3);
    session.set(false);  // nothing new: no change reported
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(RouterFixture, ALoopLeavesTheLastGoodPageAndShowsTheError) {
    pobi::RouterView view(&router);
    view.setFadeDuration(0);
    view.resize(400, 700);
    router.go(QStringLiteral("/login"));
    QSignalSpy failures(&router, &pobi::Router::routingFailed);

    router.go(QStringLiteral("/loop"));
    // Must stop the test on failure, since the next line reads the first recorded signal.
    ASSERT_EQ(failures.count(), 1);
    EXPECT_TRUE(failures.at(0).at(0).toString().contains(QStringLiteral("/loop => /loop2 => /loop")));
    ASSERT_TRUE(router.error());
    EXPECT_EQ(router.location(), QStringLiteral("/login"));
    auto* err = view.findChild<QLabel*>(QStringLiteral("router-error"));
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(view.currentPage(), err);

    router.go(QStringLiteral("/login"));  // the same good location again clears the error
    EXPECT_FALSE(router.error());
    ASSERT_NE(view.currentPage(), nullptr);
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("login"));
}

TEST(RouterView, APageWhoseBuildThrowsShowsTheInstalledFailureViewInItsPlace) {
    pobi::Router router{{{QStringLiteral("/"), [](const RouteState&) { return namedPage(QStringLiteral("home")); }, {}},
                         {QStringLiteral("/broken"),
                          [](const RouteState&) -> QWidget* { throw std::runtime_error("broken page"); },
                          {}}}};
    pobi::RouterView view(&router);
    view.setFadeDuration(0);
    router.go(QStringLiteral("/"));
    // The view builds the page within `go`, so the builder's exception comes out of that same
    // call.
    EXPECT_THROW(router.go(QStringLiteral("/broken")), std::runtime_error) << "nothing installed: the failure goes on";
    QString library;
    pobi::setFailedBuildView([&](std::exception_ptr, const QString& from) { library = from; return namedPage(QStringLiteral("failure")); });
    router.go(QStringLiteral("/"));
    router.go(QStringLiteral("/broken"));
    ASSERT_NE(view.currentPage(), nullptr);
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("failure"));
    EXPECT_EQ(library, QStringLiteral("router"));
    router.go(QStringLiteral("/"));
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("home"));
    // The installed view is shared by the whole program and refers to the local `library`, so it
    // is taken out before this test ends.
    pobi::setFailedBuildView({});
}

TEST_F(RouterFixture, TopLevelPagesFadeInWithoutMovingTheOldOne) {
    pobi::RouterView view(&router);
    view.resize(400, 700);
    view.show();
    router.go(QStringLiteral("/splash"));
    // A `QPointer` turns null when its widget is deleted, which is how the checks below tell that
    // an old page is gone.
    QPointer<QWidget> splash = view.currentPage();
    ASSERT_TRUE(splash);
    EXPECT_EQ(view.fade(), nullptr);  // the first page shows at once

    // So does the first change: the start-up page gives way without a fade.
    session.set(true);
    QPointer<QWidget> home = view.currentPage();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->objectName(), QStringLiteral("admin"));
    EXPECT_EQ(view.fade(), nullptr);
    EXPECT_EQ(home->graphicsEffect(), nullptr);
    pobi::test::settle();
    EXPECT_FALSE(splash);
    const QRect homeRect = home->geometry();

    // Later changes fade the new page in over the old one.
    session.set(false);
    QPointer<QWidget> login = view.currentPage();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->objectName(), QStringLiteral("login"));
    QPropertyAnimation* fade = view.fade();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), pobi::RouterView::kDefaultFadeMs);
    // Fixes the number as well as the constant, so that changing the default makes this test fail.
    EXPECT_EQ(fade->duration(), 250);
    // Ease-out: fast at first, never past the end.
    EXPECT_GT(fade->easingCurve().valueForProgress(0.5), 0.6);
    EXPECT_NEAR(fade->easingCurve().valueForProgress(1.0), 1.0, 1e-6);
    ASSERT_TRUE(qobject_cast<QGraphicsOpacityEffect*>(login->graphicsEffect()));
    EXPECT_EQ(login->geometry(), homeRect);  // no slide
    // The old page has to stay alive, visible and in place until the fade ends, as the new one is
    // still partly transparent.
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(home->geometry(), homeRect);

    fade->setCurrentTime(fade->duration());  // jump to the end instead of waiting
    // Delivers deferred deletions, so the old page and the opacity effect are checked only after
    // they have had the chance to go.
    pobi::test::settle();
    EXPECT_FALSE(home);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->graphicsEffect(), nullptr);
    EXPECT_EQ(view.fade(), nullptr);
}

TEST_F(RouterFixture, ANewTopLevelPageTakesTheRootNavigatorsRoutesWithIt) {
    pobi::RouterView view(&router);
    view.setFadeDuration(0);
    view.resize(400, 700);
    router.go(QStringLiteral("/login"));
    auto opened = pobi::test::watchTask(view.navigator()->pushSheet(new QLabel(QStringLiteral("sheet"))));
    ASSERT_EQ(view.navigator()->depth(), 1);

    session.set(true);
    EXPECT_EQ(router.location(), QStringLiteral("/admin"));
    EXPECT_EQ(view.navigator()->depth(), 0);
    // The navigator is empty at once, but the waiting task may need turns of the event loop before
    // it completes.
    ASSERT_TRUE(pobi::test::pumpUntil([&] { return opened->done; }));
    // The outer optional is filled when the task completes, so it may be read only after the wait.
    // The inner one is the sheet's own result, empty because the sheet was removed without an
    // answer.
    EXPECT_FALSE(opened->value->has_value());
}

} // namespace

#include "router_test.moc"
