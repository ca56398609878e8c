/*
 * Sorts paths into kinds by comparing their extension with fixed tables, and replaces a shortcut
 * with the path it points to. The table tests share one route: GetPathExtension cuts out the
 * extension, then the entries are compared without regard to case until one matches. Writing tags
 * and resolving shortcuts also ask the file system. No state is kept between calls.
 */
#include "mainwindow/MediaFileTypes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/text/CharsetConversion.h"
#include "app/TextCompare.h"
#include "media/ContentProbe.h"

namespace {

bool SameNoCase(const char16_t* a, const char16_t* b) { return EqualsNoCaseW(a, b); }

// N is deduced from the table, so entries can be added without keeping a count. A null path or one
// without an extension yields empty text and matches nothing.
template <size_t N>
bool InTable(const char16_t* path, const char16_t* const (&table)[N]) {
  char16_t extension[260];
  GetPathExtension(path, extension);
  if (!extension[0]) return false;
  for (const char16_t* entry : table) {
    if (SameNoCase(extension, entry)) return true;
  }
  return false;
}

// Entries keep their leading dot because GetPathExtension returns it too.
const char16_t* const kTagWritable[] = {u".asf", u".wmv", u".wma", u".avi", u".wav", u".xvid", u".divx",
                                        u".mp4", u".m4v", u".mov", u".ogv", u".mkv", u".webm"};
// A match does not rule out video: .mov and .mp4 stand here as well as in kTagWritable.
const char16_t* const kAudio[] = {u".aifc", u".caf", u".moh", u".qcp", u".wav", u".mp2",  u".mp3",
                                  u".ogg",  u".wma", u".aif", u".aiff", u".au", u".mpc",  u".ra",
                                  u".ram",  u".rmj", u".shn", u".spx", u".voc", u".wv",   u".flac",
                                  u".aac",  u".gsm", u".m4a", u".m4r", u".amr", u".ape",  u".cda",
                                  u".mov",  u".vox", u".raw", u".mp4", u".opus", u".weba"};
const char16_t* const kSubtitle[] = {u".srt", u".ssa", u".ass", u".vtt"};
const char16_t* const kProject[] = {u".kqj"};

// The file URL of a desktop entry of type Link, as a local path; empty
// when the file is not one.
std::string DesktopLinkTarget(const char* file) {
  std::ifstream in(file);
  std::string line;
  bool isLink = false;
  std::string url;
  while (std::getline(in, line)) {
    if (line == "Type=Link") isLink = true;
    // A later URL line replaces an earlier one.
    if (line.rfind("URL=", 0) == 0) url = line.substr(4);
  }
  if (!isLink || url.rfind("file://", 0) != 0) return {};
  std::string path;
  for (size_t i = 7; i < url.size(); ++i) {
    // A '%' without two characters after it is copied as it stands.
    if (url[i] == '%' && i + 2 < url.size()) {
      path += static_cast<char>(std::strtol(url.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

}  // namespace

void GetPathExtension(const char16_t* path, char16_t* out) {
  out[0] = 0;
  if (!path) return;
  const char16_t* dot = nullptr;
  for (const char16_t* p = path; *p; ++p) {
    // A separator drops any dot seen so far, so "/a.b/c" has no extension.
    if (*p == u'/' || *p == u'\\') dot = nullptr;
    if (*p == u'.') dot = p;
  }
  if (!dot) return;
  int n = 0;
  // Stops at 259 units to leave room for the terminator.
  for (; dot[n] && n < 259; ++n) out[n] = dot[n];
  out[n] = 0;
}

bool IsTagWritableExtension(const char16_t* extension) {
  if (!extension || !extension[0]) return false;
  for (const char16_t* entry : kTagWritable) {
    if (SameNoCase(extension, entry)) return true;
  }
  return false;
}

bool CanWriteMediaTags(const char16_t* path) {
  LUtf8Buf narrow(path);
  struct stat info;
  if (stat(narrow.text, &info) != 0) return false;
  if (access(narrow.text, W_OK) != 0) return false;
  char16_t extension[260];
  GetPathExtension(path, extension);
  return IsTagWritableExtension(extension);
}

bool HasAudioFileExtension(const char16_t* path) { return InTable(path, kAudio); }

bool IsImportableExtension(const char16_t* path) {
  char16_t extension[260];
  GetPathExtension(path, extension);
  return extension[0] && IsVideoFileExtension(extension);
}

bool HasSubtitleFileExtension(const char16_t* path) { return InTable(path, kSubtitle); }
bool HasProjectFileExtension(const char16_t* path) { return InTable(path, kProject); }

void ResolveShortcutInPlace(char16_t* path) {
  char16_t extension[260];
  GetPathExtension(path, extension);
  if (!SameNoCase(extension, u".lnk")) return;
  LUtf8Buf narrow(path);
  std::string target;
  struct stat info;
  // lstat looks at the link itself; stat would follow it and S_ISLNK could not be true.
  if (lstat(narrow.text, &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      char resolved[PATH_MAX];
      // realpath fails on a dangling link, which leaves the target empty.
      if (realpath(narrow.text, resolved)) target = resolved;
    } else if (S_ISREG(info.st_mode)) {
      target = DesktopLinkTarget(narrow.text);
    }
  }
  // A target that is gone is no file.
  if (!target.empty() && stat(target.c_str(), &info) != 0) target.clear();
  // A UTF-16 unit takes at most three bytes of UTF-8, so 780 bytes or more cannot fit 260 units
  // with the terminator.
  if (target.size() >= 260 * 3 || Utf8ToWideMaxPath(path, target.c_str()) <= 0) path[0] = 0;
}
