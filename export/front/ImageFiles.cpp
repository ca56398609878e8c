/*
 * Wraps the still-image front for callers that want a plain yes or no, with no progress shown.
 */
#include "export/front/ImageFiles.h"

#include "base/threads/SilentProgressSink.h"
#include "image/still/StillImageFront.h"

bool LoadImageFromFile(LImageBuffer* picture, const char16_t* path) {
  picture->Reset();
  LSilentProgressSink sink;
  LImageLoadRequest request;
  request.path = path;
  request.openTimeoutMs = kStillOpenTimeoutMs;
  request.destination = picture;
  // A null path or a picture left invalid counts as failure, and the buffer is then emptied so no
  // partial image remains.
  const bool ok = path && ReadImageFile(sink, request) == 0 && picture->IsValid();
  if (!ok) picture->Reset();
  return ok;
}

// The type argument is ignored.
bool SaveImageToFile(const LImageBuffer& picture, const char16_t* path, int32_t,
                     const LImageSaveOptions* options) {
  LSilentProgressSink sink;
  LImageSaveRequest request;
  request.source = &picture;
  request.path = path;
  request.options = options;
  return path && WriteImageFile(sink, request) == 0;
}
