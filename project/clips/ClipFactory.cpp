/*
 * Maps a clip type id to a newly allocated object of the matching clip class through one switch,
 * leaving its contents to be filled in by the caller, who receives the sole pointer to it.
 */
#include "project/clips/ClipFactory.h"

#include "base/containers/CheckedAlloc.h"
#include "project/clips/BlankClip.h"
#include "project/clips/ImageClip.h"
#include "project/clips/ImageSequenceClip.h"
#include "project/clips/JoinedClip.h"
#include "project/clips/PlaceholderClip.h"
#include "project/clips/SoundClip.h"
#include "project/clips/TextClip.h"
#include "project/clips/VideoClip.h"
#include "project/sequence/Sequence.h"

LClip* CreateClipOfType(int32_t type) {
  switch (type) {
    case kClipBlank: return CheckedNew<LBlankClip>();
    case kClipImage: return CheckedNew<LImageClip>();
    case kClipVideo: return CheckedNew<LVideoClip>();
    case kClipText: return CheckedNew<LTextClip>();
    case kClipAudio: return CheckedNew<LSoundClip>();
    case kClipSequence: return CheckedNew<LSequence>();
    case kClipPlaceholderVideo:
    // Two ids share this class, so the constructor is told which one was asked for.
    case kClipPlaceholderAudio: return CheckedNew<LPlaceholderClip>(type);
    case kClipImageSequence: return CheckedNew<LImageSequenceClip>();
    case kClipJoinedVideo: return CheckedNew<LJoinedClip>();
    default: return nullptr;
  }
}
