#pragma once
// What every benchmark prints beside its figures: how busy the machine was.

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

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

}  // namespace benchsupport
