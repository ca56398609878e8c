/*
 * Moves packets between owners, normalises crop parameters, reads audio values with fallbacks and
 * carries paths through a parameter map. Paths are wide text outside the map and UTF-8 inside it,
 * and SetParamPath and GetParamPath convert at that border.
 */
#include "media/MediaHelpers.h"

#include "base/text/CharsetConversion.h"
#include "frame/QuarterTurn.h"
#include "media/containers/MediaPacket.h"
#include "media/directshow/MediaType.h"

namespace {

// The three audio getters rely on this test before they touch the wave fields.
bool HasWaveFormat(const LMediaType& t) {
  return t.major == LMediaMajor::kAudio && t.formatType == LMediaFormatType::kWaveFormatEx && t.formatBytes >= 18;
}

}  // namespace

void MoveMediaPacket(LMediaPacket& destination, LMediaPacket& source) {
  // Moving a packet onto itself would free its buffer and then clear its data.
  if (&destination == &source) return;
  destination.FreeBuffer();
  destination.pts = source.pts;
  destination.dts = source.dts;
  destination.timeBaseNum = source.timeBaseNum;
  destination.timeBaseDen = source.timeBaseDen;
  destination.keyFrame = source.keyFrame;
  destination.data = source.data;
  destination.size = source.size;
  destination.buffer = source.buffer;
  destination.capacity = source.capacity;
  // Only one packet may own the buffer, or it would be freed twice.
  source.data = nullptr;
  source.size = 0;
  source.buffer = nullptr;
  source.capacity = 0;
}

void InitRotateCropParams(LRotateCrop* p, int32_t angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  p->angle = angle % 360;
  // The remainder keeps the sign of the angle: -90 stays -90 and becomes 270 here.
  if (p->angle < 0) p->angle += 360;
  p->left = x1 < x2 ? x1 : x2;
  p->right = x1 < x2 ? x2 : x1;
  p->top = y1 < y2 ? y1 : y2;
  p->bottom = y1 < y2 ? y2 : y1;
  p->lumaFill = 16;
  p->uFill = 128;
  p->vFill = 128;
}

int32_t GetAudioSampleRate(const LMediaType& t) { return HasWaveFormat(t) ? int32_t(t.wave.samplesPerSec) : 44100; }
int32_t GetAudioNumChannels(const LMediaType& t) { return HasWaveFormat(t) ? t.wave.channels : 1; }
int32_t GetAudioBitsPerSample(const LMediaType& t) { return HasWaveFormat(t) ? t.wave.bitsPerSample : 16; }

void SetParamString(LParamMap* map, const char* name, const char* text) {
  if (!map || !name) return;
  // A null text is stored as an empty string, so the name is present in the map either way.
  map->SetString(name, text ? text : "");
}

void SetParamPath(LParamMap* map, const char16_t* path) {
  // Room for 259 UTF-16 units at three bytes each, 777 in all, and the final zero.
  char utf8[1040];
  WideToUtf8N(utf8, path ? path : u"", int(sizeof utf8));
  SetParamString(map, "path", utf8);
}

void GetParamPath(const LParamMap& map, char16_t* path) {
  path[0] = 0;
  const char* text = map.Get("path", nullptr);
  if (text) Utf8ToWideMaxPath(path, text);
}
