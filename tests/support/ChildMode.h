// Lets a test program serve as its own child process. Started as
// "<program> --test-child <mode> [arguments...]", a static initializer runs
// the mode before main (so before GoogleTest writes anything to standard
// output) and ends the process with the mode's result.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct TestChildMode {
  const char* name;
  int (*run)(const std::vector<std::string>& arguments);  // the arguments after the mode
};

// The path of the running test program.
inline std::string TestProgramPath() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// The arguments this process was started with, argument 0 included.
inline std::vector<std::string> TestProgramArguments() {
  std::vector<std::string> arguments;
  int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return arguments;
  std::string all;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(n));
  close(fd);
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return arguments;
}

// Call from a static initializer with a table ended by {nullptr, nullptr}.
// Returns when the process was not started as a child. A program has one
// table: a mode missing from it ends the process with 99.
inline void RunTestChildModeIfAsked(const TestChildMode* modes) {
  std::vector<std::string> arguments = TestProgramArguments();
  if (arguments.size() < 3 || arguments[1] != "--test-child") return;
  std::vector<std::string> rest(arguments.begin() + 3, arguments.end());
  for (const TestChildMode* mode = modes; mode->name; ++mode) {
    if (arguments[2] == mode->name) {
      int code = mode->run(rest);
      std::fflush(nullptr);
      _exit(code);
    }
  }
  _exit(99);
}
