// The track clip record: the clip record with the placement keys in full
// mode, and in description mode the description of the original clip with
// this clip's times and effects.
#include <algorithm>

#include "base/text/Format.h"
#include "base/text/NumberText.h"
#include "project/RecordValues.h"
#include "project/sequence/TrackClip.h"

namespace {

// Leaves zero values out of the record. That loses nothing, because ReadParams falls back to 0 for
// the keys written this way; a key with another default must not use it.
void AppendIfSet(LStringA* text, const char* format, int64_t value) {
  if (value != 0) AppendFormatStringA(text, format, FormatArgs(value).data());
}

}  // namespace

void LTrackClip::WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                             const LClip* otherClip) const {
  if (!full) {
    const LClip* original = FindOriginal(project);
    // Without the original there is nothing to describe, and text stays as it was. Full mode does
    // not look the original up here and still writes its handle.
    if (!original) return;
    original->WriteParams(text, false, true, project, this);
    if (rawTimes) {
      const int32_t type = original->GetType();
      if (chain.HasKeyframedEffect()) AppendFormatStringA(text, "&in=%I64d&out=%I64d", FormatArgs(in, out).data());
      if (original->HasFreeLength()) AppendFormatStringA(text, "&duration=%I64d", FormatArgs(length).data());
      if (type == kClipAudio && chain.speed < 0) text->AppendText("&reverse");
      // The in point goes out under kqin because the plain in key above depends on a keyframed
      // effect. A fade of 500 with in 2000 gives "&fadeinduration=500&kqin=2000".
      if ((type == kClipAudio || type == kClipPlaceholderAudio) && fadeInDuration > 0)
        AppendFormatStringA(text, "&fadeinduration=%I64d&kqin=%I64d", FormatArgs(fadeInDuration, in).data());
    }
    text->Terminate();
    return;
  }
  WriteBaseParams(text, true, rawTimes, project, otherClip);
  // These keys are written even when 0, since ReadParams starts in and out from the clip's current
  // values, not from 0.
  AppendFormatStringA(text, "&horiginalclip=%I64d&offset=%I64d&in=%I64d&out=%I64d&hlinked=%I64d",
                      FormatArgs(originalClip, position, in, out, linkedClip).data());
  // Times are written whole (64-bit); values that fit 32 bits read the same
  // in any version.
  AppendIfSet(text, "&fadeinduration=%I64d", fadeInDuration);
  AppendIfSet(text, "&tlstart=%I64d", tlStart);
  AppendIfSet(text, "&tlend=%I64d", tlEnd);
  AppendIfSet(text, "&tlstartoff=%I64d", tlStartOff);
  AppendIfSet(text, "&tlendoff=%I64d", tlEndOff);
  if (suggestionFlags != 0) AppendFormatStringA(text, "&dsgtf=%u", FormatArgs(suggestionFlags).data());
  if (loopAudio) text->AppendText("&loopaudio=1");
  AppendIfSet(text, "&loopaudioend=%I64d", loopAudioEnd);
  text->Terminate();
}

void LTrackClip::ReadParams(const LParamMap& map) {
  // The length comes from the original clip, never from the record.
  const int64_t kept = length;
  ReadBaseParams(map);
  // Restored before in and out are read, so the record's points are set last, against the kept
  // length.
  SetLength(kept);

  RecordUnsigned(map, "horiginalclip", &originalClip);
  RecordClipTime(map, "offset", &position);
  MarkModified();
  int64_t value = in;
  RecordClipTime(map, "in", &value);
  SetIn(value);
  value = out;
  RecordClipTime(map, "out", &value);
  SetOut(value);
  RecordUnsigned(map, "hlinked", &linkedClip);
  fadeInDuration = RecordInt64(map, "fadeinduration", 0);
  // The key voll alone decides whether both sides are set. Values are thousandths, so 1500 becomes
  // a gain of 1.5, and a missing volr counts as 0.
  if (map.Has("voll"))
    SetVolume(static_cast<float>(RecordInt32(map, "voll", 0) * 0.001),
              static_cast<float>(RecordInt32(map, "volr", 0) * 0.001));
  tlStart = RecordInt64(map, "tlstart", 0);
  tlEnd = RecordInt64(map, "tlend", 0);
  tlStartOff = RecordInt64(map, "tlstartoff", 0);
  tlEndOff = RecordInt64(map, "tlendoff", 0);
  const char* flags = map.Get("dsgtf", nullptr);
  // Parsed as 64 bits and capped, because a plain cast would wrap: 4294967296 would turn into 0
  // and drop every flag.
  suggestionFlags = flags ? static_cast<uint32_t>(std::min<uint64_t>(StrToUInt64A(flags), UINT32_MAX)) : 0;
  loopAudio = map.GetBool("loopaudio", false);
  loopAudioEnd = RecordInt64(map, "loopaudioend", 0);
}
