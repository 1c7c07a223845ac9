// The address resolver: what each kind of input resolves to when the geocoders and the link
// follower answer or fail, and the link follower against a local server standing in for the map
// services (good, huge, slow and misdirecting answers).
#include <gtest/gtest.h>

#include "app/core/domain/housekeeping/data/address_resolver.h"
#include "platform/async/clock.h"
#include "platform/location/location.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>
#include <stdexcept>

using namespace app;
using pobitest::run;

namespace address_resolver_test {

// Geocoders and a follower answering from the test's fields; calls are counted.
struct Fakes {
  // Empty by default, which stands for a text the geocoder does not know.
  QList<AddressResolver::Position> forwardAnswer;
  int reverseFailures = 0;  // the first this many reverse calls fail
  QList<pobi::Placemark> placemarks;
  std::optional<QString> followed;  // none: following fails
  QStringList forwardAsked;
  int reverseCalls = 0;
  int followCalls = 0;

  // The three helpers capture this object by pointer, so it must outlive the resolver and any task
  // still pending from it.
  AddressResolver resolver(pobi::Clock* clock) {
    auto forward = [this](QString text) -> QCoro::Task<QList<AddressResolver::Position>> {
      forwardAsked << text;
      co_return forwardAnswer;
    };
    auto reverse = [this](double, double) -> QCoro::Task<QList<pobi::Placemark>> {
      // The call is counted before the comparison. With one failure set, call 1 throws (1 <= 1)
      // and call 2 answers (2 <= 1 is false).
      if (++reverseCalls <= reverseFailures) throw std::runtime_error("geocoder down");
      co_return placemarks;
    };
    auto follow = [this](QString) -> QCoro::Task<QString> {
      ++followCalls;
      if (!followed) throw std::runtime_error("no network");
      co_return *followed;
    };
    return AddressResolver(forward, reverse, follow, AddressResolver::kRetryDelayMs, clock);
  }
};

// Only the street is filled in, so the resolved address can be compared with exactly this line.
pobi::Placemark street(const char* line) {
  pobi::Placemark p;
  p.street = QString::fromUtf8(line);
  return p;
}

TEST(AddressResolver, EachInputResolvesToTheMostPreciseAnswerItsHelpersAllow) {
  struct Case {
    const char* name;
    QString input;
    std::function<void(Fakes&)> setUp;
    ResolvedAddress expected;
  };
  // Carries both a place name, with plus signs for spaces, and coordinates. The bare link below
  // has only the coordinates, so the two differ in what is left when no description comes back.
  const QString placeLink = QStringLiteral("https://www.google.com/maps/place/Mill+Court/@51.5,-0.12,17z");
  const QString bareLink = QStringLiteral("https://www.google.com/maps/@51.5,-0.12,17z");
  const Case cases[] = {
      {"blank input", QStringLiteral("   "), [](Fakes&) {}, {QString(), AddressSource::raw, {}, {}}},
      {"coordinates described", QStringLiteral("51.5, -0.12"), [](Fakes& f) { f.placemarks = {street("1 Mill Lane")}; },
       {QStringLiteral("1 Mill Lane"), AddressSource::coords, 51.5, -0.12}},
      {"coordinates nobody describes", QStringLiteral(" 51.5, -0.12 "), [](Fakes& f) { f.reverseFailures = 2; },
       {QStringLiteral("51.5, -0.12"), AddressSource::coords, 51.5, -0.12}},
      {"long link described", placeLink, [](Fakes& f) { f.placemarks = {street("1 Mill Lane")}; },
       {QStringLiteral("1 Mill Lane"), AddressSource::link, 51.5, -0.12}},
      {"long link falls back on its place name", placeLink, [](Fakes& f) { f.reverseFailures = 2; },
       {QStringLiteral("Mill Court"), AddressSource::link, 51.5, -0.12}},
      {"long link without a place name keeps the link", bareLink, [](Fakes&) {},
       {bareLink, AddressSource::link, 51.5, -0.12}},
      {"typed and found", QStringLiteral("1 Mill Lane"), [](Fakes& f) { f.forwardAnswer = {{51.5, -0.12}}; },
       {QStringLiteral("1 Mill Lane"), AddressSource::typed, 51.5, -0.12}},
      {"typed and unknown", QStringLiteral("1 Mill Lane"), [](Fakes&) {},
       {QStringLiteral("1 Mill Lane"), AddressSource::raw, {}, {}}},
      {"short link to a place without coordinates", QStringLiteral("https://maps.app.goo.gl/abc"),
       [](Fakes& f) {
         // The link names a place but holds no coordinates, so they have to come from forward
         // geocoding the name: 51.4, -0.1 here.
         f.followed = QStringLiteral("https://www.google.com/maps/place/Mill+Court/data=x");
         f.forwardAnswer = {{51.4, -0.1}};
       },
       {QStringLiteral("Mill Court"), AddressSource::link, 51.4, -0.1}},
      {"short link through the consent page", QStringLiteral("https://maps.app.goo.gl/abc"),
       [](Fakes& f) {
         // The wanted link sits inside the continue parameter. The trailing gl parameter belongs
         // to the consent page and must not end up in the result.
         f.followed = QStringLiteral(
             "https://consent.google.com/ml?continue=https://www.google.com/maps/place/X/@51.6,-0.2,17z&gl=GB");
         // Two failures use up the first call and its one retry, so the address falls back on the
         // place name in the link.
         f.reverseFailures = 2;
       },
       {QStringLiteral("X"), AddressSource::link, 51.6, -0.2}},
      {"short link that cannot be followed", QStringLiteral("https://maps.app.goo.gl/abc"), [](Fakes&) {},
       {QStringLiteral("https://maps.app.goo.gl/abc"), AddressSource::raw, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clock and fakes are made anew for each case, because the failure limit is compared with a
    // running call count. They are declared before the resolver that points to them.
    pobi::FakeClock clock;
    Fakes fakes;
    c.setUp(fakes);
    const AddressResolver resolver = fakes.resolver(&clock);
    // The task starts running at once and, if the reverse call fails, stops at the retry delay.
    // The clock can therefore be advanced before the result is awaited. Cases without a retry are
    // not affected by the advance.
    auto pending = resolver.resolve(c.input);
    clock.advance(AddressResolver::kRetryDelayMs);
    EXPECT_EQ(run(std::move(pending)), c.expected);
  }
}

TEST(AddressResolver, BlankInputAsksNobodyAndAFailedReverseIsTriedOnceMoreAfterTheDelay) {
  pobi::FakeClock clock;
  Fakes fakes;
  fakes.reverseFailures = 1;
  fakes.placemarks = {street("1 Mill Lane")};
  const AddressResolver resolver = fakes.resolver(&clock);
  (void)run(resolver.resolve(QStringLiteral(" \t ")));
  // One sum covers all three helpers: any call at all would make it non-zero.
  EXPECT_EQ(fakes.reverseCalls + fakes.followCalls + fakes.forwardAsked.size(), 0);

  auto pending = resolver.resolve(QStringLiteral("51.5,-0.12"));
  // The first attempt has already happened inside resolve, before any waiting.
  EXPECT_EQ(fakes.reverseCalls, 1);
  // One millisecond short of the delay there must be no second call; the next millisecond brings
  // it. Together the two steps fix the delay exactly.
  clock.advance(AddressResolver::kRetryDelayMs - 1);
  EXPECT_EQ(fakes.reverseCalls, 1);
  clock.advance(1);
  EXPECT_EQ(fakes.reverseCalls, 2);
  EXPECT_EQ(run(std::move(pending)).address, QStringLiteral("1 Mill Lane"));
}

// A loopback server standing in for the map services, answering by path. Each answer is the raw
// response, or none to stay silent.
class MapServer {
 public:
  using Answer = std::function<std::optional<QByteArray>(const QByteArray& method)>;

  MapServer() {
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The chosen port is
    // read back when the route is made.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal can stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Each connection gathers its own bytes, since a request may arrive in pieces. The buffer
        // is freed when its socket is destroyed.
        auto* buffer = new QByteArray;
        QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          // A blank line ends the headers. Until it has arrived the bytes stay in the buffer for
          // the next read. HEAD and GET carry no body, so nothing after it belongs to this
          // request.
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          if (end < 0) return;
          // The first line, such as "HEAD /a HTTP/1.1", splits into method, path and version. A
          // missing part reads as empty rather than going out of range.
          const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
          // The handled request is removed so that a later one on the same connection is parsed
          // from its own first line.
          buffer->remove(0, end + 4);
          const QByteArray method = line.value(0);
          const QByteArray path = line.value(1);
          // Noted before the answer is looked up, so unknown and silent paths show up in the list
          // too.
          requests << method + ' ' + path;
          const auto it = answers.find(path);
          const std::optional<QByteArray> reply =
              it == answers.end() ? std::optional<QByteArray>(plain(404, "")) : it->second(method);
          // Without a reply the connection stays open and quiet, which the client sees as a slow
          // server.
          if (reply) socket->write(*reply);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  // Requests for the map services' hosts come here instead.
  [[nodiscard]] std::function<QUrl(const QUrl&)> route() const {
    const quint16 port = server_.serverPort();
    return [port](const QUrl& url) {
      QUrl here(url);
      here.setScheme(QStringLiteral("http"));
      here.setHost(QStringLiteral("127.0.0.1"));
      here.setPort(port);
      return here;
    };
  }

  static QByteArray redirect(const QByteArray& location) {
    // The zero length tells the client that the answer is complete without the connection being
    // closed.
    return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
  }
  static QByteArray plain(int status, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/html\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
  }
  // No location on HEAD; the page on GET.
  static Answer page(QByteArray body) {
    // HEAD is answered with status 200 and no redirect, which is what sends the follower on to a
    // GET for the page itself.
    return [body](const QByteArray& method) {
      return std::optional<QByteArray>(method == "HEAD" ? plain(200, "") : plain(200, body));
    };
  }

  // Keyed by the exact path in the request line; a path not listed gets a 404.
  std::map<QByteArray, Answer> answers;
  QList<QByteArray> requests;

 private:
  QTcpServer server_;
};

struct FollowRig {
  // Declared ahead of the follower, whose initialiser takes its address.
  pobi::FakeClock clock;
  MapServer server;
  std::shared_ptr<MapLinkFollower> follower = std::make_shared<MapLinkFollower>(nullptr, &clock);
  Fakes fakes;

  FollowRig() { follower->route = server.route(); }

  // Geocoders that know nothing, and the follower over the local server.
  AddressResolver resolver() {
    // The lambda below holds its own shared pointer, so the follower stays alive as long as the
    // resolver does, even without this rig.
    auto follower = this->follower;
    return AddressResolver(
        [](QString) -> QCoro::Task<QList<AddressResolver::Position>> { co_return QList<AddressResolver::Position>{}; },
        [](double, double) -> QCoro::Task<QList<pobi::Placemark>> { co_return QList<pobi::Placemark>{}; },
        [follower](QString link) -> QCoro::Task<QString> { co_return co_await follower->followRedirect(link); },
        0);
  }
};

TEST(MapLinkFollower, GoodAnswersLeadToTheMapLink) {
  FollowRig rig;
  // Two hops, the second one relative, then a place link with coordinates.
  rig.server.answers["/a"] = [](const QByteArray&) { return MapServer::redirect("https://maps.app.goo.gl/b"); };
  rig.server.answers["/b"] = [](const QByteArray&) {
    return MapServer::redirect("/maps/place/Mill+Court/@51.5,-0.12,17z");
  };
  const ResolvedAddress viaRedirects = run(rig.resolver().resolve(QStringLiteral("https://maps.app.goo.gl/a")));
  // The relative second hop resolves against the short link's host. The geocoders know nothing, so
  // name and coordinates both come from the link, which is never requested itself: the server saw
  // just the two hops.
  EXPECT_EQ(viaRedirects, (ResolvedAddress{QStringLiteral("Mill Court"), AddressSource::link, 51.5, -0.12}));
  EXPECT_EQ(rig.server.requests, (QList<QByteArray>{"HEAD /a", "HEAD /b"}));

  // No redirect: the page's canonical link says where it is ("&amp;" read as "&").
  rig.server.requests.clear();
  // An unrelated attribute stands before rel, so the search may not depend on rel coming first in
  // the tag.
  rig.server.answers["/c"] = MapServer::page(
      "<html><head><link data-x=\"1\" rel=\"canonical\" href=\"https://www.google.com/maps/place/Y/"
      "@48.85,2.35,17z?a=1&amp;b=2\"></head></html>");
  EXPECT_EQ(run(rig.follower->followRedirect(QStringLiteral("https://maps.app.goo.gl/c"))),
            QStringLiteral("https://www.google.com/maps/place/Y/@48.85,2.35,17z?a=1&b=2"));
  EXPECT_EQ(rig.server.requests, (QList<QByteArray>{"HEAD /c", "GET /c"}));

  // A chain longer than five hops ends at the fifth.
  rig.server.requests.clear();
  // Eight chained answers are more than the limit, so it is the limit and not a 404 that ends the
  // chain.
  for (int i = 0; i < 8; ++i)
    rig.server.answers["/hop" + QByteArray::number(i)] = [i](const QByteArray&) {
      return MapServer::redirect("https://maps.app.goo.gl/hop" + QByteArray::number(i + 1));
    };
  // The five requests go to hop0 through hop4. The last answer names hop5, which is returned
  // without being asked for.
  EXPECT_EQ(run(rig.follower->followRedirect(QStringLiteral("https://maps.app.goo.gl/hop0"))),
            QStringLiteral("https://maps.app.goo.gl/hop5"));
  EXPECT_EQ(rig.server.requests.size(), MapLinkFollower::kMaxHops);
}

TEST(MapLinkFollower, AHugePageIsReadOnlyUpToTheCap) {
  FollowRig rig;
  // The filler alone is 1024 bytes over the cap, so anything placed after it lies beyond what is
  // read.
  const QByteArray filler(MapLinkFollower::kPageCapBytes + 1024, 'x');
  const QByteArray link = "<link rel=\"canonical\" href=\"https://www.google.com/maps/@51.5,-0.12,17z\">";
  // More than twice the cap follows the link, yet the link is still found: too long a page is cut
  // short, not refused.
  rig.server.answers["/early"] = MapServer::page(link + filler + filler);
  rig.server.answers["/late"] = MapServer::page(filler + link);
  EXPECT_EQ(run(rig.follower->canonicalFromPage(QStringLiteral("https://maps.app.goo.gl/early"))),
            QStringLiteral("https://www.google.com/maps/@51.5,-0.12,17z"));
  EXPECT_EQ(run(rig.follower->canonicalFromPage(QStringLiteral("https://maps.app.goo.gl/late"))), std::nullopt);
  // Beyond the cap nothing is read, so the short link stays what the manager typed.
  EXPECT_EQ(run(rig.resolver().resolve(QStringLiteral("https://maps.app.goo.gl/late"))).source, AddressSource::raw);
}

TEST(MapLinkFollower, ASlowAnswerEndsAtTheTimeLimit) {
  FollowRig rig;
  // An empty optional makes the server accept the request and never answer.
  rig.server.answers["/slow"] = [](const QByteArray&) { return std::optional<QByteArray>(); };
  // The request outlives the test on purpose; its follower must too.
  static std::vector<std::shared_ptr<MapLinkFollower>> kept;
  kept.push_back(rig.follower);
  const AddressResolver resolver = rig.resolver();
  bool done = false;
  // Wraps the task so the test can watch for its end without taking the result. The flag is
  // reached by pointer and must outlive the task.
  auto watch = [](QCoro::Task<ResolvedAddress> task, bool* finished) -> QCoro::Task<ResolvedAddress> {
    ResolvedAddress out = co_await std::move(task);
    *finished = true;
    co_return out;
  };
  auto pending = watch(resolver.resolve(QStringLiteral("https://maps.app.goo.gl/slow")), &done);
  // The fake time may not move until the request is really under way, and that part runs on real
  // time.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !rig.server.requests.isEmpty(); }, 5'000));
  rig.clock.advance(MapLinkFollower::kRequestLimitMs - 1);
  // Runs the event loop for 50 real milliseconds, so an answer that came too early would have a
  // chance to show.
  EXPECT_FALSE(pobitest::waitUntil([&] { return done; }, 50));
  rig.clock.advance(1);
  // The clock is not advanced again, so a single request limit has to end the whole resolve, and
  // the manager's text comes back unchanged.
  EXPECT_EQ(run(std::move(pending), 2'000),
            (ResolvedAddress{QStringLiteral("https://maps.app.goo.gl/slow"), AddressSource::raw, {}, {}}));
}

TEST(MapLinkFollower, OnlyTheMapServicesOwnHttpsHostsAreFollowed) {
  FollowRig rig;
  // The target has coordinates in its text, so a resolver that looked only at the text would
  // accept it.
  rig.server.answers["/off"] = [](const QByteArray&) { return MapServer::redirect("https://evil.example/@51.5,-0.12"); };
  rig.server.answers["/plain"] = [](const QByteArray&) {
    return MapServer::redirect("http://www.google.com/maps/@51.5,-0.12,17z");
  };
  rig.server.answers["/page"] =
      MapServer::page("<link rel=\"canonical\" href=\"https://evil.example/maps/@51.5,-0.12,17z\">");
  struct Case {
    const char* link;
    // The count is how many requests may reach the server. Zero means the link is refused before
    // anything is sent; one means the first request went out and its redirect was refused.
    int requests;
  } cases[] = {
      {"https://evil.example/maps.app.goo.gl/off", 0},    // the short-link text, but not its host
      {"https://maps.app.goo.gl.evil.example/off", 0},    // a look-alike host
      {"http://maps.app.goo.gl/off", 0},                  // not https
      {"https://user@maps.app.goo.gl/off", 0},            // credentials in the link
      {"https://maps.app.goo.gl/off", 1},                 // redirects off the map services
      {"https://maps.app.goo.gl/plain", 1},               // redirects to plain http
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // The rig is shared by all the cases, so the list starts empty for each.
    rig.server.requests.clear();
    EXPECT_THROW((void)run(rig.follower->followRedirect(QString::fromLatin1(c.link))), std::exception);
    // Checked before the resolver runs, because that follows the link again and adds requests of
    // its own.
    EXPECT_EQ(rig.server.requests.size(), c.requests);
    // The follower's exception does not reach the caller here; the resolver turns it into a raw
    // answer.
    EXPECT_EQ(run(rig.resolver().resolve(QString::fromLatin1(c.link))).source, AddressSource::raw);
  }
  // A page's own link is only taken on the map services.
  EXPECT_EQ(run(rig.follower->canonicalFromPage(QStringLiteral("https://maps.app.goo.gl/page"))), std::nullopt);
}

TEST(MapLinkFollower, PageLinksAreFoundInTheirOrder) {
  struct Case {
    const char* page;
    std::optional<QString> link;
  } cases[] = {
      {"<meta property=\"og:url\" content=\"https://www.google.com/maps/a\"><link rel=\"canonical\" "
       "href=\"https://www.google.com/maps/b\">",
       QStringLiteral("https://www.google.com/maps/b")},
      {"<meta name=\"x\" property=\"og:url\" content=\"https://www.google.com/maps/a?x=1&amp;y=2\">",
       QStringLiteral("https://www.google.com/maps/a?x=1&y=2")},
      {"see https://www.google.com/maps/place/Mill+Court/@1.5,2.5 here", QStringLiteral(
                                                                             "https://www.google.com/maps/place/Mill+Court/@1.5,2.5")},
      // The attribute must stay inside its own tag.
      {"<link rel=\"stylesheet\"><a rel=\"canonical\" href=\"https://www.google.com/maps/z\">", std::nullopt},
      {"nothing here", std::nullopt},
  };
  // The canonical link wins even when og:url comes earlier in the page, og:url is next, and a
  // place link in plain text also counts, ending at the space. A maps address in an ordinary
  // anchor is not picked up.
  for (const Case& c : cases) EXPECT_EQ(MapLinkFollower::linkInPage(QString::fromLatin1(c.page)), c.link) << c.page;
}

TEST(AddressResolver, TheDesktopHasNoGeocoderSoTextStaysRawAndCoordinatesStayCoordinates) {
  const AddressResolver resolver = AddressResolver::withDevice();
  // No clock is advanced here: typed text is not held up by the retry delay.
  EXPECT_EQ(run(resolver.resolve(QStringLiteral("1 Mill Lane"))),
            (ResolvedAddress{QStringLiteral("1 Mill Lane"), AddressSource::raw, {}, {}}));
  pobi::FakeClock clock;
  // Declared after the clock it refers to, so it is undone first.
  pobi::ScopedClock scoped(clock);
  auto pending = resolver.resolve(QStringLiteral("51.5,-0.12"));
  clock.advance(AddressResolver::kRetryDelayMs);
  // With nobody to describe the point, the typed coordinates themselves serve as the address.
  EXPECT_EQ(run(std::move(pending)), (ResolvedAddress{QStringLiteral("51.5,-0.12"), AddressSource::coords, 51.5, -0.12}));
}

}  // namespace address_resolver_test
