#pragma once
// A crash in a long end-to-end run keeps its stack: on a fatal signal the process writes the frames of
// the crashing thread to stderr (the test's log), then, where gdb is installed, every thread's stack
// as gdb reads it from outside, and dies of the same signal. The script that runs the binary turns
// the raw frames into names (addr2line, c++filt). Left out under AddressSanitizer, which prints its
// own report.
//
//   int main(...) { pobitest::keepCrashStacks(); ... }

#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <execinfo.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pobitest {

namespace crash_detail {

inline char pid[24];
inline char gdb[64];

inline void say(const char* text) { (void)!write(2, text, strlen(text)); }

inline void sayNumber(long n) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = char('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < 23);
  char out[24];
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  out[count] = 0;
  say(out);
}

// Only calls that are safe in a signal handler: the heap may be what broke.
inline void onCrash(int sig) {
  say("\ncrash: signal ");
  sayNumber(sig);
  say(" (");
  say(sig == SIGSEGV ? "SIGSEGV" : sig == SIGABRT ? "SIGABRT" : sig == SIGBUS ? "SIGBUS" : sig == SIGFPE ? "SIGFPE" : "SIGILL");
  say(") in process ");
  say(pid);
  say("\ncrash: frames of the crashing thread\n");
  void* frames[128];
  const int count = backtrace(frames, 128);
  backtrace_symbols_fd(frames, count, 2);
  say("crash: end of frames\n");
  if (gdb[0]) {
    // Allowed to look in even where only ancestors may trace.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const pid_t child = fork();
    if (child == 0) {
      dup2(2, 1);
      // Without the heap checks the crashing process may run under.
      char path[] = "PATH=/usr/bin:/bin";
      char* const env[] = {path, nullptr};
      execle(gdb, "gdb", "-nx", "-batch", "-p", pid, "-ex", "thread apply all bt 80", static_cast<char*>(nullptr), env);
      _exit(127);
    }
    if (child > 0) {
      say("crash: every thread, as gdb reads it\n");
      // A gdb that hangs must not hold the run until its time-out.
      alarm(120);
      int status = 0;
      waitpid(child, &status, 0);
      say("crash: end of gdb\n");
    }
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace crash_detail

inline void keepCrashStacks() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  return;
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
  return;
#endif
  using namespace crash_detail;
  const long self = long(getpid());
  std::snprintf(pid, sizeof pid, "%ld", self);
  gdb[0] = 0;
  for (const char* path : {"/usr/bin/gdb", "/usr/local/bin/gdb"})
    if (access(path, X_OK) == 0) {
      std::snprintf(gdb, sizeof gdb, "%s", path);
      break;
    }
  // The first call loads what backtrace needs, so the one in the handler allocates nothing.
  void* warm[4];
  (void)backtrace(warm, 4);
  // A stack that overflowed still has room for the handler.
  static char altStack[1 << 16];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  sigaltstack(&ss, nullptr);
  struct sigaction action {};
  action.sa_handler = onCrash;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) sigaction(sig, &action, nullptr);
}

}  // namespace pobitest
