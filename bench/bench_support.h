#pragma once
// What every benchmark prints beside its figures: how busy the machine was, and percentiles of timings.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport {

// "1.20 0.80 0.50 on 8 cores": the load averages of /proc/loadavg and the number of cores.
inline std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  in >> one >> five >> fifteen;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f on %u cores", one, five, fifteen,
                std::thread::hardware_concurrency());
  return text;
}

struct Percentiles {
  double p50 = 0, p99 = 0;
  size_t n = 0;
};

inline Percentiles percentiles(std::vector<double> v) {
  Percentiles p;
  p.n = v.size();
  if (v.empty()) return p;
  std::sort(v.begin(), v.end());
  p.p50 = v[v.size() / 2];
  p.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
  return p;
}

// One line of timings in ms: p50, p99, the worst and the total, for `n` of `what`.
inline void printCosts(const char* label, const std::vector<double>& ms, const char* what) {
  const Percentiles p = percentiles(ms);
  double total = 0;
  for (double v : ms) total += v;
  std::printf("%s: p50 %.3f ms, p99 %.3f ms, worst %.3f ms, total %.0f ms for %zu %s\n", label, p.p50, p.p99,
              ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), total, p.n, what);
}

}  // namespace benchsupport
