// Test helpers for conditions reached by other threads or processes: poll
// until they hold, with a generous guard that only ends a failing test (never
// a time limit a loaded machine could miss).
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

inline constexpr uint32_t kEventuallyGuardMs = 20000;

template <typename Condition>
bool Eventually(Condition condition) {
  auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventuallyGuardMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > guard) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The state letter of a process from /proc ('Z' for a zombie nobody reaped),
// 0 when the process id is gone.
inline char ProcessState(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && stat.empty()) return 0;
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

inline char ProcessState(uint64_t pid) { return ProcessState(std::to_string(pid)); }
