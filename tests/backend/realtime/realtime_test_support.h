#pragma once
// A gateway with the realtime websocket, run in the test process over the fixture's database (the
// shared backend may be an older build), and a blocking websocket client with bounded waits.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/backend/support/backend_support.h"
#include "tests/backend/support/in_process_gateway.h"

namespace rttest {

using nlohmann::json;

using ListenerHook = std::function<void(const std::string& channel, const std::string& payload)>;

class RealtimeGateway {
 public:
  // port 0 picks a free one; a given port is taken again after a restart. `tweak` changes its
  // settings last; `beforeListenerTakes` sees each notification its listener takes, before it does.
  explicit RealtimeGateway(int port = 0, const std::function<void(gw::Config&)>& tweak = {},
                           ListenerHook beforeListenerTakes = {});
  int port() const { return gateway_.port(); }

 private:
  pobitest::InProcessGateway gateway_;
};

// One shared gateway for the tests of a binary.
RealtimeGateway& sharedGateway();

// The changes a gateway's listener takes that have a member's private channels asked again, as the
// gateway picks them: a membership of any organisation changed (it names no member then) or the
// member's own gone, her profile or a chat membership of hers changed or gone. Other tests write
// such changes at any moment, so a test of one way a channel is closed tells a close of its own
// change from one that came after another change.
class AccessRechecksHeard {
 public:
  explicit AccessRechecksHeard(std::string member);
  // For RealtimeGateway's beforeListenerTakes.
  ListenerHook hook() const;
  // Those taken since the last clear() that `own` does not claim.
  std::vector<json> takenBesides(const std::function<bool(const json&)>& own) const;
  void clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class WsClient {
 public:
  // Opens /realtime/v1/websocket with the key; throws when the upgrade is refused. Under vsn 2.0.0
  // messages go out as [join_ref, ref, topic, event, payload] and come back as objects all the same.
  WsClient(int port, const std::string& apiKey, const std::string& vsn = "1.0.0");
  ~WsClient();

  void send(const json& message);
  void sendText(const std::string& text);  // a text frame as it is
  // Sends a message with a fresh ref and returns that ref.
  std::string push(const std::string& topic, const std::string& event, const json& payload,
                   const std::string& joinRef = {});
  // The first message (kept ones first) that matches; others are kept for later. Throws after the bound,
  // leaving the socket good for the next wait.
  json waitFor(const std::function<bool(const json&)>& match, int boundMs = 5000);
  json reply(const std::string& ref, int boundMs = 5000);
  // The next message of a topic with this event.
  json next(const std::string& topic, const std::string& event, int boundMs = 5000);
  // The next row change of a topic written at `since` (a dbNow()) or later. Changes written before
  // are dropped: a gateway still catching up may carry them to a channel joined after them, with
  // the row as it is by then.
  json nextChange(const std::string& topic, const std::string& since, int boundMs = 5000);
  // phx_join on "realtime:<name>"; returns the reply's payload.
  json join(const std::string& name, const json& config, const std::string& accessToken = {});
  // The next frame's text as it came, with no bound and none of the kept ones; false once the
  // socket is closed or interrupted. For readers that must cost little.
  bool readText(std::string& text);
  void close();
  // Ends a wait running on another thread: the socket is shut down and that wait throws.
  void interrupt();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::deque<json> kept_;
  int ref_ = 0;
  bool arrays_ = false;
};

// HTTP status of an upgrade attempt with this key (101 when accepted).
int upgradeStatus(int port, const std::string& apiKey);

std::string topicOf(const std::string& name);

// A worker of one organisation joins a topic, leaves it and a worker of another organisation joins
// it again on the same socket, `rounds` times on two sockets of each port at once (one per wire
// version), the second joining after the leave's answer, right behind the leave, or with the refs of
// the join that left, in turn. A burst of the first's rows (row rules read by organisation and member
// by member, stock counts saved by its worker) goes in before the leave and after the second join,
// and a writer keeps adding the first's rows throughout. Answers what reached the socket while the
// second held the topic that was not its organisation's row (empty when none did).
std::vector<std::string> rowsOfAnotherOrgAcrossRejoins(const std::vector<int>& ports, int rounds);

// Four transactions of one team's stock counts, each counting the same items again (a row read late
// shows a later count), the third also changing a shift, heard by the team's admin on two sockets of
// each port (one per wire version), `rounds` times, each behind a burst of paused work those sockets
// hear too, so that their rows are checked while later transactions have already been written. In
// some rounds one of the four writes inside a savepoint. Answers what went wrong: a socket that
// heard a transaction's row after a later transaction's, or missed the last count or the shift
// (empty when none did).
std::vector<std::string> rowsOutOfCommitOrderBehindABacklog(const std::vector<int>& ports, int rounds);

// Joins whose texts hold U+0000 (topic, filter value, presence key, token), sent on a socket of
// `port` on which a worker of another organisation listens to a table: answers what went wrong, ""
// when every one was refused as such and the worker still heard their organisation's next row.
std::string nulJoinsBesideAListener(int port);

// The database's clock, written as a row change's commit time is.
std::string dbNow();
// Whether a message is a row change written before `since` (a dbNow()).
bool writtenBefore(const json& message, const std::string& since);

}  // namespace rttest
