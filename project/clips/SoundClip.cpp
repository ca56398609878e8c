// Sound clips.
#include "project/clips/SoundClip.h"

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "project/ClipAudioServices.h"
#include "project/RecordValues.h"
#include "project/file/RecordAppend.h"

LClip* LSoundClip::Clone() const { return CheckedNew<LSoundClip>(*this); }

LAudioSourceRef LSoundClip::CreateAudioSource(LProject*) {
  LAudioSourceRef stream = CreateClipChainAudioSource(handle, audioInfo, in, out, chain);
  // An empty result from the effect chain is replaced by the silent source, so a clip whose audio
  // cannot be opened still takes part in playback.
  return stream.get() ? stream : LAudioSourceRef(GetSilentAudioSource());
}

void LSoundClip::SetAudioCacheInfo(const LAudioInfo& info) {
  savedAudioInfo = info;
  // Only the first cache entry supplies the id and frame count; a record without entries leaves
  // the two earlier values standing.
  if (const LAudioCacheEntry* first = savedAudioInfo.segments) {
    savedAudioCacheId = static_cast<int16_t>(first->cacheId);
    savedAudioFrames = first->frameCount;
  }
}

void LSoundClip::AppendOwnKeys(LStringA* text) const {
  AppendInt64Param(text, "&hlinked=%I64d", linkedClip);
  // -1 stands for no stream index and is also what ReadParams takes for a missing key, so leaving
  // it out loses nothing.
  if (audioStreamIndex != -1) AppendIntParam(text, "&soundstreamindex=%i", audioStreamIndex);
  if (isBackgroundSound) text->AppendText("&isbackgroundsound=1");
  text->Terminate();
}

void LSoundClip::WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                             const LClip* otherClip) const {
  if (full) {
    LFileClip::WriteParams(text, full, rawTimes, project, otherClip);
    return;
  }
  // What a sound clip shows is its file and stream alone.
  text->Clear();
  WriteFileFacts(text);
  // Unlike AppendOwnKeys, this writes the index even when it is -1.
  AppendIntParam(text, "&soundstreamindex=%d", audioStreamIndex);
  text->Terminate();
}

void LSoundClip::ReadParams(const LParamMap& map) {
  LFileClip::ReadParams(map);
  int64_t linked = 0;
  // The link changes only when the key can be read; the two fields below fall back to -1 and false
  // instead.
  if (RecordUnsigned(map, "hlinked", &linked)) linkedClip = linked;
  audioStreamIndex = RecordInt32(map, "soundstreamindex", -1);
  isBackgroundSound = map.GetBool("isbackgroundsound", false);
}

// Index 0 and 1 must mean the same here and in GetInfoValue; any other index gives an empty string
// in both.
void LSoundClip::GetInfoName(int32_t index, LStringW* name) const {
  name->Assign(index == 0 ? u"Audio channels" : index == 1 ? u"Audio sample rate (Hz)" : u"");
}

void LSoundClip::GetInfoValue(int32_t index, LStringW* value) const {
  value->Clear();
  if (index == 0) AppendFormatString(value, u"%u", FormatArgs(static_cast<uint32_t>(channels)).data());
  if (index == 1) AppendFormatString(value, u"%d", FormatArgs(sampleRate).data());
  value->Terminate();
}
