// What the clip timing and picture helpers need of the subsystems above the
// project model: the Speed Ramp time map and the video cache (rendering), the
// length of a video file (media readers) and still-image loading (image
// operations). Those subsystems register one implementation at start-up;
// until then the answers are the neutral ones below. Tests register doubles.
#pragma once

#include <cstdint>

class LEffect;
struct LImageBuffer;

class LClipServices {
 public:
  virtual ~LClipServices() = default;
  // A clip time mapped through a Speed Ramp effect's time map to source
  // time; clipLength is the clip's length, over which the keys spread.
  virtual int64_t MapSpeedRampTime(const LEffect& speedRamp, int64_t time, int64_t clipLength) = 0;
  // The length in milliseconds of the video of a media file; false when no
  // source opens.
  virtual bool GetVideoFileLength(const char16_t* path, int64_t* length) = 0;
  // The first frame rendered into the video cache under the id, waiting up
  // to waitMs for it; false when there is none.
  virtual bool ReadCachedPicture(uint16_t cacheId, uint32_t waitMs, LImageBuffer* picture) = 0;
  // Loads an image file within the time limit; false on failure.
  virtual bool LoadImageFile(LImageBuffer* picture, const char16_t* path, uint32_t limitMs) = 0;
  // A new video cache id, marked in use (interface thread only); 0 when
  // none is free.
  virtual uint16_t AllocVideoCacheId() = 0;
  // The picture scaled to width × height into scaled; false when it cannot be.
  virtual bool ScaleImage(const LImageBuffer& picture, int32_t width, int32_t height, LImageBuffer* scaled) {
    return false;
  }
  // The picture size from an image file's header; false when unknown.
  virtual bool ReadImageSize(const char16_t* path, int32_t* width, int32_t* height) { return false; }
};

// Registers the services (null removes them); the caller keeps ownership.
void SetClipServices(LClipServices* services);

// Forwarders. Without registered services: times unmapped, no video length,
// no picture.
int64_t MapSpeedRampTime(const LEffect& speedRamp, int64_t time, int64_t clipLength);
bool GetVideoFileLength(const char16_t* path, int64_t* length);
bool ReadCachedPicture(uint16_t cacheId, uint32_t waitMs, LImageBuffer* picture);
bool LoadImageFile(LImageBuffer* picture, const char16_t* path, uint32_t limitMs);
uint16_t AllocVideoCacheId();  // 0 without services
bool ReadImageSize(const char16_t* path, int32_t* width, int32_t* height);
bool ScaleImage(const LImageBuffer& picture, int32_t width, int32_t height, LImageBuffer* scaled);

// After the video cache renumbered its entries: an id found by binary search
// in the ascending oldIds (count of them) becomes newIds at the same index;
// an id not found stays.
void RemapVideoCacheId(uint16_t* id, const uint16_t* oldIds, uint64_t count, const uint16_t* newIds);
