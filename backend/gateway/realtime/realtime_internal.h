#pragma once
// Shared between the websocket side and the row-change side of the realtime service.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "backend/gateway/caller.h"
#include "backend/gateway/realtime/realtime.h"
#include "backend/gateway/realtime/realtime_messages.h"
#include "backend/gateway/realtime/realtime_socket.h"

namespace gw::rt {

using json = nlohmann::json;

// One postgres_changes listener of a channel.
struct Binding {
  long long id = 0;
  std::string event;  // "INSERT", "UPDATE", "DELETE" or "*"
  std::string schema;
  std::string table;
  std::string filter;        // as the client sent it, "" for none
  std::string filterColumn;  // "col" of "col=eq.value"
  std::string filterValue;
  std::string filterType;    // the column's type, for the cast of the value
};

// Who a channel's row checks run as, worked out once for its caller.
struct Checker {
  Caller caller;
  std::string key;  // the same for all of a member's tokens: their checks are shared
  std::string claimsText;
};

struct Channel {
  std::string topic;  // as on the wire, "realtime:<name>"
  std::string joinRef;
  // This join's own number: a rejoin of the topic gets another, whatever join_ref the client sends.
  long long serial = 0;
  Caller caller;
  std::vector<Binding> bindings;
  std::string presenceKey;
  bool broadcastSelf = false;
  bool broadcastAck = false;
  bool isPrivate = false;
  std::shared_ptr<const Checker> checker;  // null until first needed, cleared with a new caller
};

class Connection;

// Checks row changes for the subscribers and sends them, in lanes that each own a share of the
// connections (realtime_changes.cpp).
class Lane;
namespace fan {
struct Group;
struct RelationText;
}
class FanOut {
 public:
  // Who gets the changes of one table and kind: each lane's groups of subscribers.
  struct Index {
    std::vector<std::shared_ptr<const std::vector<fan::Group>>> lanes;  // null where none
    double firstExpiry = std::numeric_limits<double>::infinity();       // of any channel walked
  };

  FanOut(RealtimeService::Impl& svc, int lanes);
  ~FanOut();
  FanOut(const FanOut&) = delete;
  FanOut& operator=(const FanOut&) = delete;
  // Ends the lanes; what they still hold is dropped.
  void stop();
  // The lane of a new subscriber gets ready for the changes its bindings ask for.
  void connectSoon(unsigned lane, const Caller& member, const std::vector<Binding>& bindings);
  // The index kept for `key` ("table\nkind"), unless none or a token in it has run out by `now`.
  std::shared_ptr<const Index> indexFor(const std::string& key, double now);
  // Keeps an index walked at `walked` (generation() before the walk), unless channels changed since.
  void keepIndex(const std::string& key, std::shared_ptr<const Index> index, long long walked);
  long long generation();
  // A channel came, went or changed its caller: every index is walked again.
  void subscribersChanged();
  // The tables some channel binds ("schema\ntable"), as kept for generation(); null until walked again.
  std::shared_ptr<const std::unordered_set<std::string>> boundTables();
  void keepBoundTables(std::shared_ptr<const std::unordered_set<std::string>> tables, long long walked);
  // What the changes of a relation take from it alone, made once for each catalogue (the listener's).
  std::shared_ptr<const fan::RelationText> textOf(const std::shared_ptr<const Catalogue>& cat, const RelationInfo* rel);
  // Wakes the lanes that were handed changes since they were last woken.
  void wakeLanes();
  std::vector<std::unique_ptr<Lane>> lanes_;

  // The listener's account of the changes it hears, numbered in commit order: a lane that reads a
  // row as a later transaction left it sends it in that transaction's place. Kept while a lane may
  // still ask. heard() numbers a change of `row` (its table and key) by transaction `xid`.
  long long heard(const std::string& xid, const std::string& row);
  // The number of the transaction's first change, if heard.
  std::optional<long long> firstChangeOf(const std::string& xid);
  // The number and transaction of the row's last change heard (0 and "" for none).
  std::pair<long long, std::string> lastChangeOf(const std::string& row);
  // Where lanes announce their marks, and the listener hearing one: it has heard all before it.
  const std::string& markChannel() const { return markChannel_; }
  void markHeard(const std::string& payload);

 private:
  void forgetBefore(long long seq);

  std::shared_ptr<const Catalogue> textsOf_;
  std::unordered_map<const RelationInfo*, std::shared_ptr<const fan::RelationText>> texts_;

  std::mutex indexMu_;
  std::map<std::string, std::shared_ptr<const Index>> index_;
  std::shared_ptr<const std::unordered_set<std::string>> boundTables_;
  long long generation_ = 0;

  std::mutex heardMu_;
  long long lastHeard_ = 0;
  std::unordered_map<std::string, long long> firstOf_;                          // by transaction
  std::unordered_map<std::string, std::pair<long long, std::string>> lastOf_;  // by row
  struct Record {
    long long seq;
    std::string xid, row;
  };
  std::deque<Record> records_;  // in order, to forget
  size_t forgetAt_ = 4096;      // records held when next asked which may go
  std::string markChannel_;
};

struct PresenceEntry {
  Connection* conn = nullptr;
  std::string key;
  json meta;  // the tracked payload with "phx_ref"
};

// {key: {"metas": [meta, ...]}} of presence entries, as presence_state and presence_diff carry them.
json presenceGroup(const std::vector<PresenceEntry>& entries);

// Presence and broadcast carried between the gateways of one database (realtime_relay.cpp): a
// table holds each gateway's presence, notifications on "pobi_relay" carry the changes and the
// broadcasts, and a gateway that stops stamping its row loses its presence to the others' sweep.
class Relay {
 public:
  explicit Relay(RealtimeService::Impl& svc);
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // Registers this gateway (it gets its id here) and starts stamping it; stop() takes its presence
  // away again.
  void start();
  void stop();
  const std::string& gatewayId() const { return id_; }

  // A presence change made on this gateway, for the table and the other gateways.
  void presenceChanged(const std::string& topic, const std::vector<PresenceEntry>& joins,
                       const std::vector<PresenceEntry>& leaves);
  // A broadcast sent on this gateway, for the subscribers of the others.
  void broadcast(const std::string& topic, const json& payload);
  // The topic's presence held on the other gateways, added to `group`.
  void addRemotePresence(const std::string& topic, json& group);
  // One "pobi_relay" notification.
  void received(const std::string& payload);

 private:
  void beat();
  void sweep();
  void publish(json message);
  void deliver(const json& message);

  RealtimeService::Impl& svc_;
  std::string id_;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace gw::rt

namespace gw {

struct RealtimeService::Impl : std::enable_shared_from_this<RealtimeService::Impl> {
  Impl(Context& c, SchemaCache& s);
  ~Impl();

  Context& ctx;
  SchemaCache& cache;
  std::unique_ptr<boost::asio::thread_pool> workers;
  std::atomic<bool> stopping{false};
  std::atomic<long long> nextId{1};
  std::thread listener;
  std::unique_ptr<rt::FanOut> fanOut;
  std::atomic<unsigned> nextLane{0};
  std::thread sessionWatch;  // ends channels whose sign-in session has ended
  std::mutex stopMu;
  std::condition_variable stopCv;  // wakes sessionWatch to stop
  std::mutex readyMu;
  std::condition_variable readyCv;
  bool listening = false;  // LISTEN is in place

  std::mutex mu;  // guards conns, presence and memberLanes
  std::map<rt::Connection*, std::weak_ptr<rt::Connection>> conns;
  std::map<std::string, std::vector<rt::PresenceEntry>> presence;  // by wire topic
  // Each member's lane while they hold connections here, and how many: one member's changes all pass
  // through one lane, in commit order, whichever of their sockets they go to.
  std::map<std::string, std::pair<unsigned, int>> memberLanes;
  std::unique_ptr<rt::Relay> relay;  // only with several gateways

  // Sends a message to every connection that holds the topic, but `except`; a channel whose token
  // has run out is closed instead. `withJoinRef` names each channel's join in its message.
  void sendToTopic(const std::string& topic, const std::string& event, const nlohmann::json& payload,
                   bool withJoinRef, const rt::Connection* except = nullptr);

  std::vector<std::shared_ptr<rt::Connection>> liveConnections();
  // Reads one client frame and answers it; nothing the client sends escapes as an exception.
  void handleMessage(const std::shared_ptr<rt::Connection>& conn, const std::string& text);
  using Reply = std::function<void(const std::string& status, const nlohmann::json& response)>;
  using Refuse = std::function<void(const std::string& reason)>;
  void dispatch(const std::shared_ptr<rt::Connection>& conn, const rt::ClientMessage& m, const Reply& reply,
                const Refuse& refuse);
  void join(const std::shared_ptr<rt::Connection>& conn, const rt::ClientMessage& m, const Reply& reply,
            const Refuse& refuse);
  void dropConnection(rt::Connection* conn);
  // Settles the lane of a connection at its first join (with mu and conn->mu held).
  void settleLane(rt::Connection& conn, const Caller& caller);
  // Hands one "pobi_realtime" notification to the fan-out: the subscribers it may concern, in the
  // order the notifications came.
  void deliverChange(const std::string& payload);
  long long now() const;
  // A channel lives no longer than its access token; every fan-out asks this first.
  bool tokenExpired(const rt::Channel& ch) const;
  // Ends a channel and tells the client why. With `onlyIf` it ends only while that still holds of the
  // channel: the client may have rejoined or sent a fresh token since it was found wanting.
  void closeChannel(const std::shared_ptr<rt::Connection>& conn, const std::string& topic, const std::string& why,
                    const std::function<bool(const rt::Channel&)>& onlyIf = {});
  void closeExpired(const std::shared_ptr<rt::Connection>& conn, const std::string& topic) {
    closeChannel(conn, topic, "Token has expired", [this](const rt::Channel& ch) { return tokenExpired(ch); });
  }
  void listen();
  void watchSessions();
  // A copy of each open channel that `keep` picks, with its connection, to check without the locks.
  struct HeldChannel {
    std::shared_ptr<rt::Connection> conn;
    rt::Channel channel;
  };
  std::vector<HeldChannel> channelsWhere(const std::function<bool(const rt::Channel&)>& keep);
  void closeEndedSessions();
  // Some gateway ended sessions (a sign-out, a new password, a deleted account). On the listener's
  // thread, before the changes announced after it: no row written after a sign-out reaches its
  // channels, on any gateway.
  void sessionsEnded();
  // A private channel is its members' for as long as it is open, not only when joined: ends those
  // whose caller may no longer join them. `member` narrows it to one member's channels ("" for all).
  void closeUnauthorisedPrivate(const std::string& member = {});
  // A row change that may end someone's membership has this check run off the listener's thread.
  void recheckAfterChange(const nlohmann::json& notification);
  // Whether a change of the table may end someone's access to private channels.
  static bool mayEndAccess(std::string_view table);
};

namespace rt {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<RealtimeService::Impl> svc, boost::asio::ip::tcp::socket socket, Caller keyCaller,
             bool arrayFrames = false);
  ~Connection();
  void start(boost::beast::http::request<boost::beast::http::string_body> request);
  // Queues a text frame; safe from any thread, dropped once the socket is gone.
  void send(std::string text);
  // The same for a frame already in this connection's wire form.
  void sendFrame(std::string frame);
  // Several of those, in order, with one hand-over to the connection's loop.
  void sendFrames(std::vector<std::string> frames);

  const Caller keyCaller;  // from the apikey of the upgrade request
  const bool arrayFrames;  // vsn 2.0.0: frames are [join_ref, ref, topic, event, payload]
  std::shared_ptr<void> hold;  // the server's count of this client's connections
  std::mutex mu;           // guards channels and the lane
  std::map<std::string, Channel> channels;  // by wire topic
  // The fan-out lane that checks its row changes, so they keep their order. Its first join settles
  // it: a member's connections share their member's lane (RealtimeService::Impl::settleLane).
  unsigned lane = 0;
  bool laneSettled = false;
  std::string laneMember;  // whose lane it took, "" for none
  boost::asio::strand<boost::asio::thread_pool::executor_type> work;  // message handling, in order

 private:
  void read();
  // Frames go to the socket's gathering buffer: out with the loop's next flush, in order.
  void write(std::string& frame);

  // Held strongly: the strand above lives in the service's worker pool.
  std::shared_ptr<RealtimeService::Impl> svc_;
  boost::beast::websocket::stream<GatheredSocket> ws_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;  // what came before the handshake was done
  bool accepted_ = false;
  bool closed_ = false;
};

// {"topic","event","payload","ref","join_ref"} with null refs where none.
std::string message(const std::string& topic, const std::string& event, const json& payload,
                    const std::optional<std::string>& ref = std::nullopt,
                    const std::optional<std::string>& joinRef = std::nullopt);

// The same message as a vsn 2.0.0 array frame: [join_ref, ref, topic, event, payload].
std::string arrayFrame(const std::string& objectText);

// A text form of a JSON scalar as SQL would cast it: strings bare, the rest as JSON.
std::string scalarText(const json& v);

std::string quoteIdent(const std::string& name);

// Sets role and claims for the caller inside a transaction (role switched only when asked).
void setCallerIn(pqxx::transaction_base& tx, const Caller& caller, bool switchRole, int statementTimeoutMs);

// Whether the caller whose claims are set in the transaction may hold a private channel of this name
// (without "realtime:").
bool mayHoldPrivate(pqxx::transaction_base& tx, const std::string& name);

// The refusal of a private channel to someone who may not hold it.
std::string unauthorisedFor(const std::string& name);

}  // namespace rt
}  // namespace gw
