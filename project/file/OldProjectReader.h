// The reader of ".kqj" texts of versions below 7, read only: it rebuilds
// the project in today's model, mapping the old records, effect numbers and
// sound processes onto today's clip kinds, effects and parameters, and
// places the clips on the timeline itself. Also the two mappings on their
// own: old video effects and old sound processes.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"

class LClip;
class LEffect;
class LProgressSink;
class LProject;
struct LProjectLoadContext;

// 0 loaded, 1 cancelled, 2 failed (a media file is missing, or memory ran
// out: then the sink's error text says so). The project
// is emptied first; on 1 and 2 it holds what was built.
int32_t ReadOldProjectFile(LProject& project, LProgressSink& progress, LProjectLoadContext& context);

// Appends to the clip's chain the effects an old effect number describes
// with its parameter text; number 20 sets the clip's speed instead. With
// keep false (the clip is no track clip of an existing media clip) the made
// effects are destroyed. width and height: the media's frame size (crops
// need both). False when nothing was applied.
bool ApplyOldEffect(LClip& clip, int32_t oldNumber, const char* data, int32_t width, int32_t height, bool keep);

// The audio effect an old sound process describes ("type" and its integer
// parameters); null for a type that names none of the eight processes.
LEffect* MapOldSoundProcess(const char* data);

// The clip kind of a "files" line: from its "type" (0 video, 1 sound, 2
// image, 4 blank) or, without one, from the stored text, which loses its
// prefix in *described; 0 for a type of no known kind.
int32_t OldFileLineKind(const LParamMap& line, LStringW* described);
