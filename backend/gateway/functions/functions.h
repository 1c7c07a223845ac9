#pragma once
// Server functions under /functions/v1/<name>: named C++ handlers that take JSON and answer JSON
// (or a stream of server-sent events), with the caller's verified token at hand.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/gateway/caller.h"
#include "backend/gateway/context.h"
#include "backend/gateway/http_types.h"

namespace gw::functions {

struct FunctionCall {
  const Request& request;
  Context& ctx;
  Caller caller;        // from the verified token (or the API key when none was sent)
  nlohmann::json body;  // the parsed JSON body; null when there was none
};

using FunctionHandler = std::function<Response(FunctionCall&)>;

class Registry {
 public:
  void add(const std::string& name, FunctionHandler handler);
  std::optional<FunctionHandler> find(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, FunctionHandler> handlers_;
};

// The one registry of the process, with the built-in functions in it.
Registry& registry();

// Handles every request whose path begins with "/functions/v1/".
Response handle(const Request& request, Context& ctx);

// Answers.
Response jsonReply(int status, const nlohmann::json& body);
// {"error": message} with a status of 400 or more.
Response errorReply(int status, const std::string& message);

// Writes server-sent events; send() answers false once the client has gone.
class SseWriter {
 public:
  explicit SseWriter(const std::function<bool(const std::string&)>& write) : write_(write) {}
  bool send(const std::string& data, const std::string& event = {}, const std::string& id = {});
  bool sendJson(const nlohmann::json& data, const std::string& event = {}) { return send(data.dump(), event); }
  bool comment(const std::string& text);

 private:
  const std::function<bool(const std::string&)>& write_;
};

// A 200 answer of type text/event-stream whose events the producer writes as they come.
Response sseReply(std::function<void(SseWriter&)> producer);

// Built-in functions, registered by registry() on first use.
void registerClaimUsername(Registry& r);
void registerAdminUsers(Registry& r);
void registerAiAssistant(Registry& r);
void registerGuideExtract(Registry& r);

}  // namespace gw::functions
