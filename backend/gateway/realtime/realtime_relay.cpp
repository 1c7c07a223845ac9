// Presence and broadcast between gateways. A presence change is written to the table and announced
// in one transaction, so the notification goes out only with the rows it speaks of; a broadcast is
// only announced. Every gateway hears the others on "pobi_relay" and passes what it hears to its own
// subscribers, whose channels were checked when they joined there, so private topics keep their rules.
#include <iostream>

#include "backend/gateway/json_text.h"
#include "backend/gateway/realtime/realtime_internal.h"

namespace gw::rt {

namespace {

// A notification carries at most 8000 bytes; a longer message waits in a row that it names.
constexpr size_t kNotifyBytes = 7900;

// Names a presence entry by its connection's address, which is unique only among this process's
// live connections; the tables pair it with the gateway's id. Entries read back from the table
// carry a null connection and must not be passed here.
std::string entryRef(const Connection* conn) { return std::to_string(reinterpret_cast<std::uintptr_t>(conn)); }

// `text` must be a JSON object with a "from". A body over the limit is stored in the caller's
// transaction, so its row is visible by the time the notification naming it arrives. "from" is
// repeated in the short form so that received can drop a gateway's own message without fetching
// the row.
void notifyIn(pqxx::transaction_base& tx, const std::string& text) {
  // The size is in bytes, not characters: 7900 still goes inline, 7901 goes to a row.
  if (text.size() <= kNotifyBytes) {
    tx.exec_params("select pg_notify('pobi_relay', $1)", text);
    return;
  }
  json from = json::parse(text);
  auto r = tx.exec_params("insert into pobi_meta.realtime_relay (body) values ($1) returning id", text);
  tx.exec_params("select pg_notify('pobi_relay', $1)",
                 jsonText(json{{"from", from["from"]}, {"stored", r[0][0].as<long long>()}}));
}

}  // namespace

Relay::Relay(RealtimeService::Impl& svc) : svc_(svc) {}

Relay::~Relay() { stop(); }

// The id must exist before the thread runs, since beat and sweep both use it. If the database
// fails here, the exception reaches the caller and no thread has been started.
void Relay::start() {
  {
    auto lease = svc_.ctx.pool->acquire();
    pqxx::work tx(*lease);
    id_ = tx.exec("insert into pobi_meta.gateways default values returning id::text")[0][0].c_str();
    tx.commit();
  }
  thread_ = std::thread([this] {
    // Four beats fit in one expiry, so a single late one does not get this gateway swept: 30
    // seconds gives 7500 ms. The floor of 250 ms keeps a tiny or zero expiry from making the loop
    // spin.
    const auto period = std::chrono::milliseconds(std::max(250, svc_.ctx.config.presenceExpirySeconds * 1000 / 4));
    std::unique_lock<std::mutex> lock(mu_);
    while (!stopping_) {
      // The predicate ignores stray wake-ups and lets stop end the wait at once instead of after a
      // full period.
      wake_.wait_for(lock, period, [&] { return stopping_; });
      if (stopping_) break;
      // The database work runs unlocked, so stop can set its flag meanwhile. The lock is taken
      // again before the flag is read.
      lock.unlock();
      // An exception leaving the thread's function would end the process. A failed turn is logged
      // and tried again after the next period.
      try {
        beat();
        sweep();
      } catch (const std::exception& e) {
        std::cerr << "realtime relay: " << e.what() << "\n";
      }
      lock.lock();
    }
  });
}

// A second call returns at once, so the destructor may follow an explicit stop.
void Relay::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  // The thread must be finished before the rows go. A beat running later would find its gateway
  // row missing and put it back with its presence.
  if (thread_.joinable()) thread_.join();
  try {
    auto lease = svc_.ctx.pool->acquire();
    pqxx::work tx(*lease);
    // The deleted rows come back from the delete itself, so what is announced as left is exactly
    // what was removed.
    auto gone = tx.exec_params(
        "delete from pobi_meta.realtime_presence where gateway_id = $1::uuid returning topic, presence_key, meta::text",
        id_);
    std::map<std::string, std::vector<PresenceEntry>> byTopic;
    for (const auto& row : gone)
      byTopic[row[0].c_str()].push_back(PresenceEntry{nullptr, row[1].c_str(), json::parse(row[2].c_str())});
    for (auto& [topic, leaves] : byTopic)
      notifyIn(tx, jsonText(json{{"from", id_}, {"kind", "presence"}, {"topic", topic},
                                 {"joins", json::object()}, {"leaves", presenceGroup(leaves)}}));
    tx.exec_params("delete from pobi_meta.gateways where id = $1::uuid", id_);
    tx.commit();
  } catch (const std::exception& e) {
    // The others' sweep takes this gateway's presence away after the expiry.
    std::cerr << "realtime relay stop: " << e.what() << "\n";
  }
}

// Stamps this gateway. One that was swept (it stood still past the expiry) comes back with the
// presence it still holds, and the others hear of it again.
void Relay::beat() {
  auto lease = svc_.ctx.pool->acquire();
  pqxx::work tx(*lease);
  // No row updated means another gateway's sweep has deleted this one.
  if (tx.exec_params("update pobi_meta.gateways set seen_at = now() where id = $1::uuid", id_).affected_rows() > 0) {
    tx.commit();
    return;
  }
  tx.exec_params("insert into pobi_meta.gateways (id) values ($1::uuid)", id_);
  std::map<std::string, std::vector<PresenceEntry>> held;
  {
    // Copied under the service's lock, so the lock is not held through the database calls below.
    std::lock_guard<std::mutex> lock(svc_.mu);
    held = svc_.presence;
  }
  for (auto& [topic, entries] : held) {
    for (auto& e : entries)
      tx.exec_params("insert into pobi_meta.realtime_presence (gateway_id, entry_ref, topic, presence_key, meta) "
                     "values ($1::uuid, $2, $3, $4, $5::jsonb) on conflict do nothing",
                     id_, entryRef(e.conn), topic, e.key, e.meta.dump());
    notifyIn(tx, jsonText(json{{"from", id_}, {"kind", "presence"}, {"topic", topic}, {"joins", presenceGroup(entries)},
                               {"leaves", json::object()}}));
  }
  tx.commit();
}

// Gateways silent past the expiry lose their presence; whoever sweeps first tells everybody, the
// rows' locks make sure only one does.
void Relay::sweep() {
  // Kept outside the block because the local subscribers are told only after the commit, when the
  // pool's connection has been given back. A failed transaction therefore tells nobody.
  std::map<std::string, std::vector<PresenceEntry>> byTopic;
  {
    auto lease = svc_.ctx.pool->acquire();
    pqxx::work tx(*lease);
    // An expiry of zero counts as one second, or every other gateway would look silent.
    const std::string expiry = std::to_string(std::max(1, svc_.ctx.config.presenceExpirySeconds));
    auto gone = tx.exec_params(
        "delete from pobi_meta.realtime_presence p using pobi_meta.gateways g where g.id = p.gateway_id and "
        "g.id <> $1::uuid and g.seen_at < now() - make_interval(secs => $2::int) "
        "returning p.topic, p.presence_key, p.meta::text",
        id_, expiry);
    // Must come after the presence delete, which finds the silent gateways through these rows.
    // now() is fixed for a transaction, so both deletes use the same cut-off.
    tx.exec_params("delete from pobi_meta.gateways where id <> $1::uuid and seen_at < now() - make_interval(secs => $2::int)",
                   id_, expiry);
    // Long bodies are needed only until the others have fetched them. This clears old ones
    // whichever gateway wrote them.
    tx.exec("delete from pobi_meta.realtime_relay where made_at < now() - interval '1 minute'");
    for (const auto& row : gone)
      byTopic[row[0].c_str()].push_back(PresenceEntry{nullptr, row[1].c_str(), json::parse(row[2].c_str())});
    for (auto& [topic, leaves] : byTopic)
      notifyIn(tx, jsonText(json{{"from", id_}, {"kind", "presence"}, {"topic", topic},
                                 {"joins", json::object()}, {"leaves", presenceGroup(leaves)}}));
    tx.commit();
  }
  // received drops messages from this gateway's own id, so its subscribers have to be told
  // directly.
  for (auto& [topic, leaves] : byTopic)
    svc_.sendToTopic(topic, "presence_diff", {{"joins", json::object()}, {"leaves", presenceGroup(leaves)}}, false);
}

void Relay::presenceChanged(const std::string& topic, const std::vector<PresenceEntry>& joins,
                            const std::vector<PresenceEntry>& leaves) {
  if (joins.empty() && leaves.empty()) return;
  try {
    auto lease = svc_.ctx.pool->acquire();
    pqxx::work tx(*lease);
    // Leaves go before joins. A connection that changes its entry on a topic can be in both lists
    // with the same entry_ref, and the other order would delete the row just written.
    for (auto& e : leaves)
      tx.exec_params("delete from pobi_meta.realtime_presence where gateway_id = $1::uuid and entry_ref = $2 and topic = $3",
                     id_, entryRef(e.conn), topic);
    // A connection has one row per topic, so tracking again replaces its key and meta.
    for (auto& e : joins)
      tx.exec_params("insert into pobi_meta.realtime_presence (gateway_id, entry_ref, topic, presence_key, meta) "
                     "values ($1::uuid, $2, $3, $4, $5::jsonb) on conflict (gateway_id, entry_ref, topic) do update "
                     "set presence_key = excluded.presence_key, meta = excluded.meta",
                     id_, entryRef(e.conn), topic, e.key, e.meta.dump());
    notifyIn(tx, jsonText(json{{"from", id_}, {"kind", "presence"}, {"topic", topic}, {"joins", presenceGroup(joins)},
                               {"leaves", presenceGroup(leaves)}}));
    tx.commit();
  } catch (const std::exception& e) {
    // The members here saw it; the others catch up when they next join.
    std::cerr << "realtime relay presence on " << topic << ": " << e.what() << "\n";
  }
}

void Relay::broadcast(const std::string& topic, const json& payload) {
  publish(json{{"from", id_}, {"kind", "broadcast"}, {"topic", topic}, {"payload", payload}});
}

// A failure is logged and not passed on: the message is then lost to the other gateways, and the
// caller is not told.
void Relay::publish(json message) {
  try {
    auto lease = svc_.ctx.pool->acquire();
    pqxx::work tx(*lease);
    notifyIn(tx, jsonText(message));
    tx.commit();
  } catch (const std::exception& e) {
    std::cerr << "realtime relay: " << e.what() << "\n";
  }
}

// Adds the other gateways' entries to `group` in place. A key present on two gateways ends up
// once, with both metas: {"u1": {"metas": [a, b]}}. Database errors go to the caller, unlike in
// presenceChanged.
void Relay::addRemotePresence(const std::string& topic, json& group) {
  auto lease = svc_.ctx.pool->acquire();
  pqxx::read_transaction tx(*lease);
  auto r = tx.exec_params("select presence_key, meta::text from pobi_meta.realtime_presence "
                          "where topic = $1 and gateway_id <> $2::uuid order by presence_key",
                          topic, id_);
  for (const auto& row : r) group[row[0].c_str()]["metas"].push_back(json::parse(row[1].c_str()));
}

void Relay::received(const std::string& payload) {
  json message = json::parse(payload);
  // The database notifies every listener on the channel, the sender among them, so without this
  // test its subscribers would get each message twice.
  if (message.value("from", std::string()) == id_) return;
  if (message.contains("stored")) {
    auto lease = svc_.ctx.pool->acquire();
    pqxx::read_transaction tx(*lease);
    auto r = tx.exec_params("select body from pobi_meta.realtime_relay where id = $1", message["stored"].get<long long>());
    // The row may have been cleared by a sweep if this gateway was slow to read it; the message is
    // then dropped.
    if (r.empty()) return;
    message = json::parse(r[0][0].c_str());
  }
  deliver(message);
}

// Takes the full message, never the short "stored" form, which received has already replaced. Any
// other kind is ignored.
void Relay::deliver(const json& message) {
  const std::string kind = message.value("kind", std::string());
  const std::string topic = message.value("topic", std::string());
  if (kind == "presence")
    svc_.sendToTopic(topic, "presence_diff", {{"joins", message["joins"]}, {"leaves", message["leaves"]}}, false);
  else if (kind == "broadcast")
    svc_.sendToTopic(topic, "broadcast", message["payload"], true);
}

}  // namespace gw::rt
