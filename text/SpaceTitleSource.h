// LSpaceTitleSource: the Space title, text that crawls up a plane tilted
// away from the viewer and fades out towards its far end. The text is
// laid out once into a picture five frames tall; each frame slides it up
// that picture and draws the picture as a quad in perspective through the
// scene renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame/ImageBuffer.h"
#include "project/clips/TitleClips.h"
#include "text/TitleFrameSource.h"

class LD3DRenderer;

// The largest text picture, in pixels: 256 MP.
inline constexpr int64_t kSpaceTitleMaxPicturePixels = 256ll * 1024 * 1024;

class LSpaceTitleSource : public LTitleFrameSource {
 public:
  LSpaceTitleSource(const LSpaceTitleClip& clip, const LVideoFormat& requested);
  ~LSpaceTitleSource() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  // The tilt of the plane in radians for a height on screen (0 to 1).
  static double TiltOf(double heightOnScreen);
  // The row-vector model-view-projection matrix of the plane.
  static void PlaneMatrix(double heightOnScreen, float out[16]);
  // The text picture of the last frame (W x up to 5H, BGRA32).
  const LImageBuffer& Picture() const { return picture_; }

 protected:
  void Draw(LTitleCanvas&, double) override {}

 private:
  bool DrawPicture(double progress);

  bool prepared_ = false;
  int32_t textHeight_ = -1;
  double angle_ = 0.8;
  std::u16string text_;
  LTitleFont font_;
  int32_t colour_ = 0xFFFFFF;
  uint8_t opacity_ = 255;
  std::unique_ptr<LD3DRenderer> renderer_;
  LImageBuffer picture_;
};
