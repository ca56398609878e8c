/*
 * Each call opens what it needs, gets one answer and drops it on return, so the single shared
 * object holds no state between calls. Failure comes back as false, as id 0 or, for a time that no
 * ramp maps, as the time unchanged. Work that wants a progress sink gets a local silent one, so
 * nothing here reports to the user. RegisterProgramClipServices must run before the project model
 * can reach any of this.
 */
#include "base/threads/SilentProgressSink.h"
#include "effects/SpeedRampEffect.h"
#include "export/front/ImageFiles.h"
#include "export/front/ProgramMediaServices.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageScaling.h"
#include "image/still/StillImageFront.h"
#include "media/open/MediaOpen.h"
#include "project/ClipServices.h"
#include "render/VideoCache.h"
#include "render/VideoCacheReader.h"

namespace {

class LProgramClipServices final : public LClipServices {
 public:
  // A ramp kept as text (no class) leaves the time unmapped.
  int64_t MapSpeedRampTime(const LEffect& speedRamp, int64_t time, int64_t clipLength) override {
    const auto* ramp = dynamic_cast<const LSpeedRampEffect*>(&speedRamp);
    return ramp ? ramp->MapClipTime(time, clipLength) : time;
  }

  bool GetVideoFileLength(const char16_t* path, int64_t* length) override {
    if (!path || !path[0] || !length) return false;
    LSilentProgressSink sink;
    LFrameSourcePtr source = OpenMediaVideoSource(sink, path, false);
    // A length that is unknown counts as failure, just like zero or less, and *length then keeps
    // its old value.
    if (source->IsNull() || source->length <= 0 || source->length == kFrameLengthUnknown) return false;
    *length = source->length;
    return true;
  }

  bool ReadCachedPicture(uint16_t cacheId, uint32_t waitMs, LImageBuffer* picture) override {
    if (cacheId == 0 || !picture) return false;
    LVideoCacheReader reader(cacheId);
    LSilentProgressSink sink;
    LVideoFrame frame;
    // The order matters: the reader is rewound to 0 before reading, so the picture is the first
    // one. Only the read itself is given waitMs.
    if (reader.IsNull() || !reader.Seek(0) || !reader.ReadFrame(sink, frame, waitMs) || !frame.IsValid())
      return false;
    picture->MoveFrom(frame.buffer);
    return true;
  }

  // Local pictures decode in one go; the limit is for pictures that need
  // waiting on, which the codecs do not.
  bool LoadImageFile(LImageBuffer* picture, const char16_t* path, uint32_t) override {
    return picture && path && LoadImageFromFile(picture, path);
  }

  uint16_t AllocVideoCacheId() override {
    LVideoCache* cache = LVideoCache::Get();
    // Id 0 stands for no cache, and ReadCachedPicture refuses it, so a failed allocation can be
    // passed on as it is.
    return cache ? cache->AllocRequestId() : 0;
  }

  bool ScaleImage(const LImageBuffer& picture, int32_t width, int32_t height, LImageBuffer* scaled) override {
    if (!scaled || !picture.IsValid() || width < 1 || height < 1) return false;
    // The source's pixel format is kept and only the size changes. The two pictures must be
    // different objects, because the target is allocated before the source is read.
    scaled->Allocate(LImageFormat(picture.format, width, height));
    if (!scaled->IsValid() || !ScaleImageToSize(*scaled, picture)) {
      // A failed scaling empties the target, so the caller is not left with a half-filled picture.
      scaled->Reset();
      return false;
    }
    return true;
  }

  // The header answers when it can; otherwise the picture is read whole.
  bool ReadImageSize(const char16_t* path, int32_t* width, int32_t* height) override {
    if (!width || !height || !path) return false;
    LSilentProgressSink sink;
    return GetImageFileSize(sink, path, width, height);
  }
};

LProgramClipServices gServices;

}  // namespace

void RegisterProgramClipServices() { SetClipServices(&gServices); }
