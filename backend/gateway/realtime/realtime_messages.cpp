/*
 * Reads one client text frame into a Decoded. decodeClientMessage parses the JSON and hands it to
 * readFrame, which settles the refs and the topic, then the event, then the parts of the payload
 * that event needs. The small field readers stop at the first wrong type by throwing Refused,
 * which comes back as the refusal text. The refs and topic go into the result as they are read, so
 * a refusal further down still carries them. The last two functions are prefix tests on topic
 * names.
 */
#include "backend/gateway/realtime/realtime_messages.h"

#include <algorithm>
#include <cctype>

#include "backend/gateway/json_text.h"

namespace gw::rt {

using json = nlohmann::json;

namespace {

// Thrown while reading one frame; caught in decodeClientMessage and nowhere else.
struct Refused {
  std::string reason;
};

// Being noreturn, it lets a reader such as refField end on a refusal without returning a value.
[[noreturn]] void refuse(std::string reason) { throw Refused{std::move(reason)}; }

// A field sent as null counts as not sent, so each reader's default covers both cases. The pointer
// leads into `object` and lasts no longer than it does.
const json* field(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// The texts of a join reach the database, where a value bound as text ends at a U+0000 (a filter
// judged as "x" would then be checked as "x\0y" and fail), and the other gateways, whose relay cuts
// a topic there: none may hold one.
bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

std::optional<std::string> textField(const json& object, const char* name, const std::string& where) {
  const json* v = field(object, name);
  if (!v) return std::nullopt;
  if (!v->is_string()) refuse(where + name + " must be a string");
  if (holdsNul(v->get_ref<const std::string&>())) refuse(where + name + " cannot hold the character U+0000");
  return v->get<std::string>();
}

// Absent or null reads as false, but the string "true" or the number 1 is refused, not converted.
bool flagField(const json& object, const char* name, const std::string& where) {
  const json* v = field(object, name);
  if (!v) return false;
  if (!v->is_boolean()) refuse(where + name + " must be a boolean");
  return v->get<bool>();
}

// An absent object reads as a shared empty one, so joinRequest can go on into nested settings
// without testing each level. The reference is into the caller's JSON or that static, so `object`
// must outlive it.
const json& objectField(const json& object, const char* name, const std::string& where) {
  static const json empty = json::object();
  const json* v = field(object, name);
  if (!v) return empty;
  if (!v->is_object()) refuse(where + name + " must be an object");
  return *v;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// A ref is the client's to choose; only a string or a number can be sent back to it.
std::optional<std::string> refField(const json& frame, const char* name) {
  const json* v = field(frame, name);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  // A number comes back as its JSON text: 7 becomes "7".
  if (v->is_number()) return v->dump();
  refuse(std::string(name) + " must be a string");
}

ChangeRequest changeRequest(const json& entry) {
  if (!entry.is_object()) refuse("Invalid postgres_changes config");
  ChangeRequest c;
  const std::string where = "postgres_changes.";
  // No event means all of them, and "insert" is taken as "INSERT" before the names are compared
  // below.
  c.event = upper(textField(entry, "event", where).value_or("*"));
  c.schema = textField(entry, "schema", where).value_or("public");
  c.table = textField(entry, "table", where).value_or("");
  c.filter = textField(entry, "filter", where).value_or("");
  // Built after the defaults are filled in, so both refusals below quote what would really have
  // been subscribed to.
  const std::string unable = "Unable to subscribe to changes with given parameters. " + c.describe();
  if (c.event != "*" && c.event != "INSERT" && c.event != "UPDATE" && c.event != "DELETE")
    refuse(unable + ": unknown event");
  if (!c.filter.empty()) {
    // The first '=' ends the column. In "id=eq.42" it is at 2, "eq." is compared from 3 and the
    // value starts at 6, giving "id" and "42". A later '=' belongs to the value: "name=eq.a=b"
    // gives "a=b". For "id=" the compare starts at the very end of the text, which is allowed and
    // finds no match.
    auto eq = c.filter.find('=');
    if (eq == std::string::npos || c.filter.compare(eq + 1, 3, "eq.") != 0)
      refuse(unable + ": only filters of the form column=eq.value are supported");
    c.filterColumn = c.filter.substr(0, eq);
    c.filterValue = c.filter.substr(eq + 4);
  }
  return c;
}

JoinRequest joinRequest(const json& payload) {
  JoinRequest j;
  j.accessToken = textField(payload, "access_token", "");
  const json& config = objectField(payload, "config", "");
  j.askedPrivate = flagField(config, "private", "config.");
  const json& broadcast = objectField(config, "broadcast", "config.");
  j.broadcastSelf = flagField(broadcast, "self", "config.broadcast.");
  j.broadcastAck = flagField(broadcast, "ack", "config.broadcast.");
  const json& presence = objectField(config, "presence", "config.");
  j.presenceKey = textField(presence, "key", "config.presence.").value_or("");
  if (const json* changes = field(config, "postgres_changes")) {
    if (!changes->is_array()) refuse("Invalid postgres_changes config");
    // One bad entry refuses the whole join; there is no partial list of changes.
    for (const auto& entry : *changes) j.changes.push_back(changeRequest(entry));
  }
  return j;
}

void readFrame(json frame, Decoded& out) {
  if (frame.is_array()) {
    if (frame.size() != 5) refuse("a frame is [join_ref, ref, topic, event, payload]");
    // The array form is rewritten as the object form, so everything below reads one shape. This is
    // why the frame is taken by value.
    frame = json{{"join_ref", frame[0]}, {"ref", frame[1]}, {"topic", frame[2]}, {"event", frame[3]},
                 {"payload", frame[4]}};
  }
  if (!frame.is_object()) refuse("a frame is a JSON object");
  out.ref = refField(frame, "ref");
  out.joinRef = refField(frame, "join_ref");
  const json* topic = field(frame, "topic");
  if (topic && topic->is_string()) out.topic = topic->get<std::string>();
  // Set before the topic is judged, so a bad topic can still be answered. A frame refused for the
  // type of its ref or join_ref never gets here and stays unanswerable.
  out.answerable = out.ref.has_value() || out.joinRef.has_value();
  if (!topic || !topic->is_string()) {
    // The refusal needs some topic to go out on, and the frame gave none that can be used.
    out.topic = "phoenix";
    refuse("topic must be a string");
  }
  if (holdsNul(out.topic)) refuse("topic cannot hold the character U+0000");
  const json* event = field(frame, "event");
  if (!event || !event->is_string()) refuse("event must be a string");

  ClientMessage m;
  m.topic = out.topic;
  m.event = event->get<std::string>();
  m.ref = out.ref;
  m.joinRef = out.joinRef;
  if (const json* payload = field(frame, "payload")) {
    if (!payload->is_object()) refuse("payload must be an object");
    // Without a payload the message keeps its default empty object, so the readers below need no
    // test for it.
    m.payload = *payload;
  }
  using Kind = ClientMessage::Kind;
  // This topic is tested before the event names, so a "phx_join" sent on it is Other and not a
  // join.
  if (m.topic == "phoenix") {
    m.kind = m.event == "heartbeat" ? Kind::Heartbeat : Kind::Other;
  } else if (m.event == "phx_join") {
    m.kind = Kind::Join;
    m.join = joinRequest(m.payload);
  } else if (m.event == "phx_leave") {
    m.kind = Kind::Leave;
  } else if (m.event == "access_token") {
    m.kind = Kind::AccessToken;
    m.accessToken = textField(m.payload, "access_token", "").value_or("");
  } else if (m.event == "presence") {
    std::string type = textField(m.payload, "event", "presence ").value_or("");
    if (type == "track") {
      m.kind = Kind::Track;
      m.presenceMeta = objectField(m.payload, "payload", "presence ");
    } else if (type == "untrack") {
      m.kind = Kind::Untrack;
    } else {
      // A missing or unknown presence type is refused, while an unknown event name further up the
      // chain passes as Other.
      refuse("unknown presence event");
    }
  } else if (m.event == "broadcast") {
    m.kind = Kind::Broadcast;
  }
  // Set last, so a refusal at any step above leaves no half-read message behind.
  out.message = std::move(m);
}

}  // namespace

std::string ChangeRequest::describe() const {
  return "[event: " + event + ", schema: " + schema + ", table: " + table + ", filters: [" + filter + "]]";
}

Decoded decodeClientMessage(std::string_view text) {
  Decoded out;
  auto frame = parseJsonText(text);
  if (!frame) {
    // Topic, refs and answerable keep their empty defaults here.
    out.refusal = "not a JSON frame";
    return out;
  }
  try {
    readFrame(std::move(*frame), out);
  } catch (const Refused& r) {
    out.message.reset();
    out.refusal = r.reason;
  } catch (const std::exception&) {
    // Nothing above should throw anything else; a frame that finds a way is refused all the same.
    out.message.reset();
    out.refusal = "malformed message";
  }
  return out;
}

std::string channelName(const std::string& topic) {
  // Searching backwards from position 0 can match only at the start. Nine is the length of
  // "realtime:", and just one such prefix is cut.
  return topic.rfind("realtime:", 0) == 0 ? topic.substr(9) : topic;
}

// Expects the name as channelName returns it: "chat-7" matches, "realtime:chat-7" does not.
bool serverPrivateTopic(const std::string& name) {
  return name.rfind("presence:", 0) == 0 || name.rfind("chat-", 0) == 0;
}

}  // namespace gw::rt
