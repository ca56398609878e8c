/*
 * Blends a scratched-film picture over each frame. The filter turns the effect's value into a
 * strength, and LFittedFilmTexture finds, decodes and scales the picture on first need, then keeps
 * it. The search folder is shared by all nodes and guarded by a lock; set it before the first
 * frame, because a node looks its file up only once.
 */
#include "effects/FilmTextures.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "base/containers/CheckedAlloc.h"
#include "base/files/FileFacts.h"
#include "effects/EffectFilter.h"
#include "effects/EffectTypes.h"
#include "effects/LookFilterEffects.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageScaling.h"
#include "frame/PixelFormat.h"
#include "image/kernels/TextureBlend.h"
#include "image/still/StillImageFront.h"
#include "platform/SelfProcess.h"

// Files are looked up by position in this array, not by the number in the entry, so keep both in
// step.
const LFilmTexture kFilmTextures[kFilmTextureCount] = {
    {0, u"Torn", u"torn.jpg"},         {1, u"Water Damage", u"waterdamage.jpg"}, {2, u"Scratched", u"scratched.jpg"},
    {3, u"Film Lines", u"filmlines.jpg"}, {4, u"Folded", u"folded.jpg"},        {5, u"Dust", u"dust.jpg"},
    {6, u"Grainy", u"grainy.jpg"},     {7, u"Streaked", u"streaked.jpg"},       {8, u"Hazy", u"hazy.jpg"},
};

namespace {

constexpr size_t kPathLimit = 260;
// A texture larger than this is damage of another kind: refused.
constexpr int64_t kLargestTexturePixels = 100'000'000;

std::mutex gFolderLock;
std::u16string gFolder;

// Returns a copy, so the lock is held only briefly. With no folder set, "/opt/app/run" as the
// executable gives "/opt/app".
std::u16string TextureFolder() {
  {
    std::lock_guard<std::mutex> lock(gFolderLock);
    if (!gFolder.empty()) return gFolder;
  }
  char16_t exe[kPathLimit * 4];
  if (!PlatformGetExecutablePath(exe, sizeof exe / sizeof exe[0])) return {};
  std::u16string path(exe);
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Dust & Scratches: the texture is read and fitted once per node (and again
// only when the frame size changes).
class LDustScratchesFilter final : public LEffectFilter {
 public:
  LDustScratchesFilter(const LFrameSourcePtr& upstream, const LDustScratchesEffect& effect)
      : LEffectFilter(upstream), effect_(effect) {}

  // Strength 0 or an unknown texture number passes the frame through without touching the disk; a
  // texture that cannot be loaded fails the frame.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    LImageBuffer& image = frame.buffer;
    if (!image.IsValid() || image.width < 1 || image.height < 1) return false;
    const double v = effect_.ValueAt(GetProgress(frame.time)) * 255;
    // The low byte is kept: a value of 0.5 gives 127, while 2 gives 510 and wraps to 254.
    const uint8_t strength = static_cast<uint8_t>(static_cast<int64_t>(std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0));
    if (strength == 0) return true;
    if (effect_.gtype < 0 || effect_.gtype >= kFilmTextureCount) return true;  // no texture of that number
    if (!texture_.Fit(image.width, image.height)) return false;
    return ApplyTextureScreenBlend(texture_.Image(), strength, image) == 0;
  }

 private:
  LDustScratchesEffect effect_;
  // Initialised from effect_, so it must stay declared after it.
  LFittedFilmTexture texture_{effect_.gtype};
};

}  // namespace

void SetFilmTextureFolder(const char16_t* folder) {
  std::lock_guard<std::mutex> lock(gFolderLock);
  gFolder = folder ? folder : u"";
}

// The buffer at out must hold kPathLimit characters, the closing zero included; longer paths are
// refused. On failure out is an empty string.
bool FindDustScratchTexture(char16_t* out, int32_t index) {
  if (!out) return false;
  out[0] = 0;
  if (index < 0 || index >= kFilmTextureCount) return false;
  std::u16string path = TextureFolder();
  if (path.empty()) return false;
  if (path.back() != u'/') path += u'/';
  path += u"dustscratch_textures/";
  path += kFilmTextures[index].file;
  if (path.size() >= kPathLimit || !FileExists(path.c_str())) return false;
  std::copy(path.begin(), path.end(), out);
  out[path.size()] = 0;
  return true;
}

// Works in two stages: the file is decoded once at full size, then scaled for each new frame size.
// The first failed load is remembered in tried_, so later frames fail at once instead of reading
// the disk again.
bool LFittedFilmTexture::Fit(int32_t width, int32_t height) {
  if (fitted_.IsValid() && fitted_.width == width && fitted_.height == height) return true;
  if (!decoded_.IsValid()) {
    if (tried_) return false;
    tried_ = true;
    char16_t path[kPathLimit];
    if (!FindDustScratchTexture(path, index_)) return false;
    LImageBuffer texture;
    LoadImageFile(texture, path, kStillOpenTimeoutMs);
    if (!texture.IsValid() || static_cast<int64_t>(texture.width) * texture.height > kLargestTexturePixels)
      return false;
    decoded_.Allocate(LImageFormat(kPixelBgra32, texture.width, texture.height));
    if (!decoded_.IsValid() || !decoded_.ConvertFrom(texture)) {
      // Without the reset, a failed conversion would leave a valid buffer that the next call takes
      // for the texture.
      decoded_.Reset();
      return false;
    }
  }
  // Scaling starts from the decoded picture, not the last fitted one, so repeated size changes do
  // not add up losses.
  fitted_.Reset();
  fitted_.Allocate(LImageFormat(kPixelBgra32, width, height));
  if (!fitted_.IsValid()) return false;
  ScaleImageSmooth(fitted_, decoded_);
  return true;
}

// The node takes its own copy of the effect; for another effect class out stays untouched.
bool BuildDustScratchesNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  const auto* dust = dynamic_cast<const LDustScratchesEffect*>(&effect);
  if (!dust) return false;
  out = LFrameSourcePtr(CheckedNew<LDustScratchesFilter>(upstream, *dust));
  return true;
}
