// Video clips.
#include "project/clips/VideoClip.h"

#include <numeric>

#include "base/containers/CheckedAlloc.h"
#include "project/MediaProbe.h"
#include "project/ProjectLookups.h"
#include "project/RecordValues.h"
#include "project/RenderNodes.h"
#include "project/clips/ImageClip.h"
#include "project/file/RecordAppend.h"

namespace {

// Rounds an odd size up to the next even one: 853 becomes 854, while 480 stays.
int32_t Even(int32_t v) { return v + (v & 1); }

// Compares the extension of the last path component with ".apng", taking A to Z as lower case; a
// path without an extension is not a match.
bool IsAnimatedPng(const char16_t* path) {
  const char16_t* dot = nullptr;
  for (const char16_t* p = path; *p; ++p) {
    if (*p == u'.') dot = p;
    // A dot in a folder name is no extension: "a.apng/clip" ends here with no dot found.
    if (*p == u'/' || *p == u'\\') dot = nullptr;
  }
  if (!dot) return false;
  const char16_t* want = u".apng";
  for (; *dot && *want; ++dot, ++want)
    if ((*dot >= u'A' && *dot <= u'Z' ? *dot + 32 : *dot) != *want) return false;
  // Both texts must end together, so ".apn" and ".apngx" are refused.
  return *dot == 0 && *want == 0;
}

}  // namespace

LClip* LVideoClip::Clone() const { return CheckedNew<LVideoClip>(*this); }

LFrameSourcePtr LVideoClip::CreateSourceNode(LProject*, const LRenderOutput& output, const LRenderSettings& settings) {
  LVideoOpenRequest request;
  request.path = path;
  request.indexed = indexed;
  request.width = output.width;
  request.height = output.height;
  request.frameRate = output.frameRate;
  request.playedLength = GetPlayedLength();
  request.stereoMode = ChooseStereoMode(stereoFormat, settings);
  // With mode -1 the request keeps its own defaults for the stereo fields.
  if (request.stereoMode != -1) {
    request.stereoFormat = stereoFormat;
    request.stereoStretch = stereoStretch;
  }
  return OpenVideoClipSource(request);
}

LAudioSourceRef LVideoClip::CreateAudioSource(LProject* project) {
  LClip* sound = linkedClip != 0 ? FindProjectMediaClip(project, linkedClip) : nullptr;
  // The type check also keeps two video clips that link each other from calling back and forth
  // without end.
  if (sound && sound->GetType() == kClipAudio) return sound->CreateAudioSource(project);
  return LAudioSourceRef(GetSilentAudioSource());
}

void LVideoClip::AppendOwnKeys(LStringA* text) const {
  AppendInt64Param(text, "&hlinked=%I64d", linkedClip);
  if (stereoFormat != 0) AppendIntParam(text, "&stereoformat=%d", stereoFormat);
  if (stereoStretch) text->AppendText("&stereostretch=1");
  text->Terminate();
}

void LVideoClip::ReadParams(const LParamMap& map) {
  const int64_t kept = length;
  LFileClip::ReadParams(map);
  SetLength(kept);
  stereoFormat = RecordInt32(map, "stereoformat", 0);
  stereoStretch = map.GetBool("stereostretch", false);
  int64_t linked = 0;
  // When the record gives no usable "hlinked", the present link stays.
  if (RecordUnsigned(map, "hlinked", &linked)) linkedClip = linked;
  if (IsAnimatedPng(path)) indexed = false;
  ConvertLegacyPictureKeys(*this, map);
}

void LVideoClip::GetDimensions(int32_t* w, int32_t* h) {
  // A probe that fails leaves both sizes at 0, so the next call tries again.
  if (width == 0 && height == 0) ProbeFormat();
  *w = width;
  *h = height;
}

int32_t LVideoClip::GetFrameRate(double* rate, double* scale) const {
  if (!formatKnown) const_cast<LVideoClip*>(this)->ProbeFormat();  // remembers what the file says
  *rate = frameRate;
  *scale = secondFrameRate;
  // After a failed probe this returns 0, and the outputs hold the unchanged rates.
  return formatKnown ? 1 : 0;
}

void LVideoClip::SetFormatFromSource(LFrameSource& source) {
  if (source.IsNull()) return;
  const LImageFormat& f = source.format.image;
  width = f.width;
  height = f.height;
  // The height stays and the width takes up the pixel aspect: 720x576 with 16:15 gives 576 * 11520
  // / 8640 = 768. The products are 64-bit so that large sizes do not overflow.
  const int64_t w = static_cast<int64_t>(f.width) * f.aspectNum, h = static_cast<int64_t>(f.height) * f.aspectDen;
  if (w != h && w != 0 && h != 0) {
    const int64_t candidate = static_cast<int64_t>(height) * w / h;
    width = candidate < 1 ? 0 : static_cast<int32_t>(candidate);
  }
  formatKnown = true;
  frameRate = source.format.frameRate;
  secondFrameRate = source.format.upperRate;
  width = Even(width);
  height = Even(height);
}

void LVideoClip::ProbeFormat() {
  LContainerVideoFormat format;
  if (ProbeContainer(path, &format)) ReadFormatFromContainer(format);
}

// Widens or heightens the stored size to square pixels, then applies the rotation. A container
// without video changes nothing, so the format stays unknown.
void LVideoClip::ReadFormatFromContainer(const LContainerVideoFormat& format) {
  if (!format.hasVideo) return;
  width = format.width;
  height = format.height;
  if (format.aspectNum != format.aspectDen) {
    int64_t W = static_cast<int64_t>(width) * format.aspectNum, H = static_cast<int64_t>(height) * format.aspectDen;
    // The divisor is 0 only when both products are 0. For 1440x1080 with 4:3 the products 5760 and
    // 3240 reduce to 16 and 9.
    const int64_t g = std::gcd(W, H);
    if (g != 0) {
      W /= g;
      H /= g;
    }
    int64_t candidate = width;
    if (W != 0 && H != 0) {
      candidate = static_cast<int64_t>(height) * W / H;
      if (candidate < 1) candidate = 0;
    }
    // A wider picture gets a new width: 1440x1080 at 16:9 becomes 1920x1080. Otherwise the height
    // is recomputed and the width kept: 720x480 with 8:9 reduces to 4:3, the candidate is 640, and
    // the result is 720x540.
    if (candidate > width)
      width = static_cast<int32_t>(candidate);
    else if (W != 0)
      height = static_cast<int32_t>(static_cast<int64_t>(width) * H / W);
    width = Even(width);
    height = Even(height);
  }
  // The swap comes last because the aspect applies to the picture as stored, before it is turned.
  if (format.rotation == 90 || format.rotation == 270) std::swap(width, height);
  frameRate = format.frameRate;
  secondFrameRate = 0.0;
  formatKnown = true;
}
