// Opening a ".kqj" file in its two stages: the open stage reads and
// validates the file into memory; the load stage hands the text to the
// reader of its version and attaches the project to its render cache
// folder (a fresh id when it has none), then renews its cache ids.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LProgressSink;
class LProject;
struct LProjectLoadContext;

// A file larger than this is not a project (it is refused before it is read).
inline constexpr uint64_t kMaxProjectFileSize = uint64_t{256} << 20;
// The render cache's folder of sound analyses, never cleaned with the others.
inline constexpr char16_t kSoundCacheFolderName[] = u"RoduvidoSoundCache";

struct LProjectFileBuffer {
  char16_t path[kMaxPath] = {};
  LStringA text;         // the whole file, NUL-terminated
  int32_t version = -1;  // -1 until the version line was read
  // The text does not match its checksum line (or has none): the file was
  // cut or changed outside the program. The user must be told before it is
  // loaded; the open stage records it in the program's log.
  bool damaged = false;
};

// 0 read and accepted (the version stored; see damaged), 1 cancelled, 2
// refused (the reason went to the sink's error text).
int32_t OpenProjectFile(LProgressSink& progress, LProjectFileBuffer& file);

// The reader of the context's version fills the project; then the cache id
// (a fresh one when it is 0), its folder, the video cache hand-over and the
// cache-id renewal. 0 done, 1 cancelled, 2 failed.
int32_t LoadProjectBody(LProject& project, LProgressSink& progress, LProjectLoadContext& context);

// Deletes every sub-folder of the cache root that holds no bytes, except the
// sound cache folder (made when missing); links are never followed. 1 when
// cancelled between deletions, else 0.
int32_t CleanCacheRoot(LProgressSink& progress, const char16_t* root);

// The file name for the progress text, at most 41 characters ("..." ends a
// longer one).
void ShortenNameForDisplay(const char16_t* path, char16_t* out);
