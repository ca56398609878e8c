// The frame generators of the animated text and line titles: Typewriter
// (letters appear one by one in place), Mobilize (letter spacing changes),
// The Wave (letters pop up one after another) and the vertical and
// horizontal lines that grow from one point to another.
#pragma once

#include <cstdint>
#include <string>

#include "project/clips/TitleClips.h"
#include "text/TitleFrameSource.h"

// A text title's settings the generators copy when they are built.
class LTextTitleSource : public LTitleFrameSource {
 public:
  LTextTitleSource(const LTextTitleClip& clip, const LVideoFormat& requested);

 protected:
  std::u16string text;
  LTitleFont font;
  int32_t colour = 0xFFFFFF;
  uint8_t opacity = 255;
};

class LTypewriterTitleSource : public LTextTitleSource {
 public:
  LTypewriterTitleSource(const LTextTitleClip& clip, const LVideoFormat& requested);
  // The units [first, first + count) shown at the progress.
  static void VisibleUnits(size_t length, double progress, bool backwards, size_t* first, size_t* count);

 protected:
  void Draw(LTitleCanvas& canvas, double progress) override;
  bool backwards = false;
};

class LMobilizeTitleSource : public LTextTitleSource {
 public:
  LMobilizeTitleSource(const LTextTitleClip& clip, const LVideoFormat& requested);

 protected:
  void Draw(LTitleCanvas& canvas, double progress) override;
  double startSpacing = 0, endSpacing = 0;  // percent of the frame height
};

class LWaveTitleSource : public LTextTitleSource {
 public:
  LWaveTitleSource(const LTextTitleClip& clip, const LVideoFormat& requested);

 protected:
  void Draw(LTitleCanvas& canvas, double progress) override;
  double popDuration = 30, popSize = 150;  // percent
  bool backwards = false;
};

// The scale of a popping letter at its own progress a (0 to 1) towards a
// peak: 0 before it starts, up to the peak, back down to 1.
float WavePopScale(float a, float peak);

class LLineTitleSource : public LTitleFrameSource {
 public:
  LLineTitleSource(const LLineTitleClip& clip, const LVideoFormat& requested, bool vertical);

 protected:
  void Draw(LTitleCanvas& canvas, double progress) override;
  double offset = 0.5, start = 0, end = 1, width = 0.005;  // fractions
  int32_t colour = 0xFFFFFF;
  uint8_t opacity = 255;
  bool vertical = false;
};

class LVerticalLineTitleSource : public LLineTitleSource {
 public:
  LVerticalLineTitleSource(const LLineTitleClip& clip, const LVideoFormat& requested)
      : LLineTitleSource(clip, requested, true) {}
};

class LHorizontalLineTitleSource : public LLineTitleSource {
 public:
  LHorizontalLineTitleSource(const LLineTitleClip& clip, const LVideoFormat& requested)
      : LLineTitleSource(clip, requested, false) {}
};
