#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QMap>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class QWidget;

namespace pobi {

// What a page builder and a redirect see of a location.
struct RouteState {
    QString uri;              // the full location, query included ("/admin?tab=jobs")
    QString matchedLocation;  // the location's path ("/admin")
    QString path;             // the path of the route that matched
    QMap<QString, QString> queryParameters;
    QString pageKey;          // stable per page: the matched location

    bool operator==(const RouteState&) const = default;
};

// Splits a location into its parts (no route matching). Query values are percent-decoded.
[[nodiscard]] RouteState parseLocation(const QString& location);

using Redirect = std::function<std::optional<QString>(const RouteState&)>;
using PageBuilder = std::function<QWidget*(const RouteState&)>;

struct TopRoute {
    QString path;
    PageBuilder builder;
    Redirect redirect;  // optional, runs after the router-wide redirect
};

// Raised when resolving a location cannot settle: a redirect loop, too many redirects, or no route.
class RoutingError : public std::runtime_error {
public:
    enum class Kind { Loop, TooManyRedirects, NoRoute };
    RoutingError(Kind kind, QStringList chain, const QString& message);
    [[nodiscard]] Kind kind() const { return m_kind; }
    // The locations visited, in order, the offending one last.
    [[nodiscard]] const QStringList& chain() const { return m_chain; }
    [[nodiscard]] QString message() const { return QString::fromStdString(what()); }

private:
    Kind m_kind;
    QStringList m_chain;
};

// Follows redirects from `location` until one settles. Throws RoutingError.
[[nodiscard]] RouteState resolveLocation(const std::vector<TopRoute>& routes, const Redirect& redirect,
                                         const QString& location, int redirectLimit);

// The app's top-level locations. Owns no widgets: RouterView shows the current page.
class Router : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultRedirectLimit = 5;

    Router(std::vector<TopRoute> routes, Redirect redirect = {}, QObject* parent = nullptr);

    // The redirect is recomputed for the current location whenever `signal` of `sender` fires.
    template <typename Sender, typename Signal>
    void refreshOn(const Sender* sender, Signal signal) {
        connect(sender, signal, this, &Router::refresh);
    }

    void setRedirectLimit(int limit) { m_redirectLimit = limit; }
    [[nodiscard]] int redirectLimit() const { return m_redirectLimit; }

    // Resolves `location` through the redirects; a failure leaves the last good state and sets error().
    void go(const QString& location);
    // Runs the redirects again from the current location ("/" before the first go).
    void refresh();

    [[nodiscard]] QString location() const { return m_state ? m_state->uri : QString(); }
    [[nodiscard]] const std::optional<RouteState>& state() const { return m_state; }
    [[nodiscard]] const std::optional<RoutingError>& error() const { return m_error; }
    // The builder of the route that matched the current state, or nullptr.
    [[nodiscard]] const TopRoute* currentRoute() const;

signals:
    // Emitted when the resolved location (uri) changes, and when a failure is cleared.
    void stateChanged(const pobi::RouteState& state);
    void routingFailed(const QString& message);

private:
    std::vector<TopRoute> m_routes;
    Redirect m_redirect;
    int m_redirectLimit = kDefaultRedirectLimit;
    QString m_target = QStringLiteral("/");  // where the next refresh starts
    std::optional<RouteState> m_state;
    std::optional<RoutingError> m_error;
};

} // namespace pobi
