// The film damage textures of Dust & Scratches (and Old Photo): the table of
// the nine textures, their look-up in the folder the build makes beside the
// program, and the Dust & Scratches node, which screen-blends the chosen
// texture over every frame by the keyed strength.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"

class LEffect;
class LFrameSourcePtr;

inline constexpr int32_t kFilmTextureCount = 9;

struct LFilmTexture {
  int32_t index;
  const char16_t* name;
  const char16_t* file;
};
extern const LFilmTexture kFilmTextures[kFilmTextureCount];

// The texture's path into an array of 260; false (path emptied) for an
// index outside the table or a file that is not there.
bool FindDustScratchTexture(char16_t* out, int32_t index);
// The folder holding "dustscratch_textures" (tests point it at their own);
// null: the program's own folder.
void SetFilmTextureFolder(const char16_t* folder);

// One film texture decoded once (capped at 100 MP) and fitted to the frame
// size, fitted again only when that size changes.
class LFittedFilmTexture {
 public:
  explicit LFittedFilmTexture(int32_t index) : index_(index) {}
  // False for an index outside the table or a missing, unreadable or
  // oversized file (tried once).
  bool Fit(int32_t width, int32_t height);
  const LImageBuffer& Image() const { return fitted_; }

 private:
  int32_t index_;
  LImageBuffer decoded_, fitted_;
  bool tried_ = false;
};

// The node of a Dust & Scratches effect over upstream; false for others.
bool BuildDustScratchesNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);
