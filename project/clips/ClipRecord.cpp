// The clip record: the base keys every kind's record starts with, in full
// mode (the project file) and description mode (comparing what clips show).
#include <cmath>

#include "base/text/CharsetConversion.h"
#include "base/text/Escape.h"
#include "base/text/Format.h"
#include "project/ClipServices.h"
#include "project/ClipSwitches.h"
#include "project/RecordValues.h"
#include "project/clips/Clip.h"

namespace {

void AppendEncodedKey(LStringA* text, const char* key, const LStringW& value) {
  text->AppendText(key);
  LUtf8Buf utf8(value);
  UrlEncodeAppendA(text, utf8.text);
}

// Title and placeholder kinds write type 0 and their type as "newtype", so
// that older readers which do not know them skip them.
bool WritesNewType(int32_t type) {
  return type == kClipTitle || type == kClipPlaceholderVideo || type == kClipPlaceholderAudio;
}

}  // namespace

void LClip::WriteRecord(LStringA* text) const {
  WriteParams(text, true, true, nullptr, nullptr);
  text->AppendChar('\n');
  text->Terminate();
}

int32_t LClip::ReadRecord(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  ReadParams(map);
  return 0;
}

void LClip::WriteBaseParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                            const LClip* otherClip) const {
  text->Clear();
  if (full) {
    // Handles and times are 64-bit values and written whole.
    AppendFormatStringA(text, "h=%I64d", FormatArgs(handle).data());
    if (WritesNewType(typeId))
      AppendFormatStringA(text, "&type=%i&newtype=%i", FormatArgs(0, typeId).data());
    else
      AppendFormatStringA(text, "&type=%i", FormatArgs(typeId).data());
    if (sphereOn) text->AppendText("&sphen=1");
    if (sphereHorizontal != 0) AppendFormatStringA(text, "&sphho=%i", FormatArgs(sphereHorizontal).data());
    if (sphereVertical != 0) AppendFormatStringA(text, "&sphve=%i", FormatArgs(sphereVertical).data());
    if (!name.IsEmpty()) AppendEncodedKey(text, "&name=", name);
    if (!note.IsEmpty()) AppendEncodedKey(text, "&note=", note);
    AppendFormatStringA(text, "&hfolder=%I64d&in=%I64d&out=%I64d&duration=%I64d",
                        FormatArgs(folder, in, out, out - in).data());
    AppendFormatStringA(text, "&thumbpos=%I64d", FormatArgs(GetThumbnailTime()).data());
    if (cacheIdWithEffects != 0) {
      AppendFormatStringA(text, "&vch=%i", FormatArgs(int32_t{cacheIdWithEffects}).data());
      if (cacheWithEffectsFullSize) text->AppendText("&vchhd=1");
    }
    if (cacheIdNoEffects != 0) {
      AppendFormatStringA(text, "&vchnoeffects=%i", FormatArgs(int32_t{cacheIdNoEffects}).data());
      if (cacheNoEffectsFullSize) text->AppendText("&vchnoeffectshd=1");
    }
    if (savedAudioCacheId != -2 && IsSavedAudioKeysSwitchOn())
      AppendFormatStringA(text, "&hclaw=%i&lenclaw=%I64d",
                          FormatArgs(int32_t{static_cast<uint16_t>(savedAudioCacheId)}, savedAudioFrames).data());
  } else {
    // A clip placed on a track is described by its own times and effects.
    const LClip& timed = otherClip ? *otherClip : *this;
    if (rawTimes)
      WriteDescription(text, true, timed.chain, timed.in, timed.out, timed.length);
    else
      WriteDescription(text, false, timed.chain, timed.GetPlayedIn(), timed.GetPlayedOut(), timed.GetPlayedLength());
  }
  if (fromLibrary) text->AppendText("&qvxlibrary=1");
  text->Terminate();
}

void LClip::WriteDescription(LStringA* text, bool rawTimes, const LEffectChain& descriptionChain, int64_t descIn,
                             int64_t descOut, int64_t descLength) const {
  if (rawTimes) {
    LStringA chainText = LStringA::WithCapacity(1024);
    descriptionChain.WriteRecord(&chainText, true);
    AppendFormatStringA(text, "type=%d&duration=%I64d&effect=%U",
                        FormatArgs(typeId, descLength, chainText).data());
    if (descriptionChain.HasKeyframedEffect())
      AppendFormatStringA(text, "&in=%I64d&out=%I64d", FormatArgs(descIn, descOut).data());
  } else {
    // A changed speed plays the whole video file, whose length then counts.
    double s = descriptionChain.speed;
    if (typeId == kClipVideo && std::fabs(s - 1.0) > kSpeedTolerance && std::fabs(s + 1.0) > kSpeedTolerance) {
      int64_t fileLength = 0;
      if (GetVideoFileLength(GetMediaPath(), &fileLength)) descLength = fileLength;
    }
    AppendFormatStringA(text, "type=%d&duration=%I64d", FormatArgs(typeId, descLength).data());
  }
  text->Terminate();
}

void LClip::ReadBaseParams(const LParamMap& map) {
  RecordUnsigned(map, "h", &handle);

  // The whole name is converted and then cut to 259 characters, so that no
  // character is broken and a name written by this version reads back whole.
  char16_t nameText[kMaxPath];
  map.GetTextUtf8AsWide("name", u"", nameText);
  name.Assign(nameText);

  const char* noteText = map.Get("note", nullptr);
  if (noteText && *noteText)
    note.SetUtf8(noteText);
  else
    note.Clear();

  RecordUnsigned(map, "hfolder", &folder);
  int64_t value = in;
  RecordClipTime(map, "in", &value);
  if (value != in) MarkModified();
  in = value;
  value = out;
  RecordClipTime(map, "out", &value);
  if (value != out) MarkModified();
  out = value;
  value = GetDuration();
  RecordClipTime(map, "duration", &value);
  SetLength(value);
  value = GetThumbnailTime();
  RecordClipTime(map, "thumbpos", &value);
  thumbnailPosition = value;

  sphereOn = RecordInt64(map, "sphen", 0) != 0;
  sphereHorizontal = RecordInt32(map, "sphho", 0);
  sphereVertical = RecordInt32(map, "sphve", 0);
  cacheIdWithEffects = static_cast<uint16_t>(RecordInt32(map, "vch", 0));
  cacheIdNoEffects = static_cast<uint16_t>(RecordInt32(map, "vchnoeffects", 0));
  cacheWithEffectsFullSize = map.GetBool("vchhd", false);
  cacheNoEffectsFullSize = map.GetBool("vchnoeffectshd", false);

  // Read whatever the switch: a project from a machine that wrote the keys
  // keeps them here.
  int64_t savedId = 0;
  savedAudioCacheId = RecordUnsigned(map, "hclaw", &savedId) ? static_cast<int16_t>(static_cast<uint16_t>(savedId)) : -2;
  savedAudioFrames = RecordInt64(map, "lenclaw", 0);
  fromLibrary = map.GetBool("qvxlibrary", false);
}
