// Adding the clips of another project file to the open project: its media
// clips, sequences and what is placed in them, each with a new handle (the
// file's handles translated so the imported objects refer to one another as
// they did in the file) and fresh render-cache ids. Nothing of the open
// project is replaced.
#pragma once

#include <cstdint>

class LProgressSink;
class LProject;

// The file to import; the caller has read it and checked its version.
struct LClipImportSource {
  const char* text = nullptr;  // need not be NUL-terminated
  uint64_t length = 0;
  int32_t version = 0;
  const char16_t* path = nullptr;  // relative media paths are resolved against its folder
  void* applicationContext = nullptr;
  void* ownerWindow = nullptr;
};

// Versions 7 and later; lower versions go to ImportOldProjectClips. 0 done,
// 1 cancelled (what was added stays), 2 failed.
int32_t ImportProjectClips(LProject& project, LProgressSink& progress, const LClipImportSource& source);
// Versions below 7; later versions go to ImportProjectClips. 2 when the
// "filefolders", "folders" or "clips" line does not parse.
int32_t ImportOldProjectClips(LProject& project, LProgressSink& progress, const LClipImportSource& source);
