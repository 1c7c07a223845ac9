#pragma once
// The serving threads' event loops and the fibers that run on them. A fiber carries one HTTP
// connection: its code reads as plain blocking code, but each wait (the client's socket, a database
// socket, a free database connection) parks the fiber and lets the loop serve the others. Code that
// waits through here also runs on plain threads, where the waits block.
#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/io_context.hpp>

namespace gw::loop {

using Clock = std::chrono::steady_clock;

class Fiber {
 public:
  Fiber(std::function<void()> body, size_t stackBytes);
  ~Fiber();
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // Runs the fiber until it parks or ends; only from its loop's own stack, never from a fiber.
  void resume();
  bool done() const { return done_; }

 private:
  friend void park();
  static void start();
  [[noreturn]] static void run(Fiber* self);
  void switchIn();
  void switchOut();
  struct Contexts;
  std::unique_ptr<Contexts> contexts_;
  void* stack_ = nullptr;
  size_t mapped_ = 0;
  std::function<void()> body_;
  bool done_ = false;
};

// The fiber the calling code runs on; null on a plain thread or the loop's own stack.
Fiber* current();
// The loop of the calling thread; null off the serving loops.
boost::asio::io_context* currentLoop();
// Loops serving at once in this process (for sharing out connections), at least 1.
int loopCount();

// Marks the calling thread as the loop `io`, one of `count`; for the serving threads only.
void enterLoop(boost::asio::io_context& io, int count);

// Suspends the current fiber until someone wakes it.
void park();
// Resumes a parked fiber on its loop soon; from that loop's thread or any other.
void wake(boost::asio::io_context& io, Fiber* fiber);

// A socket the caller waits on, never closed here. On a fiber its loop watches it while the fiber is
// parked; elsewhere poll() waits.
class Watch {
 public:
  explicit Watch(int fd);
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  // Until the descriptor can be read (or written); false when it failed.
  bool wait(bool write);
  // Until the descriptor can be read, as wait(false), for an answer still to come: the loop is asked
  // to report it, where wait(false) tries a read before the wait and again after it.
  bool waitForArrival();

 private:
  struct Impl;
  int fd_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gw::loop
