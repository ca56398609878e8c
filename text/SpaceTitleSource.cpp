#include "text/SpaceTitleSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "frame/PixelFormat.h"
#include "gpu/D3DRenderer.h"

LSpaceTitleSource::LSpaceTitleSource(const LSpaceTitleClip& clip, const LVideoFormat& requested)
    : LTitleFrameSource(requested, clip.GetPlayedDuration(), clip.animationDuration),
      // acos of 0.8 x a value above 1.25 has no answer: the setting is kept
      // to its range.
      angle_(std::isfinite(clip.heightOnScreen) ? std::clamp(clip.heightOnScreen, 0.0, 1.0) : 0.8),
      text_(clip.text.data ? std::u16string(clip.text.data, clip.text.length) : std::u16string()),
      font_(clip.font),
      colour_(clip.colour),
      opacity_(clip.opacity) {
  // The size is of a 120-line frame; four frame heights at most.
  const double em = static_cast<double>(clip.font.size) * Height() / 120.0;
  font_.unit = 2;
  font_.size = static_cast<float>(std::isfinite(em) && em > 0 ? std::min(em, 4.0 * Height()) : 0.0);
  painter.SetFont(font_, font_.size);
  painter.SetColour(colour_, opacity_);
}

LSpaceTitleSource::~LSpaceTitleSource() = default;

double LSpaceTitleSource::TiltOf(double heightOnScreen) {
  return -std::acos(0.8 * std::clamp(heightOnScreen, 0.0, 1.0));
}

void LSpaceTitleSource::PlaneMatrix(double heightOnScreen, float out[16]) {
  // The unit quad stretched to five times its height, moved up by 5 and
  // back by 1, then tilted about the x axis.
  double m[4][4] = {{1, 0, 0, 0}, {0, 5, 0, 0}, {0, 0, 1, 0}, {0, 5, -1, 1}};
  const double a = TiltOf(heightOnScreen), c = std::cos(a), s = std::sin(a);
  for (auto& row : m) {
    const double y = row[1], z = row[2];
    row[1] = y * c - z * s;
    row[2] = y * s + z * c;
  }
  m[3][1] -= 1;
  // 90-degree perspective, near plane 1, far plane 11.
  const double p[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.2, -1}, {0, 0, -2.2, 0}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[i][k] * p[k][j];
      out[i * 4 + j] = static_cast<float>(sum);
    }
}

bool LSpaceTitleSource::DrawPicture(double progress) {
  const int32_t W = Width(), H = Height();
  if (!prepared_) {
    prepared_ = true;
    textHeight_ = painter.Layout(text_.data(), text_.size(), W) ? static_cast<int32_t>(std::ceil(painter.Height())) : 0;
    const int64_t rows = std::min<int64_t>(5ll * H, std::max<int64_t>(1, kSpaceTitleMaxPicturePixels / W));
    picture_.Allocate(LImageFormat(kPixelBgra32, W, static_cast<int32_t>(rows)));
  }
  if (!picture_.IsValid() || !picture_.GetBits()) return false;
  uint8_t* bits = picture_.GetBits();
  const int64_t stride = static_cast<int64_t>(picture_.stride0);
  const int32_t S = picture_.height;
  std::memset(bits, 0, static_cast<size_t>(stride) * S);
  {
    LTitleCanvas canvas;
    if (!canvas.Open(picture_)) return false;
    if (painter.Layout(text_.data(), text_.size(), W)) painter.Draw(canvas, 0, S - progress * (textHeight_ + S));
  }
  // The upper half fades from nothing at the top row to full at the middle.
  const int32_t n = S / 2;
  for (int32_t r = 0; r < n; ++r) {
    uint8_t* p = bits + r * stride;
    for (int32_t x = 0; x < W; ++x, p += 4) p[3] = static_cast<uint8_t>(p[3] * r / n);
  }
  return true;
}

bool LSpaceTitleSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) {
  if (IsNull() || sink.IsCancelled() || currentTime >= length) return false;
  const double progress = NextProgress();
  if (currentTime >= length) return false;
  if (!PrepareFrame(frame)) return false;
  if (text_.empty()) return false;
  if (!renderer_) renderer_.reset(CheckedNew<LD3DRenderer>());
  if (!renderer_ || !DrawPicture(progress)) return false;
  LD3DTexture texture(renderer_.get());
  if (!renderer_->Begin(frame.buffer, 0)) return false;
  renderer_->DisableAlphaBlend();
  renderer_->DisableDepthTest();
  if (!texture.Upload(picture_)) {
    renderer_->EndScene();
    return false;
  }
  float matrix[16];
  PlaneMatrix(angle_, matrix);
  // The top row of the picture at the far end of the plane.
  const LSceneVertex quad[6] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1},
                                {1, 1, 0, 1, 0},  {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}};
  const bool drawn = renderer_->SetTransform(matrix) && renderer_->DrawTriangles(quad, 2, texture);
  const bool read = renderer_->End(frame.buffer);
  if (!drawn || !read) {
    std::memset(frame.buffer.GetBits(), 0, static_cast<size_t>(frame.buffer.stride0) * Height());
    return false;
  }
  frame.time = currentTime;
  return true;
}
