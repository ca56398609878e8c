// The reader of ".kqj" project texts of versions 7 to 13: it empties a
// project and rebuilds from the text its folders, clips (importing their
// media), tracks, track clips, subtitles, transitions, effect chains,
// groups, bookmarks, export settings, tags, wizard flag and cache id,
// repairing what older versions wrote differently.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "base/text/Strings.h"
#include "project/Handles.h"
#include "project/file/RecordLists.h"

class LProgressSink;
class LProject;

// A clip's media file that a load could not find. The clip stays in the
// project with its record and path, so that a relink can fill it and a save
// keeps the path.
struct LMissingMedia {
  char16_t path[kMaxPath] = {};
  LHandle clip = 0;
};

// What the open command hands to the reader, and the flags it gets back.
struct LProjectLoadContext {
  LProject* project = nullptr;
  void* applicationContext = nullptr;   // owns the job queue; passed to the import
  const LPathReplacement* replacements = nullptr;  // an empty new path leaves the clip out
  const char* text = nullptr;           // the whole file (need not end in NUL)
  uint64_t length = 0;
  int32_t version = 13;
  bool unsupportedTransitions = false;  // set when a transition type could not be loaded
  bool unsupportedEffects = false;      // set when an effect of a chain was dropped
  void* ownerWindow = nullptr;          // for the import's questions
  // Filled by the load: each clip whose media file was not found, in file
  // order (the load still succeeds).
  LArray<LMissingMedia> missingMedia;
};

// 0 done, 1 cancelled (the sink said so, or an import was cancelled), 2
// failed (fewer than two tracks, no export settings record, or memory ran
// out while a section was read: nothing is given with parts missing); the
// reason goes to the sink's error text. On 1 and 2
// the project holds what was built so far and the caller discards it. The
// render-cache ids that the load made stale are appended to staleIds.
int32_t ReadProjectFile(LProject& project, LProgressSink& progress, LProjectLoadContext& context,
                        LArray<uint16_t>& staleIds);
