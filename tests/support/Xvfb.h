// An Xvfb of a test's own on a free display number (the server picks the
// number and writes it to a descriptor), 1280 x 1024 at 24 bits, kept up
// when its last client leaves (a reset then would refuse the next
// connection for a moment, which a test reconnecting at once meets), and the X
// tools the tests drive it with (xdotool, xwd), started from an argument
// vector with the test's environment.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace xvfb_test {

// Starts the program; its standard output goes to outputPath when given.
// A program that may outlive the test (a server, a tool that stays in the
// background) is started detached: its output goes nowhere, so it can never
// keep the test run's own output open after the test has ended.
// -1 when it cannot be started.
inline pid_t SpawnTool(const std::vector<std::string>& arguments, const std::string& outputPath = "",
                       int descriptorThree = -1, bool detached = false) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (descriptorThree >= 0) posix_spawn_file_actions_adddup2(&actions, descriptorThree, 3);
  if (!outputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  } else if (detached) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (detached) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit code (128 + the signal for a killed one); -1 for no process.
inline int WaitTool(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Straight BGRA of an xwd capture of the X window; empty when it fails.
inline std::vector<uint8_t> Xwd(uint64_t xid, const std::string& path, int* width, int* height) {
  char id[32];
  std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(xid));
  if (WaitTool(SpawnTool({"xwd", "-silent", "-id", id, "-out", path})) != 0) return {};
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto field = [&](size_t i) {
    const uint8_t* p = bytes.data() + i * 4;
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  };
  if (bytes.size() < 100) return {};
  uint32_t headerSize = field(0), w = field(4), h = field(5), byteOrder = field(7), bitsPerPixel = field(11),
           bytesPerLine = field(12), colours = field(19);
  size_t start = headerSize + colours * 12;
  if (bitsPerPixel != 32 || byteOrder != 0 || bytes.size() < start + static_cast<size_t>(bytesPerLine) * h) return {};
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = bytes.data() + start + static_cast<size_t>(y) * bytesPerLine + x * 4;
      uint8_t* o = out.data() + (static_cast<size_t>(y) * w + x) * 4;
      o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = 255;
    }
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return out;
}

class LXvfb {
 public:
  ~LXvfb() { Stop(); }
  bool Start() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_ = SpawnTool({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, "", fds[1],
                    true);
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&wait, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    return true;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      WaitTool(pid_);
    }
    pid_ = -1;
  }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace xvfb_test
