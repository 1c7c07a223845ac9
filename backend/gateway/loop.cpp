#include "backend/gateway/loop.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/generic/stream_protocol.hpp>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cxxabi.h>
#include <iostream>
#include <new>
#include <utility>

#if !defined(__x86_64__)
#include <ucontext.h>
#endif

namespace gw::loop {

namespace asio = boost::asio;

namespace {

thread_local Fiber* running = nullptr;
thread_local asio::io_context* ownLoop = nullptr;
std::atomic<int> loops{1};

// The thread's record of exceptions being thrown and caught. Each fiber keeps its own: one parked
// in a destructor during unwinding must not see (or end) another fiber's exceptions.
struct ExceptionState {
  void* caught = nullptr;
  unsigned int uncaught = 0;
};

void swapExceptionState(ExceptionState& mine) {
  auto* globals = reinterpret_cast<ExceptionState*>(abi::__cxa_get_globals());
  std::swap(*globals, mine);
}

}  // namespace

#if defined(__x86_64__)
// Saves the callee-saved registers and the floating point control words on the current stack, keeps
// its top in *from and carries on from the stack `to`. Nothing else to save: the rest is the caller's.
extern "C" void gw_loop_switch(void** from, void* to);
asm(R"(
.text
.globl gw_loop_switch
.type gw_loop_switch,@function
gw_loop_switch:
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $8, %rsp
  stmxcsr (%rsp)
  fnstcw 4(%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  ldmxcsr (%rsp)
  fldcw 4(%rsp)
  addq $8, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
.size gw_loop_switch,.-gw_loop_switch
)");

struct Fiber::Contexts {
  void* fiberTop = nullptr;
  void* loopTop = nullptr;
  ExceptionState exceptions;
};

void Fiber::switchIn() { gw_loop_switch(&contexts_->loopTop, contexts_->fiberTop); }
void Fiber::switchOut() { gw_loop_switch(&contexts_->fiberTop, contexts_->loopTop); }
#else
struct Fiber::Contexts {
  ucontext_t fiber{}, loop{};
  ExceptionState exceptions;
};

void Fiber::switchIn() { swapcontext(&contexts_->loop, &contexts_->fiber); }
void Fiber::switchOut() { swapcontext(&contexts_->fiber, &contexts_->loop); }
#endif

Fiber::Fiber(std::function<void()> body, size_t stackBytes)
    : contexts_(std::make_unique<Contexts>()), body_(std::move(body)) {
  const size_t page = 4096;
  mapped_ = (stackBytes + page - 1) / page * page + page;
  stack_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (stack_ == MAP_FAILED) throw std::bad_alloc();
  ::mprotect(stack_, page, PROT_NONE);  // an overflow faults instead of writing over other memory
  char* top = static_cast<char*>(stack_) + mapped_;
#if defined(__x86_64__)
  // The frame gw_loop_switch pops: control words, six registers, then the address it returns to,
  // placed so the body starts with the stack aligned as after a call.
  auto* slot = reinterpret_cast<std::uint64_t*>(top - 16);
  slot[0] = reinterpret_cast<std::uint64_t>(&Fiber::start);  // where its first switch returns to
  slot[1] = 0;
  auto* frame = reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(slot) - 56);
  std::memset(frame, 0, 56);
  frame[0] = 0x1F80;  // MXCSR: every exception masked, round to nearest
  frame[1] = 0x037F;  // x87 control word, the same
  contexts_->fiberTop = frame;
#else
  getcontext(&contexts_->fiber);
  contexts_->fiber.uc_stack.ss_sp = static_cast<char*>(stack_) + page;
  contexts_->fiber.uc_stack.ss_size = mapped_ - page;
  contexts_->fiber.uc_link = nullptr;
  makecontext(&contexts_->fiber, &Fiber::start, 0);
  (void)top;
#endif
}

Fiber::~Fiber() {
  if (stack_) ::munmap(stack_, mapped_);
}

void Fiber::start() { run(running); }

void Fiber::run(Fiber* self) {
  try {
    self->body_();
  } catch (const std::exception& e) {
    std::cerr << "fiber: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "fiber: failed\n";
  }
  self->body_ = nullptr;  // what it holds goes while the stack is still there
  self->done_ = true;
  self->switchOut();  // never resumed again
  std::abort();
}

void Fiber::resume() {
  if (done_) return;
  Fiber* outer = running;
  running = this;
  swapExceptionState(contexts_->exceptions);
  switchIn();
  swapExceptionState(contexts_->exceptions);
  running = outer;
}

void park() {
  if (Fiber* self = running) self->switchOut();
}

void wake(asio::io_context& io, Fiber* fiber) {
  asio::post(io, [fiber] { fiber->resume(); });
}

Fiber* current() { return running; }
asio::io_context* currentLoop() { return ownLoop; }
int loopCount() { return loops.load(); }

void enterLoop(asio::io_context& io, int count) {
  ownLoop = &io;
  loops.store(count < 1 ? 1 : count);
}

// The loop watches a descriptor through a socket of its own over it: waiting to read is a peek at
// one byte, which asio tries at once and otherwise leaves to the loop's readiness events without
// asking the system again; what arrived stays for the descriptor's owner to read.
struct Watch::Impl {
  Impl(asio::io_context& io, int fd) : io(io), socket(io) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int family = ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? address.ss_family : AF_UNIX;
    boost::system::error_code ec;
    socket.assign(asio::generic::stream_protocol(family, 0), fd, ec);
    if (ec) throw boost::system::system_error(ec);
  }
  ~Impl() {
    boost::system::error_code ec;
    socket.release(ec);  // the descriptor stays open: it is not ours
  }
  asio::io_context& io;
  asio::generic::stream_protocol::socket socket;
};

Watch::Watch(int fd) : fd_(fd) {
  if (ownLoop && fd >= 0) impl_ = std::make_unique<Impl>(*ownLoop, fd);
}

Watch::~Watch() = default;

bool Watch::wait(bool write) {
  Fiber* self = running;
  if (!impl_ || !self || &impl_->io != ownLoop) {
    pollfd p{fd_, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    while (true) {
      int n = ::poll(&p, 1, -1);
      if (n > 0) return true;
      if (n < 0 && errno != EINTR) return false;
    }
  }
  bool ok = false;
  auto done = [&ok, self](const boost::system::error_code& ec, std::size_t) {
    ok = !ec;
    self->resume();
  };
  char peek;
  if (write)
    impl_->socket.async_wait(asio::socket_base::wait_write, [done](const boost::system::error_code& ec) { done(ec, 0); });
  else
    impl_->socket.async_receive(asio::buffer(&peek, 1), asio::socket_base::message_peek, done);
  park();
  return ok;
}

bool Watch::waitForArrival() {
  Fiber* self = running;
  if (!impl_ || !self || &impl_->io != ownLoop) return wait(false);
  // Nothing is read here: what arrived stays for the descriptor's owner.
  bool ok = false;
  impl_->socket.async_wait(asio::socket_base::wait_read, [&ok, self](const boost::system::error_code& ec) {
    ok = !ec;
    self->resume();
  });
  park();
  return ok;
}

}  // namespace gw::loop
