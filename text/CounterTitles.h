// The number titles: Count (one whole number to another), Clock and
// Stopwatch (a time running forward), Timer and Digital Timer (a time
// running down to zero). Their digits sit in a box measured with every
// digit as "8", so the text does not jitter while the digits change.
#pragma once

#include <cstdint>
#include <string>

#include "project/clips/TitleClips.h"
#include "text/TitleFrameSource.h"

// The time (negative counts as 0, then taken as an unsigned 32-bit count of
// milliseconds) in the format: 0 "H:MM:SS", 1 "M:SS", 2 "S", 3 "H:MM",
// 4 "M:SS.mmm", 5 "M:SS.cc", 6 "M:SS.d"; minutes and seconds wrap at 60.
// Empty for any other format.
std::u16string FormatTitleTime(int64_t timeMs, int32_t timeFormat);

// The value a count shows at the progress: every number of the range for
// an equal share, the end number from |end - start| / (|end - start| + 1) on.
int32_t CountValueAt(int32_t start, int32_t end, double progress);

// Decimal digits of the larger of the two, every value below 10 counting as 1.
int32_t CountDigitBoxDigits(int32_t start, int32_t end);

class LNumberTitleSource : public LTitleFrameSource {
 public:
  LNumberTitleSource(const LCounterTitleClip& clip, const LVideoFormat& requested);
  // The width of the text with every digit made "8".
  double MeasureDigitWidth(const std::u16string& text);

 protected:
  LTitleFont font;
  int32_t colour = 0xFFFFFF;
  uint8_t opacity = 255;
};

class LCountTitleSource : public LNumberTitleSource {
 public:
  LCountTitleSource(const LCounterTitleClip& clip, const LVideoFormat& requested);

 protected:
  void Draw(LTitleCanvas& canvas, double progress) override;
  int32_t start = 1, end = 10;
  int32_t alignment = 1;      // 0 left, 1 centre, 2 right
  float digitBoxWidth = -1;   // measured on the first frame
};

// Clock and Stopwatch.
class LClockTitleSource : public LNumberTitleSource {
 public:
  LClockTitleSource(const LCounterTitleClip& clip, const LVideoFormat& requested);
  // The time shown at the time of the clip.
  int64_t TimeAt(int64_t clipTime) const;

 protected:
  void Draw(LTitleCanvas& canvas, double progress) override;
  int64_t startTime = 0;
  int32_t timeFormat = 0;
};

// Timer and Digital Timer.
class LTimerTitleSource : public LClockTitleSource {
 public:
  LTimerTitleSource(const LCounterTitleClip& clip, const LVideoFormat& requested)
      : LClockTitleSource(clip, requested) {}
  int64_t TimeAt(int64_t clipTime) const;

 protected:
  void Draw(LTitleCanvas& canvas, double progress) override;
};
