#include "platform/UserDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/NativePath.h"

namespace {

std::string HomeOfUser() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  char buffer[4096];
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// The value of one user-dirs.dirs line: a quoted text that is either
// absolute or starts with "$HOME"; shell escapes are only "\" before a
// character. Empty for anything else (the file is written by the desktop's
// own tool, so other forms are not guessed at).
std::string LineValue(const char* text, const std::string& home) {
  if (*text != '"') return {};
  ++text;
  std::string value;
  if (std::strncmp(text, "$HOME", 5) == 0) {
    value = home;
    text += 5;
  } else if (*text != '/') {
    return {};
  }
  for (; *text && *text != '"'; ++text) {
    if (*text == '\\' && text[1]) ++text;
    value.push_back(*text);
  }
  if (*text != '"') return {};
  return value;
}

std::string FromConfigFile(const char* key, const std::string& home) {
  std::string path;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/')
    path = config;
  else if (!home.empty())
    path = home + "/.config";
  else
    return {};
  path += "/user-dirs.dirs";
  FILE* f = std::fopen(path.c_str(), "re");
  if (!f) return {};
  std::string name = std::string("XDG_") + key + "_DIR=";
  std::string found;
  char line[8192];
  while (std::fgets(line, sizeof line, f)) {
    size_t length = std::strlen(line);
    while (length && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (std::strncmp(p, name.c_str(), name.size()) != 0) continue;
    // A later line wins, as in the shell that sources the file.
    found = LineValue(p + name.size(), home);
  }
  std::fclose(f);
  return found;
}

}  // namespace

bool PlatformGetUserDir(const char* key, char16_t* out, size_t n) {
  if (out && n) out[0] = 0;
  if (!key || !out || !n) return false;
  std::string home = HomeOfUser();
  std::string folder = FromConfigFile(key, home);
  if (folder.empty()) {
    std::string variable = std::string("XDG_") + key + "_DIR";
    const char* fromEnvironment = std::getenv(variable.c_str());
    if (fromEnvironment && fromEnvironment[0]) folder = fromEnvironment;
  }
  if (folder.empty()) folder = home;
  if (folder.empty()) return false;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return NativeToWide(folder.c_str(), out, n);
}
