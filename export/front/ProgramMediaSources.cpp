#include "base/containers/CheckedAlloc.h"
#include "base/threads/SilentProgressSink.h"
#include "export/front/ImageFiles.h"
#include "export/front/ProgramMediaServices.h"
#include "export/front/StillSources.h"
#include "frame/ImageFileType.h"
#include "media/ContentProbe.h"
#include "media/index/ClipVideoOpen.h"
#include "media/open/MediaOpen.h"
#include "render/FixedRateSource.h"
#include "render/PixelFormatSource.h"
#include "render/RenderHooks.h"
#include "render/ResizeSource.h"

namespace {

// A still plays for as long as its clip asks; the clip's own time window
// ends it well before this.
constexpr int64_t kStillLengthMs = 24LL * 60 * 60 * 1000;

// A file the image codecs read, unless it moves (an animated GIF or WebP
// plays as video through the open chain).
bool IsStillFile(const char16_t* path) {
  int32_t type = kImageFileUnknown;
  if (!GetImageTypeFromExtension(type, path, kImageTypeForReading)) return false;
  if (type == kImageFileGif) return !IsAnimatedGifFile(path);
  if (type == kImageFileWebp) return !IsAnimatedWebPFile(path);
  return true;
}

class LProgramMediaSources final : public LMediaSourceFactory {
 public:
  LFrameSourcePtr OpenVideo(const char16_t* path, const LVideoFormat& format) override {
    const bool sized = format.image.width > 0 && format.image.height > 0;
    LFrameSourcePtr source = OpenStill(path, format.frameRate);
    const bool still = !source->IsNull();
    if (!still) {
      LClipVideoRequest clip;
      clip.path = path;
      source = OpenVideoSourceWithIndex(clip);
      if (source->IsNull()) return source;
    }
    // A format of size 0 asks for the file's own pictures at their own rate.
    if (!sized) return source;
    if (!still && format.frameRate > 0 && source->format.frameRate != format.frameRate)
      source = CreateFixedRateFrameSource(source, format.frameRate, 0);
    if (source->format.image.width != format.image.width || source->format.image.height != format.image.height)
      source = CreateResizedFrameSource(source, format.image.width, format.image.height, true);
    if (format.image.format != kPixelNone) source = CreatePixelFormatSource(source, format.image.format);
    return source;
  }

  LAudioSourceRef OpenAudio(const char16_t* path) override {
    LSilentProgressSink sink;
    return OpenMediaAudioSource(sink, path, -1);
  }

 private:
  // The null source when the file is no still or does not decode, so the
  // open chain gets its turn.
  static LFrameSourcePtr OpenStill(const char16_t* path, double rate) {
    if (!IsStillFile(path)) return LFrameSourcePtr();
    LFrameSourcePtr still = OpenStillImageSource(path, rate, kStillLengthMs);
    return still->IsNull() ? LFrameSourcePtr() : still;
  }
};

LProgramMediaSources gSources;

}  // namespace

void RegisterProgramMediaSources() { SetMediaSourceFactory(&gSources); }
