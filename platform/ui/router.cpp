/*
 * Turns a location string into a settled route state and keeps the last one that worked. go()
 * hands the location to resolveLocation(), which parses it, looks for a route with exactly that
 * path and follows redirects until a pass asks for no other location. Failures travel as
 * RoutingError up to go(), which stores them and emits routingFailed. refresh() feeds the
 * remembered target back into go().
 */
#include "platform/ui/router.h"

#include <QUrl>
#include <QUrlQuery>

namespace pobi {

RouteState parseLocation(const QString& location) {
    // The path field stays empty here; resolveLocation() fills it. Blank input becomes "/", while
    // "?tab=jobs" keeps its uri and gets "/" as matched location.
    RouteState s;
    s.uri = location.trimmed().isEmpty() ? QStringLiteral("/") : location.trimmed();
    const QUrl url(s.uri, QUrl::TolerantMode);
    s.matchedLocation = url.path(QUrl::FullyDecoded);
    if (s.matchedLocation.isEmpty()) s.matchedLocation = QStringLiteral("/");
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // The first occurrence wins, as a repeated key has no meaning for our pages.
        if (!s.queryParameters.contains(key)) s.queryParameters.insert(key, value);
    }
    s.pageKey = s.matchedLocation;
    return s;
}

RoutingError::RoutingError(Kind kind, QStringList chain, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_chain(std::move(chain)) {}

namespace {

const TopRoute* findTopRoute(const std::vector<TopRoute>& routes, const QString& path) {
    for (const auto& r : routes) {
        if (r.path == path) return &r;
    }
    return nullptr;
}

} // namespace

RouteState resolveLocation(const std::vector<TopRoute>& routes, const Redirect& redirect,
                           const QString& location, int redirectLimit) {
    RouteState state = parseLocation(location);
    QStringList chain{state.uri};
    int redirects = 0;
    for (;;) {
        const TopRoute* route = findTopRoute(routes, state.matchedLocation);
        state.path = route ? route->path : QString();

        std::optional<QString> next;
        if (redirect) next = redirect(state);
        // The route's own redirect is asked only when the router-wide one is content with this
        // location; answering with the current uri counts as staying.
        if ((!next || *next == state.uri) && route && route->redirect) next = route->redirect(state);
        if (!next || *next == state.uri) {
            if (!route) {
                throw RoutingError(RoutingError::Kind::NoRoute, chain,
                                   QStringLiteral("no route for location: %1").arg(state.uri));
            }
            return state;
        }

        RouteState target = parseLocation(*next);
        ++redirects;
        // Whole uris are compared, so "/a?x=1" and "/a?x=2" are different stops, while "/a" to
        // "/b" and back is a loop.
        const bool loop = chain.contains(target.uri);
        chain.append(target.uri);
        if (loop) {
            throw RoutingError(RoutingError::Kind::Loop, chain,
                               QStringLiteral("redirect loop detected: %1").arg(chain.join(QStringLiteral(" => "))));
        }
        // With a limit of 5 the fifth redirect is still followed and the sixth throws.
        if (redirects > redirectLimit) {
            throw RoutingError(RoutingError::Kind::TooManyRedirects, chain,
                               QStringLiteral("too many redirects (more than %1): %2")
                                   .arg(redirectLimit)
                                   .arg(chain.join(QStringLiteral(" => "))));
        }
        state = std::move(target);
    }
}

Router::Router(std::vector<TopRoute> routes, Redirect redirect, QObject* parent)
    : QObject(parent), m_routes(std::move(routes)), m_redirect(std::move(redirect)) {}

void Router::go(const QString& location) {
    // Stored before resolving, so that after a failure refresh() tries the requested location
    // again.
    m_target = location;
    try {
        RouteState next = resolveLocation(m_routes, m_redirect, location, m_redirectLimit);
        const bool hadError = m_error.has_value();
        m_error.reset();
        m_target = next.uri;
        // Once an error is cleared even an unchanged state is emitted, so that a listener showing
        // the failure can go back to the page.
        if (hadError || !m_state || *m_state != next) {
            m_state = std::move(next);
            emit stateChanged(*m_state);
        }
    } catch (const RoutingError& e) {
        m_error = e;
        emit routingFailed(e.message());
    }
}

void Router::refresh() { go(m_target); }

const TopRoute* Router::currentRoute() const {
    if (!m_state || m_error) return nullptr;
    return findTopRoute(m_routes, m_state->path);
}

} // namespace pobi
