// The rules of the custom resolution and custom frame-rate dialogs: the
// largest size the encoders take, keeping an aspect ratio while either field
// is typed, the fixed-ratio size that follows the other field once typing
// pauses, and the frame-rate range.
#pragma once

#include <cstdint>

inline constexpr int32_t kMaxCustomWidth = 4096;
inline constexpr int32_t kMaxCustomHeight = 3112;
// The pause after a keystroke before the fixed-ratio dialog sets the other field.
inline constexpr int64_t kFixedRatioPauseMs = 300;

// The edit a refused size points at, with the message for its balloon tip.
enum class LSizeField : int32_t { kNone = 0, kWidth = 103, kHeight = 107 };

// Checks a size typed into the custom resolution dialog; ratioX and ratioY
// (both 0 for the free dialog) ask for width == ratioX * height. Fills
// message (an array of 260) when refused.
LSizeField CheckCustomResolution(int32_t width, int32_t height, int32_t ratioX, int32_t ratioY, char16_t* message);

// The other side of a size kept to ratio (width / height), rounded half up.
int32_t KeptAspectHeight(int32_t width, double ratio);
int32_t KeptAspectWidth(int32_t height, double ratio);

// The fixed-ratio dialog's follow-up: each keystroke restarts the pause;
// once it has passed, the field not typed last follows the one that was.
class LFixedRatioFollower {
 public:
  LFixedRatioFollower(int32_t x, int32_t y) : x_(x), y_(y) {}
  void Typed(bool height, int64_t nowMs) {
    heightLast_ = height;
    startedMs_ = nowMs;
    running_ = true;
  }
  // At time nowMs: true, with the size changed, when the pause has passed
  // and the other field differs from what the ratio asks.
  bool Tick(int64_t nowMs, int32_t* width, int32_t* height) const;

 private:
  int32_t x_, y_;
  bool heightLast_ = false;
  bool running_ = false;
  int64_t startedMs_ = 0;
};

inline constexpr double kMinCustomFrameRate = 1.0;
inline constexpr double kMaxCustomFrameRate = 144.0;
// A typed rate kept inside 1.0 .. 144.0 (a text that is no number gives 1.0).
double ClampCustomFrameRate(double rate);
