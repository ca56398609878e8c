// Test helpers for conditions reached by other threads or processes: poll
// until they hold, with a generous guard that only ends a failing test (never
// a time limit a loaded machine could miss).
#pragma once

#include <fcntl.h>
#include <unistd.h>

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
  // read(2), not a stream: a process that ends while its file is read makes
  // the read fail (ESRCH), which a stream would throw as an exception.
  int fd = open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[1024];
  ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  if (n <= 0) return 0;
  std::string stat(buffer, static_cast<size_t>(n));
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

inline char ProcessState(uint64_t pid) { return ProcessState(std::to_string(pid)); }
