#pragma once
// A hand-driven realtime feed for the watchdogs: channels record what was asked of them, and the
// test delivers changes and statuses to them.
#include "app/core/auth/profile.h"
#include "app/core/live/live_feed.h"

#include <QCoreApplication>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace livetest {

using Event = pobi::PostgresChangeEvent;
using Status = pobi::RealtimeSubscribeStatus;

class FakeChannel final : public app::LiveChannel {
 public:
  struct Listener {
    Event event;
    QString table;
    QString filter;
    ChangeHandler handler;
  };

  explicit FakeChannel(QString topic) : topic_(std::move(topic)) {}
  QString topic() const override { return topic_; }
  void onChange(Event event, const QString& table, const QString& filter, ChangeHandler handler) override {
    listeners.push_back({event, table, filter, std::move(handler)});
  }
  void subscribe(StatusHandler handler) override { status_ = std::move(handler); }
  void remove() override { removed = true; }

  // Delivers a change to every listener that hears it, as the server would (also after removal: the
  // watchdog must ignore what a channel it let go still says).
  void send(const QString& table, Event event, const QJsonObject& row = {}) {
    for (const auto& l : listeners)
      if (l.table == table && (l.event == Event::all || l.event == event))
        l.handler(app::LiveChange{table, event, event == Event::remove ? QJsonObject() : row, row});
  }
  void report(Status status) {
    if (status_) status_(status);
  }

  std::vector<Listener> listeners;
  bool removed = false;

 private:
  QString topic_;
  StatusHandler status_;
};

class FakeFeed final : public app::LiveFeed {
 public:
  std::shared_ptr<app::LiveChannel> open(const QString& topic) override {
    opened.push_back(std::make_shared<FakeChannel>(topic));
    return opened.back();
  }
  QCoro::Task<app::LiveTablesPresent> tablesPresent(QStringList) override {
    ++lookups;
    if (lookupFails) throw std::runtime_error("SocketException: Connection refused");
    if (present) co_return *present;
    app::LiveTablesPresent all;
    all.unknown = true;
    co_return all;
  }

  [[nodiscard]] FakeChannel& last() const { return *opened.back(); }

  std::vector<std::shared_ptr<FakeChannel>> opened;
  std::optional<app::LiveTablesPresent> present;  // none: the backend cannot tell
  bool lookupFails = false;
  int lookups = 0;
};

inline app::Profile member(const QString& id, const QString& orgId, QJsonObject extra = {}) {
  extra.insert("id", id);
  extra.insert("org_id", orgId);
  if (!extra.contains("role")) extra.insert("role", "worker");
  return app::Profile::fromJson(extra);
}

inline void pump(int turns = 4) {
  for (int i = 0; i < turns; ++i) QCoreApplication::processEvents();
}

}  // namespace livetest
