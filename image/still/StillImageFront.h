// The still-image front: every still file is read and written through
// ReadImageFile and WriteImageFile, which own what all formats share (the
// progress text, the type from the extension, the messages for missing,
// unknown and refused files, and the save that replaces its target only
// with a complete file). The wrappers serve callers without a progress
// window. Results: 0 done, 1 cancelled, 2 failed, or the codec's own code.
#pragma once

#include <cstdint>

#include "frame/PixelFormat.h"
#include "image/ImageSaveOptions.h"

class LProgressSink;
struct LImageBuffer;

// The test the fronts apply when a caller passes one: SVG and codes above
// 40 are refused; otherwise the type table's readable flag for mode 2 and
// its writable flag for mode 3.
class LImageTypeFilter {
 public:
  virtual ~LImageTypeFilter() = default;
  virtual bool IsSupported(int32_t type, int32_t mode) const;
};

struct LImageLoadRequest {
  const char16_t* path = nullptr;
  int32_t openTimeoutMs = 3000;  // how long opening retries while the file is held
  const LImageTypeFilter* typeFilter = nullptr;
  LImageBuffer* destination = nullptr;
  int32_t sourceBitsPerPixel = 0;  // out: the stored depth the reader reports, 0 when none
};

struct LImageSaveRequest {
  const LImageBuffer* source = nullptr;
  const char16_t* path = nullptr;
  const LImageSaveOptions* options = nullptr;  // null: the defaults
  int32_t openTimeoutMs = 3000;
  const LImageTypeFilter* typeFilter = nullptr;
};

inline constexpr int32_t kStillOpenTimeoutMs = 3000;

int ReadImageFile(LProgressSink& sink, LImageLoadRequest& request);
// The new file is made beside the target (exclusively, never through a
// link) and renamed over it only after the writer succeeded: a failed or
// cancelled save leaves the old file byte for byte and no new file behind.
int WriteImageFile(LProgressSink& sink, const LImageSaveRequest& request);

// sourceBitsPerPixel when the read gave 0, else 0.
int32_t LoadImageFile(LImageBuffer& destination, const char16_t* path, int32_t openTimeoutMs);
bool SaveImageFile(const LImageBuffer& source, const char16_t* path);
bool SaveImageFileWithOptions(const LImageBuffer& source, const char16_t* path, const LImageSaveOptions& options);

// The size (and pixel format) from the header when the header queries know
// the file (for the size, LibRaw's header read of a camera RAW file), else
// from a full read that reported a bit depth.
bool GetImageFileSize(LProgressSink& sink, const char16_t* path, int32_t* width, int32_t* height);
bool GetImageFileInfo(LProgressSink& sink, const char16_t* path, int32_t* width, int32_t* height,
                      LPixelFormat* format);

// The name shown for a path: the characters after the last '/' or '\' (at
// most 259); a drive letter with its colon alone gives an empty name.
// Writes at most 260 characters with the terminator into out.
void GetImageDisplayName(const char16_t* path, char16_t* out);
// Shortens a name to fit limit characters including the terminator, its
// end replaced by "..." when it is longer (out holds limit characters).
void CompactDisplayName(const char16_t* name, char16_t* out, int32_t limit);
