// The track record and the track's channel gains.
#include <cmath>

#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "project/RecordValues.h"
#include "project/VolumeLevels.h"
#include "project/sequence/Track.h"

void LTrack::WriteParams(LStringA* out) const {
  out->Clear();
  LUtf8Buf utf8(name);
  AppendFormatStringA(out, "h=%I64d&type=%i&name=%U", FormatArgs(handle, kind, utf8.text).data());
  // Flags are written only when they differ from the usual state, so a plain track gives a short
  // record.
  if (!output) out->AppendText("&output=0");
  if (solo) out->AppendText("&solo=1");
  if (kind == kTrackAudio) {
    // Adding 0.5 before the cast rounds a volume, which is not negative: 0.756 gives 76.1 and so
    // 76. Pan can be negative and needs lround: -0.256 gives -26, where adding 0.5 and cutting
    // would give -25.
    auto percent = static_cast<int32_t>(volume * 100.0 + 0.5);
    if (percent != 100) AppendFormatStringA(out, "&volume=%i", FormatArgs(percent).data());
    auto panPercent = static_cast<int32_t>(std::lround(pan * 100.0));
    if (panPercent != 0) AppendFormatStringA(out, "&pan=%i", FormatArgs(panPercent).data());
  }
  for (int lane = 0; lane < kTrackLanes; ++lane)
    if (collapsed[lane]) AppendFormatStringA(out, "&collapsed%i=1", FormatArgs(lane).data());
  if (locked) out->AppendText("&locked=1");
  if (!multicamInit) out->AppendText("&multicaminit=0");
  out->Terminate();
}

void LTrack::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  ReadParams(map);
}

void LTrack::ReadParams(const LParamMap& map) {
  RecordUnsigned(map, "h", &handle);
  kind = RecordInt32(map, "type", kind);
  char16_t text[kMaxPath];
  map.GetTextUtf8AsWide("name", u"", text);
  name.Assign(text);
  // Without their keys, output and locked keep the value the track has now, while solo and the
  // collapsed lanes go back to false.
  output = map.GetBool("output", output);
  locked = map.GetBool("locked", locked);
  solo = map.GetBool("solo", false);
  // Needs kind, so the type key has to be read before this point.
  if (kind == kTrackAudio) {
    volume = RecordInt32(map, "volume", 100) * 0.01;
    pan = RecordInt32(map, "pan", 0) * 0.01;
  }
  for (int lane = 0; lane < kTrackLanes; ++lane) collapsed[lane] = map.GetBool(LIndexedKey("collapsed%d", lane), false);
  multicamInit = map.GetBool("multicaminit", true);
}

float LTrack::GetLeftGainDecibels() const {
  float gain = VolumeToDecibels(volume);
  // Only a pan above 0 changes the left gain, and only one below 0 the right: pan 0.25 scales the
  // left by 1 - 0.5 = 0.5 and leaves the right at the plain volume.
  return pan > 0 ? ScaleDecibels(gain, 1.0 - 2.0 * std::fabs(pan)) : gain;
}

float LTrack::GetRightGainDecibels() const {
  float gain = VolumeToDecibels(volume);
  return pan < 0 ? ScaleDecibels(gain, 1.0 - 2.0 * std::fabs(pan)) : gain;
}
