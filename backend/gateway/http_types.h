#pragma once
// Plain request and response values passed between the server loop and the handlers.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gw {

// Header names compare without regard to case, as HTTP says.
struct CaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::map<std::string, std::string, CaseLess>;

struct Request {
  std::string method;               // "GET", "POST", ...
  std::string path;                 // decoded path without the query, e.g. "/auth/v1/token"
  std::string query;                // raw query string without '?', still percent-encoded
  Headers headers;
  std::string body;
  std::string peer;                 // remote address, for rate limits

  std::optional<std::string> header(const std::string& name) const;
  // Decoded value of the first query parameter with this name.
  std::optional<std::string> queryParam(const std::string& name) const;
  // Every query parameter in order, decoded.
  std::vector<std::pair<std::string, std::string>> queryParams() const;
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
  // A streamed answer instead of `body`: the server sends the head with chunked transfer, then calls
  // this on the connection's thread; each write goes out at once and answers false once the client left.
  std::function<void(const std::function<bool(const std::string&)>& write)> stream{};

  static Response json(int status, std::string body);
};

std::string percentDecode(const std::string& s, bool plusIsSpace = true);

}  // namespace gw
