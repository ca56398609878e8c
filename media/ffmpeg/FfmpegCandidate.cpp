/*
 * Decides from a path whether FFmpeg should be tried on a file, mostly by extension; only .ram and
 * .avi files are opened to look inside.
 */
#include <cstring>

#include "base/files/BufferedFile.h"
#include "base/files/Paths.h"
#include "base/text/TextCompare.h"
#include "media/containers/AviProbes.h"
#include "media/ffmpeg/FfmpegMediaReader.h"

bool IsFfmpegCandidateFile(const char16_t* path) {
  if (!path) return false;
  char16_t ext[260];
  GetLowerFileExtension(ext, path);
  if (TextEquals(ext, u".wpp") || TextEquals(ext, u".jp2") || TextEquals(ext, u".tif")) return false;
  if (TextEquals(ext, u".ram")) {
    LBufferedFile file;
    uint8_t head[4];
    return file.Open(path, 0) && file.Read(head, 4) == 4 && head[0] == '.' && (head[1] == 'R' || head[1] == 'r');
  }
  if (TextEquals(ext, u".avi")) {
    // TechSmith screen captures are left to a reader that decodes them.
    LAviHeaderInfo info;
    ReadAviHeaderInfo(&info, path);
    // The code is built with its first letter in the lowest byte, as an AVI FOURCC reads as a
    // little-endian number.
    return info.videoHandler != ('T' | 'S' << 8 | 'C' << 16 | static_cast<uint32_t>('C') << 24);
  }
  return true;
}
