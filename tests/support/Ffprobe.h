// Test helper: runs Debian's ffprobe on a file and returns what it prints,
// so tests can let an independent reader judge the files we write. The
// tests fail (not skip) when ffprobe is missing: scripts/deps.sh installs it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

// The full path of ffprobe found on PATH, or empty.
inline std::string FindFfprobe() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/ffprobe";
    struct stat st;
    if (end > start && stat(candidate.c_str(), &st) == 0 && (st.st_mode & S_IXUSR)) return candidate;
    start = end + 1;
  }
  return "";
}

// ffprobe's output for the arguments (given before the file), with its
// warnings and errors.
inline std::string RunFfprobe(const std::string& arguments, const std::string& file) {
  std::string ffprobe = FindFfprobe();
  if (ffprobe.empty()) {
    ADD_FAILURE() << "ffprobe is not on the PATH; install Debian's ffmpeg package (scripts/deps.sh does)";
    return "";
  }
  std::string command = "'" + ffprobe + "' -v error " + arguments + " '" + file + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}
