#pragma once
// A chat-completions endpoint on the loopback for the assistant's tests: each request is answered
// with the next scripted reply, piece by piece after its pauses, and its body is kept.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <nlohmann/json.hpp>

namespace fakemodel {

using nlohmann::json;
namespace asio = boost::asio;

// One scripted answer: pieces of the response written in turn, each after its pause. The endpoint
// then closes the connection, or, like a server keeping it alive, waits for the caller to close it.
struct Reply {
  std::vector<std::pair<int, std::string>> pieces;  // {pause ms, bytes}
  bool keepAlive = false;
};

// A chat-completions endpoint on the loopback that answers each request with the next reply and
// keeps the request bodies it got.
class FakeModel {
 public:
  FakeModel() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeModel() {
    stop_ = true;
    boost::system::error_code ec;
    asio::ip::tcp::socket poke(io_);
    poke.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/v1"; }
  void script(std::vector<Reply> replies) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.assign(replies.begin(), replies.end());
    requests_.clear();
  }
  std::vector<json> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      asio::ip::tcp::socket s(io_);
      boost::system::error_code ec;
      acceptor_.accept(s, ec);
      if (ec || stop_) return;
      std::string in;
      char buf[4096];
      size_t headerEnd, length = 0;
      while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos) in.append(buf, s.read_some(asio::buffer(buf), ec));
      const auto at = in.find("Content-Length: ");
      if (at != std::string::npos) length = std::stoul(in.substr(at + 16));
      while (in.size() < headerEnd + 4 + length && !ec) in.append(buf, s.read_some(asio::buffer(buf), ec));
      Reply reply;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(json::parse(in.substr(headerEnd + 4, length), nullptr, false));
        if (!replies_.empty()) {
          reply = replies_.front();
          replies_.pop_front();
        }
      }
      for (const auto& [pause, bytes] : reply.pieces) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        asio::write(s, asio::buffer(bytes), ec);
      }
      // A kept-alive connection stays until the caller is done with it.
      while (reply.keepAlive && !ec && !stop_) s.read_some(asio::buffer(buf), ec);
      s.close(ec);
    }
  }
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::deque<Reply> replies_;
  std::vector<json> requests_;
};

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";
inline std::string chunk(const json& delta, const char* finish = nullptr) {
  json choice{{"index", 0}, {"delta", delta}};
  choice["finish_reason"] = finish ? json(finish) : json(nullptr);
  return "data: " + json{{"choices", json::array({choice})}}.dump() + "\n\n";
}
inline std::string toolCall(const std::string& name, const json& args) {
  return chunk({{"tool_calls", json::array({{{"index", 0}, {"id", "call_1"}, {"type", "function"},
                                             {"function", {{"name", name}, {"arguments", args.dump()}}}}})}},
               "tool_calls") +
         "data: [DONE]\n\n";
}
inline Reply textReply(const std::vector<std::string>& pieces) {
  Reply r{{{0, kHead}}};
  for (const auto& p : pieces) r.pieces.push_back({30, chunk({{"content", p}})});
  r.pieces.push_back({0, chunk(json::object(), "stop") + "data: [DONE]\n\n"});
  return r;
}

// How a response says where its body ends: the connection closing, a Content-Length, or chunks.
enum class Framing { untilClose, contentLength, chunked };

// The text answer of `textReply` framed the given way; the framed ones keep the connection alive.
inline Reply framedReply(Framing framing, const std::vector<std::string>& pieces) {
  Reply plain = textReply(pieces);
  if (framing == Framing::untilClose) return plain;
  plain.pieces.erase(plain.pieces.begin());
  Reply r{{}, true};
  if (framing == Framing::contentLength) {
    size_t length = 0;
    for (const auto& piece : plain.pieces) length += piece.second.size();
    r.pieces.push_back({0, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nContent-Length: " +
                               std::to_string(length) + "\r\n\r\n"});
    r.pieces.insert(r.pieces.end(), plain.pieces.begin(), plain.pieces.end());
    return r;
  }
  r.pieces.push_back({0, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n"});
  char size[20];
  for (const auto& [pause, bytes] : plain.pieces) {
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    r.pieces.push_back({pause, size + bytes + "\r\n"});
  }
  r.pieces.push_back({0, "0\r\n\r\n"});
  return r;
}


}  // namespace fakemodel
