// Two per-pixel colour filters applied in place, one kernel per pixel format:
// the hue shift (a 3 x 3 matrix of byte weights over red, green and blue)
// and the tone curve (out = 1 - (1 - in)^exponent through a 256-entry
// table). Formats without a kernel go through a BGRA32 copy and come back
// BGRA32. Results: 0 done, 1 cancelled, 2 invalid image or failed conversion.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

struct LHueShift {
  int32_t angle = 0;  // what the matrix was built from
  // Weights in 1/256: 0-2 input red into output red, green, blue; 3-5 input
  // green; 6-8 input blue.
  uint8_t matrix[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};

  int32_t Apply(LProgressSink& progress, LImageBuffer& image) const;
  // BGRA32 only; other formats are left alone.
  int32_t ApplyToBgra32(LProgressSink& progress, LImageBuffer& image) const;
};

// Fills the matrix from an angle in degrees (any value; taken modulo 360):
// red turns toward green, green toward blue, blue toward red as it grows.
void BuildHueShiftMatrix(LHueShift& shift, int32_t angle);

class LToneCurve {
 public:
  // Rebuilds the table unless the exponent is within 2^-52 of the current
  // one. Exponents that are not finite or not above 0 are taken as 1.
  void SetExponent(double exponent);
  double Exponent() const { return exponent_; }
  const uint8_t* Table() const { return table_; }
  int32_t Builds() const { return builds_; }

  int32_t Apply(LImageBuffer& image, LProgressSink& progress) const;
  // Luma only, formats 10 to 13; I420 full range through the table remapped
  // into 16..240.
  int32_t ApplyToYuv(LImageBuffer& image, LProgressSink& progress) const;
  int32_t ApplyToBgra32(LImageBuffer& image, LProgressSink& progress) const;

 private:
  // The table over the rows of a format with a kernel; false (nothing done)
  // for other formats. result: 0, or 1 when cancelled.
  bool CurveRows(LImageBuffer& image, LProgressSink& progress, int32_t* result) const;

  double exponent_ = 1.7976931348623157e308;
  uint8_t table_[256] = {};
  int32_t builds_ = 0;
};
