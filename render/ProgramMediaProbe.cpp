/*
 * Connects the project model's video clips to the media readers. ProbeContainer opens a file only
 * to report its picture facts, while OpenVideoClipSource opens it for playing and adds a rate
 * conversion when needed. Both rely on the openers returning a null source object, not an empty
 * pointer, when nothing can read the file.
 */
#include "render/ProgramMediaProbe.h"

#include "base/threads/SilentProgressSink.h"
#include "image/codecs/SubpictureUnit.h"
#include "media/index/ClipVideoOpen.h"
#include "media/open/MediaOpen.h"
#include "media/subpictures/SubpicturePacketSource.h"
#include "render/FixedRateSource.h"
#include "render/StereoLayoutSource.h"

bool LProgramMediaProbe::ProbeContainer(const char16_t* path, LContainerVideoFormat* format) {
  if (!path || !path[0] || !format) return false;
  LSilentProgressSink sink;
  LFrameSourcePtr source = OpenMediaVideoSource(sink, path, false);
  if (source->IsNull()) return false;
  const LImageFormat& image = source->format.image;
  // A source without a picture size still counts as probed, so hasVideo must be checked apart from
  // the result.
  format->hasVideo = image.width > 0 && image.height > 0;
  format->width = image.width;
  format->height = image.height;
  // An aspect term of 0 or less becomes 1, so 0:0 is reported as 1:1.
  format->aspectNum = image.aspectNum > 0 ? image.aspectNum : 1;
  format->aspectDen = image.aspectDen > 0 ? image.aspectDen : 1;
  format->rotation = 0;  // the readers deliver their frames upright
  format->frameRate = source->format.frameRate;
  return true;
}

LFrameSourcePtr LProgramMediaProbe::OpenVideoClipSource(const LVideoOpenRequest& request) {
  if (!request.path || !request.path[0]) return LFrameSourcePtr();
  LClipVideoRequest clip;
  clip.path = request.path;
  clip.useIndex = request.indexed;
  clip.playedLength = request.playedLength;
  clip.clipFormat.frameRate = request.frameRate;
  // A mode of -1 asks for no stereo handling and leaves the clip request's own defaults.
  if (request.stereoMode != -1) {
    clip.stereoInput = request.stereoFormat;
    clip.stereoOutput = request.stereoMode;
    clip.stereoFlag = request.stereoStretch;
  }
  LFrameSourcePtr source = OpenVideoSourceWithIndex(clip);
  if (source->IsNull()) return source;
  // A file whose rate differs from the output's would otherwise play its
  // frames at the wrong speed in the sequence.
  if (request.frameRate > 0 && source->format.frameRate != request.frameRate)
    return CreateFixedRateFrameSource(source, request.frameRate, 0);
  return source;
}

namespace {
// Static, because the registration below hands out its address.
LProgramMediaProbe gProbe;
}  // namespace

void RegisterProgramMediaProbe() {
  SetMediaProbe(&gProbe);
  SetStereoNodeFactory(&CreateStereoLayoutSource);
  SetSubpictureEncoderHook(&EncodeSubpictureUnit);
}
