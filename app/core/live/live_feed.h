#pragma once
// The realtime channels the live parts of the app listen on, behind a small seam so the watchdogs
// also run on a hand-driven feed in tests. The app's feed is the backend client's realtime service.

#include "app/core/session/app_providers.h"
#include "platform/backend/realtime.h"
#include "platform/state/provider.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace app {

struct LiveChange {
  QString table;
  pobi::PostgresChangeEvent event = pobi::PostgresChangeEvent::all;
  QJsonObject newRow;  // empty for deletions
  QJsonObject oldRow;  // the key columns of updates and deletions
};

class LiveChannel {
 public:
  using ChangeHandler = std::function<void(const LiveChange&)>;
  using StatusHandler = std::function<void(pobi::RealtimeSubscribeStatus)>;

  virtual ~LiveChannel() = default;
  [[nodiscard]] virtual QString topic() const = 0;
  // Registered before subscribe(). filter: empty, or "column=eq.value".
  virtual void onChange(pobi::PostgresChangeEvent event, const QString& table, const QString& filter,
                        ChangeHandler handler) = 0;
  virtual void subscribe(StatusHandler handler) = 0;
  // Leaves and lets the channel go; none of its handlers runs afterwards.
  virtual void remove() = 0;
};

// The tables of a list that the backend has, each with whether it carries "org_id".
struct LiveTablesPresent {
  QHash<QString, bool> hasOrgColumn;
  // The backend cannot tell (it lacks the lookup): every table counts as there, with the column.
  bool unknown = false;

  [[nodiscard]] bool has(const QString& table) const { return unknown || hasOrgColumn.contains(table); }
  [[nodiscard]] bool hasOrgId(const QString& table) const { return unknown || hasOrgColumn.value(table); }
};

class LiveFeed {
 public:
  virtual ~LiveFeed() = default;
  virtual std::shared_ptr<LiveChannel> open(const QString& topic) = 0;
  // Which of the tables exist in the backend now; raises when it cannot be asked.
  virtual QCoro::Task<LiveTablesPresent> tablesPresent(QStringList tables) = 0;
};

[[nodiscard]] std::shared_ptr<LiveFeed> backendLiveFeed(pobi::BackendClient* client);

inline const pobi::Provider<std::shared_ptr<LiveFeed>> liveFeedProvider{
    QStringLiteral("liveFeedProvider"),
    [](pobi::Ref& ref) { return backendLiveFeed(ref.read(supabaseClientProvider)); }};

}  // namespace app
