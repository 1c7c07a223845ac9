#pragma once
// The app's seven top-level locations and the redirect that chooses between them.

#include "platform/state/provider.h"
#include "platform/ui/router.h"

#include <QObject>

#include <memory>

class QWidget;

namespace app {

// Raised by one on every change the redirect depends on; the router recomputes on each raise.
class RouterRefresh : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  [[nodiscard]] int value() const { return value_; }
  void raise() {
    ++value_;
    emit changed(value_);
  }

 signals:
  void changed(int value);

 private:
  int value_ = 0;
};

inline const QStringList kTopLocations = {QStringLiteral("/"),         QStringLiteral("/splash"),
                                          QStringLiteral("/login"),    QStringLiteral("/welcome"),
                                          QStringLiteral("/new-password"), QStringLiteral("/admin"),
                                          QStringLiteral("/worker")};

// The redirect of the whole router, read from the container at the time it runs.
[[nodiscard]] std::optional<QString> appRedirect(pobi::ProviderContainer& container, const pobi::RouteState& state);

std::shared_ptr<pobi::Router> makeAppRouter(pobi::Ref& ref);

// One router per container; it starts at "/" and so passes through the redirect.
inline const pobi::Provider<std::shared_ptr<pobi::Router>> routerProvider{QStringLiteral("routerProvider"),
                                                                           makeAppRouter};

// A top-level page: keyed and named by its location, with the location's query parameters as its
// arguments. RouterView fades it in over the page it replaces.
QWidget* pobiPage(const pobi::RouteState& state, QWidget* child);

}  // namespace app
