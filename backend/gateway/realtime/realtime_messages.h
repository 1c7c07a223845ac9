#pragma once
// What a websocket client sends, read into plain values with every field's type checked. This is the
// only code that looks into a client's JSON; it needs no socket or database, so a fuzzer builds it alone.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace gw::rt {

// One postgres_changes entry of a join, as asked.
struct ChangeRequest {
  std::string event;   // "INSERT", "UPDATE", "DELETE" or "*"
  std::string schema;
  std::string table;
  std::string filter;        // as sent, "" for none
  std::string filterColumn;  // "col" of "col=eq.value"
  std::string filterValue;
  // The text refusals quote: "[event: ..., schema: ..., table: ..., filters: [...]]".
  std::string describe() const;
};

struct JoinRequest {
  std::optional<std::string> accessToken;
  bool askedPrivate = false;
  bool broadcastSelf = false;
  bool broadcastAck = false;
  std::string presenceKey;  // "" when none was asked for
  std::vector<ChangeRequest> changes;
};

struct ClientMessage {
  enum class Kind { Heartbeat, Join, Leave, AccessToken, Track, Untrack, Broadcast, Other };
  Kind kind = Kind::Other;
  std::string topic;
  std::string event;
  std::optional<std::string> ref;
  std::optional<std::string> joinRef;
  nlohmann::json payload = nlohmann::json::object();  // always an object
  JoinRequest join;                                  // Join
  std::string accessToken;                           // AccessToken
  nlohmann::json presenceMeta = nlohmann::json::object();  // Track
};

// A frame read: the message, or the reason it was refused. A refusal is answered on `topic` with `ref`
// when the frame named them; frames that are not JSON at all name nothing and get no answer.
struct Decoded {
  std::optional<ClientMessage> message;
  std::string refusal;
  std::string topic;
  std::optional<std::string> ref;
  std::optional<std::string> joinRef;
  bool answerable = false;
};

// Reads a text frame of either protocol version (object, or [join_ref, ref, topic, event, payload]).
// Never throws.
Decoded decodeClientMessage(std::string_view text);

// The channel name of a wire topic: "realtime:x" -> "x".
std::string channelName(const std::string& topic);

// Topics the server keeps private whatever the client asks: members only, checked at every join.
bool serverPrivateTopic(const std::string& name);

}  // namespace gw::rt
