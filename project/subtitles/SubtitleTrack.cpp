// Subtitle tracks: copies, the cue list and the track record.
#include "project/subtitles/SubtitleTrack.h"

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "project/RecordValues.h"
#include "project/file/RecordAppend.h"
#include "project/subtitles/SubtitleClip.h"

namespace {

constexpr uint64_t kNameBytes = 259;

LSubtitleClip* NextCue(const LSubtitleClip* clip) { return static_cast<LSubtitleClip*>(clip->next); }

}  // namespace

LSubtitleTrack::LSubtitleTrack() : handle(NewHandle()) {}

// Takes over the other track's handle value and leaves next null, so the copy belongs to no
// channel list until it is linked into one.
LSubtitleTrack::LSubtitleTrack(const LSubtitleTrack& other) : handle(other.handle) {
  name.Assign(other.name.c_str());
  LSubtitleClip* last = nullptr;
  for (const LSubtitleClip* c = other.clips; c; c = NextCue(c)) {
    auto* copy = static_cast<LSubtitleClip*>(c->Clone());
    if (!copy) continue;
    // Cuts any link the clone starts with, so that the copied list ends at its last cue.
    copy->next = nullptr;
    if (last)
      last->next = copy;
    else
      clips = copy;
    last = copy;
  }
}

LSubtitleTrack::~LSubtitleTrack() { ClearClips(); }

void LSubtitleTrack::WriteParams(LStringA* text) const {
  text->Clear();
  AppendInt64Param(text, "h=%I64d", handle);
  text->AppendText("&name=");
  AppendEncodedCut(text, name.c_str(), kNameBytes);
  text->Terminate();
}

void LSubtitleTrack::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  ReadParams(map);
}

void LSubtitleTrack::ReadParams(const LParamMap& map) {
  int64_t value = 0;
  if (RecordUnsigned(map, "h", &value)) handle = value;
  char16_t nameText[kMaxPath];
  map.GetTextUtf8AsWide("name", u"", nameText);
  name.Assign(nameText);
}

// The track owns the cue from here on. The cue must not be in another list, because its next is
// overwritten.
void LSubtitleTrack::PushClip(LSubtitleClip* clip) {
  if (!clip) return;
  clip->next = clips;
  clips = clip;
}

LSubtitleClip* LSubtitleTrack::FindClip(LHandle clipHandle) const {
  if (clipHandle == 0) return nullptr;
  for (LSubtitleClip* c = clips; c; c = NextCue(c))
    if (c->GetHandle() == clipHandle) return c;
  return nullptr;
}

LSubtitleClip* LSubtitleTrack::UnlinkClip(LHandle clipHandle) {
  LSubtitleClip* previous = nullptr;
  // previous trails c by one, so unlinking needs no second search; a null previous means the cue
  // is the head.
  for (LSubtitleClip* c = clips; c; previous = c, c = NextCue(c)) {
    if (c->GetHandle() != clipHandle) continue;
    if (previous)
      previous->next = c->next;
    else
      clips = NextCue(c);
    // The caller now owns a cue that no longer leads into this list.
    c->next = nullptr;
    return c;
  }
  return nullptr;
}

void LSubtitleTrack::ClearClips() {
  while (LSubtitleClip* c = clips) {
    clips = NextCue(c);
    delete c;
  }
}

void LSubtitleTrack::RemoveEmptySubtitles() {
  LSubtitleClip* previous = nullptr;
  LSubtitleClip* c = clips;
  while (c) {
    LSubtitleClip* following = NextCue(c);
    if (c->Text().IsEmpty()) {
      if (previous)
        previous->next = following;
      else
        clips = following;
      delete c;
    } else {
      // previous moves only past kept cues. With A, empty, empty, B, the first removal links A to
      // the second empty cue and the next one links A to B.
      previous = c;
    }
    c = following;
  }
}

void FreeSubtitleTrackList(LSubtitleTrack*& list) {
  while (LSubtitleTrack* t = list) {
    // The list head moves on before the delete, whose destructor also frees the track's cues.
    list = t->next;
    delete t;
  }
}
