#include <cstring>

#include "base/BufferedFile.h"
#include "media/containers/AviProbes.h"
#include "media/ffmpeg/FfmpegMediaReader.h"

namespace {

// The extension from the last '.' after the last separator, lower-cased,
// into 260 units; empty without one.
void LowerExtension(const char16_t* path, char16_t out[260]) {
  const char16_t* dot = nullptr;
  for (const char16_t* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') dot = nullptr;
    if (*p == '.') dot = p;
  }
  int n = 0;
  for (const char16_t* p = dot; p && *p && n < 259; ++p) out[n++] = *p >= 'A' && *p <= 'Z' ? *p + 32 : *p;
  out[n] = 0;
}

bool Equals(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

bool IsFfmpegCandidateFile(const char16_t* path) {
  if (!path) return false;
  char16_t ext[260];
  LowerExtension(path, ext);
  if (Equals(ext, u".wpp") || Equals(ext, u".jp2") || Equals(ext, u".tif")) return false;
  if (Equals(ext, u".ram")) {
    LBufferedFile file;
    uint8_t head[4];
    return file.Open(path, 0) && file.Read(head, 4) == 4 && head[0] == '.' && (head[1] == 'R' || head[1] == 'r');
  }
  if (Equals(ext, u".avi")) {
    // TechSmith screen captures are left to a reader that decodes them.
    LAviHeaderInfo info;
    ReadAviHeaderInfo(&info, path);
    return info.videoHandler != ('T' | 'S' << 8 | 'C' << 16 | static_cast<uint32_t>('C') << 24);
  }
  return true;
}
