// The Surround Sound clip effect's own record: speakers laid out on a plane
// and sources bound to a speaker channel or placed freely, their parameter
// string, equality, and the mix it builds over a clip's channels.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/effects/SurroundStreams.h"
#include "base/media/AudioSource.h"

class LStringA;

struct LSurroundSource {
  double dSourceX = 0.0, dSourceY = 0.0;
  LAudioSourceRef stream{nullptr};  // the silent stream until the editor gives one
  char16_t displayName[260] = {};
  char16_t fileName[260] = {};
  uint8_t selected = 0;
  int32_t channelAssign = -1;  // -1: placed freely
};

struct LSurroundSettings {
  std::vector<LSurroundSource> sources;
  std::vector<LSurroundSpeakerPlace> speakers;
  double spatialWeight = 0.0;

  bool Equals(const LSurroundSettings& other) const;
  // Empty without speakers or sources; file names as UTF-8 with "%", "&",
  // "=" and "+" escaped, which the reader decodes.
  void Write(LStringA* out) const;
  // Counts of 0 or less keep the old lists; larger ones than the streams
  // can carry (255 speakers, 127 sources) are refused the same way.
  void Read(const char* text);
  // The input itself without sources, speakers or a selected source.
  void BuildNode(LAudioSourceRef* out, const LAudioSourceRef& input) const;
};
