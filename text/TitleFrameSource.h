// LTitleFrameSource: the base of the frame generators of title clips. It
// times the animation over the clip (progress 0 on the first frame, 1 from
// the end of the animation on), hands out transparent BGRA32 frames and
// lets the kind draw each one from scratch.
#pragma once

#include <cstdint>
#include <string>

#include "frame/FrameSource.h"
#include "text/TitleTextPainter.h"

struct LTitleFont;

// Milliseconds per frame of the format: 1000 / frame rate; without one
// 1000 / (the upper rate x 2/3); without that either 1000 / 30.
double GetFrameDurationMs(const LVideoFormat& format);

// The em of a title font in pixels: its size as a percentage of the frame
// height, at most four frame heights (a damaged size would ask pango for a
// glyph cache larger than memory).
double TitleFontPixels(const LTitleFont& font, int32_t frameHeight);

class LTitleFrameSource : public LFrameSource {
 public:
  // duration: the clip's played duration; the format is the one asked for,
  // made BGRA32. An empty size makes the source null (kind 2).
  LTitleFrameSource(const LVideoFormat& requested, int64_t duration, int64_t animationDuration);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // The next read gives the frame at or before the time; a seek to the end
  // steps back to the last frame.
  bool Seek(int64_t timeMs) override;

  // The progress of the next frame (0 to 1); moves to the frame after it.
  double NextProgress();
  int32_t Width() const { return format.image.width; }
  int32_t Height() const { return format.image.height; }

  int64_t animationDuration = 0;
  int32_t frameIndex = 0;    // of the next frame
  int64_t currentTime = 0;   // ms, of the frame produced last
  double frameDuration = 0;  // ms

 protected:
  // Draws the frame at the progress onto the transparent canvas.
  virtual void Draw(LTitleCanvas& canvas, double progress) = 0;
  // A new empty, allocated transparent frame of the format at the current time.
  bool PrepareFrame(LVideoFrame& frame);

  LTitleTextPainter painter;
};

// The characters of the text, a surrogate pair counting as one.
std::u16string::size_type CountTitleCharacters(const std::u16string& text);
