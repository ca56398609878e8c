/*
 * Does the arithmetic behind the custom size and rate windows without touching a window itself. On
 * OK the size is checked and a message text is filled in, empty when the size passes; its array
 * must hold 260 characters. While typing, the other side comes either from a decimal ratio,
 * rounded, or from the follower's whole-number pair, cut down.
 */
#include "exportui/CustomSizeRules.h"

#include <cmath>
#include <cstdio>

namespace {

void Message(char16_t* out, const char* text) {
  int i = 0;
  for (; text[i] && i < 259; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

int32_t RoundedSide(double value) {
  if (!std::isfinite(value) || value < 0) return 0;
  if (value > 2147483647.0) return 2147483647;
  // Adding 0.5 before the cut rounds to the nearest pixel: 1366 wide at 16:9 is 768.375 high and
  // gives 768.
  return static_cast<int32_t>(value + 0.5);
}

}  // namespace

LSizeField CheckCustomResolution(int32_t width, int32_t height, int32_t ratioX, int32_t ratioY, char16_t* message) {
  char text[160];
  message[0] = 0;
  if (width > kMaxCustomWidth) {
    std::snprintf(text, sizeof text, "Please enter a width that is no more than %d pixels.", kMaxCustomWidth);
    Message(message, text);
    return LSizeField::kWidth;
  }
  if (height > kMaxCustomHeight) {
    std::snprintf(text, sizeof text, "Please enter a height that is no more than %d pixels.", kMaxCustomHeight);
    Message(message, text);
    return LSizeField::kHeight;
  }
  if (ratioX && ratioY && static_cast<int64_t>(width) != static_cast<int64_t>(ratioX) * height) {
    std::snprintf(text, sizeof text, "Please enter a resolution that is a %i:%i aspect ratio", ratioX, ratioY);
    Message(message, text);
    return LSizeField::kWidth;
  }
  return LSizeField::kNone;
}

int32_t KeptAspectHeight(int32_t width, double ratio) { return ratio > 0 ? RoundedSide(width / ratio) : 0; }

int32_t KeptAspectWidth(int32_t height, double ratio) { return ratio > 0 ? RoundedSide(height * ratio) : 0; }

bool LFixedRatioFollower::Tick(int64_t nowMs, int32_t* width, int32_t* height) const {
  // A tick does not stop the follower; later calls return false once the other side fits.
  if (!running_ || nowMs - startedMs_ < kFixedRatioPauseMs || x_ <= 0 || y_ <= 0) return false;
  if (heightLast_) {
    int64_t w = static_cast<int64_t>(x_) * *height / y_;
    // The result is raised to at least x_, so with 2:1 a height of 0 still gives a width of 2.
    int32_t want = static_cast<int32_t>(w < x_ ? x_ : w);
    if (want == *width) return false;
    *width = want;
  } else {
    int64_t h = static_cast<int64_t>(y_) * *width / x_;
    int32_t want = static_cast<int32_t>(h < y_ ? y_ : h);
    if (want == *height) return false;
    *height = want;
  }
  return true;
}

double ClampCustomFrameRate(double rate) {
  if (!(rate > kMinCustomFrameRate)) return kMinCustomFrameRate;  // NaN too
  if (rate >= kMaxCustomFrameRate) return kMaxCustomFrameRate;
  return rate;
}
