/*
 * Routes a function request from its path to a registered handler and turns what the handler
 * throws into a JSON error. The registry fills itself with the built-in handlers on first use, and
 * a mutex guards its map. Streamed answers only store a producer in the response, so it runs after
 * the dispatch has returned and outside its catch blocks.
 */
#include "backend/gateway/functions/functions.h"

#include <iostream>

#include <pqxx/pqxx>

#include "backend/gateway/json_text.h"
#include "backend/gateway/rest.h"

namespace gw::functions {

void Registry::add(const std::string& name, FunctionHandler handler) {
  // A second add under the same name replaces the earlier handler.
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[name] = std::move(handler);
}

std::optional<FunctionHandler> Registry::find(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return std::nullopt;
  // Hands out a copy, so the handler runs without the registry's lock held.
  return it->second;
}

Registry& registry() {
  // Built once, even when several threads call first, and never deleted, so it outlives static
  // destruction at exit.
  static Registry* r = [] {
    auto* made = new Registry();
    registerClaimUsername(*made);
    registerAdminUsers(*made);
    registerAiAssistant(*made);
    registerGuideExtract(*made);
    return made;
  }();
  return *r;
}

Response jsonReply(int status, const nlohmann::json& body) { return Response::json(status, jsonText(body)); }

Response errorReply(int status, const std::string& message) {
  // A status below 400 becomes 400, so an error never goes out as a success: 200 gives 400, 503
  // stays.
  return jsonReply(status < 400 ? 400 : status, nlohmann::json{{"error", message}});
}

bool SseWriter::send(const std::string& data, const std::string& event, const std::string& id) {
  std::string out;
  if (!event.empty()) out += "event: " + event + "\n";
  if (!id.empty()) out += "id: " + id + "\n";
  // Every line of the data gets its own field; the reader joins them with newlines again.
  size_t start = 0;
  // "a\nb" gives "data: a" and "data: b"; empty data still gives one empty data field.
  while (true) {
    size_t nl = data.find('\n', start);
    std::string line = data.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += "data: " + line + "\n";
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // The blank line ends the event; without it the reader would go on collecting fields.
  out += "\n";
  return write_(out);
}

// Event-stream readers ignore a line that starts with a colon.
bool SseWriter::comment(const std::string& text) { return write_(": " + text + "\n\n"); }

Response sseReply(std::function<void(SseWriter&)> producer) {
  Response r;
  r.status = 200;
  r.headers["Content-Type"] = "text/event-stream; charset=utf-8";
  r.headers["Cache-Control"] = "no-cache";
  // Asks a proxy such as nginx to pass events on at once instead of buffering them.
  r.headers["X-Accel-Buffering"] = "no";
  // The producer must own what it uses: the FunctionCall in handle() is gone by the time this
  // runs.
  r.stream = [producer = std::move(producer)](const std::function<bool(const std::string&)>& write) {
    SseWriter writer(write);
    producer(writer);
  };
  return r;
}

Response handle(const Request& request, Context& ctx) {
  // The path must begin with the prefix. "/functions/v1/guide-extract/x" gives "guide-extract".
  std::string name = request.path.substr(std::string("/functions/v1/").size());
  if (auto slash = name.find('/'); slash != std::string::npos) name = name.substr(0, slash);
  // Comes before the lookup, so a refused caller gets the same answer whether or not the function
  // exists.
  auto who = identifyCaller(request, ctx);
  if (auto* denied = std::get_if<Response>(&who)) return *denied;
  auto handler = registry().find(name);
  if (!handler) return jsonReply(404, {{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}});
  FunctionCall call{request, ctx, std::get<Caller>(who), nullptr};
  if (!request.body.empty()) {
    auto body = parseJsonText(request.body);
    if (!body) return errorReply(400, "The body is not valid JSON");
    call.body = std::move(*body);
  }
  try {
    return (*handler)(call);
  } catch (const pqxx::broken_connection& e) {
    std::cerr << "function " << name << ": " << e.what() << "\n";
    return errorReply(503, "The service is not available right now, please try again shortly");
  } catch (const pqxx::sql_error& e) {
    std::cerr << "function " << name << ": " << e.what() << "\n";
    // An error without an SQL state counts as an outage, which the client may retry.
    if (e.sqlstate().empty() || connectionLost(e.sqlstate()))
      return errorReply(503, "The service is not available right now, please try again shortly");
    return errorReply(500, "The function failed");
  } catch (const nlohmann::json::exception&) {
    return errorReply(400, "A field of the request has the wrong type");
  } catch (const std::exception& e) {
    std::cerr << "function " << name << ": " << e.what() << "\n";
    return errorReply(500, "The function failed");
  }
}

}  // namespace gw::functions
