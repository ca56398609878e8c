/*
 * Finds which desktop entry handles web pages by searching the mimeapps.list files in a fixed
 * order and stopping at the first hit. The search goes from the user's configuration folder to the
 * system configuration folders, then the user's data folder and the system data folders. In each
 * folder the files specific to the current desktop come before the general one. The result is
 * written straight into the caller's buffer by the innermost file reader, and true is passed back
 * up through every level.
 */
#include "platform/DefaultBrowser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPathCapacity = 4096;

// The value of key in the [Default Applications] group of one file: the first
// entry of its ';' list.
bool LookUpDefault(const char* file, const char* key, char* out, size_t capacity) {
  FILE* f = std::fopen(file, "re");
  if (!f) return false;
  char* line = nullptr;
  size_t size = 0;
  ssize_t n;
  bool inGroup = false, found = false;
  size_t keyLength = std::strlen(key);
  while (!found && (n = getline(&line, &size, f)) >= 0) {
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    if (line[0] == '[') {
      inGroup = std::strcmp(line, "[Default Applications]") == 0;
      continue;
    }
    // This matches only a prefix; the '=' test below rejects longer keys. For "text/html", a line
    // "text/html5=a.desktop" stops at '5' and is skipped.
    if (!inGroup || std::strncmp(line, key, keyLength) != 0) continue;
    const char* p = line + keyLength;
    while (*p == ' ') ++p;
    if (*p++ != '=') continue;
    while (*p == ' ' || *p == ';') ++p;
    size_t k = std::strcspn(p, "; ");
    // An empty entry, or one that leaves no room for the terminator, is passed over and the search
    // goes on. "a.desktop;b.desktop" gives k = 9, so it needs a capacity of at least 10.
    if (k > 0 && k < capacity) {
      std::memcpy(out, p, k);
      out[k] = 0;
      found = true;
    }
  }
  std::free(line);
  std::fclose(f);
  return found;
}

// Calls look(folder) for each folder of a ':' list.
template <typename Look>
bool ForEachFolder(const char* list, Look look) {
  while (list && *list) {
    size_t k = std::strcspn(list, ":");
    char folder[kPathCapacity];
    // Relative, empty and overlong folders are skipped without ending the walk.
    if (k > 0 && k < sizeof folder && list[0] == '/') {
      std::memcpy(folder, list, k);
      folder[k] = 0;
      if (look(folder)) return true;
    }
    list += k;
    if (*list == ':') ++list;
  }
  return false;
}

// Looks the key up in "<folder><suffix>desktop-mimeapps.list" for each
// current desktop, then in "<folder><suffix>mimeapps.list".
bool LookUpInFolder(const char* folder, const char* suffix, const char* key, char* out, size_t capacity) {
  char path[kPathCapacity];
  // A colon-separated list: "ubuntu:GNOME" tries ubuntu-mimeapps.list, then gnome-mimeapps.list.
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  while (desktops && *desktops) {
    size_t k = std::strcspn(desktops, ":");
    char name[256];
    if (k > 0 && k < sizeof name) {
      for (size_t i = 0; i < k; ++i) {
        char c = desktops[i];
        name[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      }
      name[k] = 0;
      int m = std::snprintf(path, sizeof path, "%s%s%s-mimeapps.list", folder, suffix, name);
      // snprintf returns the full length it wanted, so a truncated path is never opened.
      if (m > 0 && static_cast<size_t>(m) < sizeof path && LookUpDefault(path, key, out, capacity)) return true;
    }
    desktops += k;
    if (*desktops == ':') ++desktops;
  }
  int m = std::snprintf(path, sizeof path, "%s%smimeapps.list", folder, suffix);
  return m > 0 && static_cast<size_t>(m) < sizeof path && LookUpDefault(path, key, out, capacity);
}

const char* EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && value[0] ? value : fallback;
}

bool LookUp(const char* key, char* out, size_t capacity) {
  char home[kPathCapacity] = "";
  const char* homeDir = std::getenv("HOME");
  auto inFolder = [&](const char* suffix) {
    // The inner lambda copies what it captures because suffix is a parameter that ends when the
    // outer lambda returns.
    return [=](const char* folder) { return LookUpInFolder(folder, suffix, key, out, capacity); };
  };
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The folder under HOME is used only when the variable is unset or not absolute, not when its
  // files lack the key.
  if (config && config[0] == '/') {
    if (inFolder("/")(config)) return true;
  } else if (homeDir && std::snprintf(home, sizeof home, "%s/.config", homeDir) > 0 && inFolder("/")(home)) {
    return true;
  }
  if (ForEachFolder(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg"), inFolder("/"))) return true;
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') {
    if (inFolder("/applications/")(data)) return true;
  } else if (homeDir && std::snprintf(home, sizeof home, "%s/.local/share", homeDir) > 0 &&
             inFolder("/applications/")(home)) {
    return true;
  }
  return ForEachFolder(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), inFolder("/applications/"));
}

}  // namespace

bool PlatformDefaultBrowser(char* desktopId, size_t capacity) {
  if (capacity > 0) desktopId[0] = 0;
  // The http key is tried in all folders before text/html is tried in any.
  return LookUp("x-scheme-handler/http", desktopId, capacity) || LookUp("text/html", desktopId, capacity);
}
