// LEqPointList: the equaliser's point list, a graphic curve of up to 64
// (frequency, dB) points or up to 20 parametric bands, with the 2049-value
// magnitude curve the equaliser stream applies and the 256-entry gain table
// of a level-dependent processor.
#pragma once

#include <cstdint>

inline constexpr uint64_t kEqMaxPoints = 64;
inline constexpr int32_t kEqMaxBands = 20;

struct LEqPointList {
  struct GraphPoint {
    int16_t x = 0, y = 0;
  };
  struct ValuePoint {
    float frequency = 0.0f, level = 0.0f;
  };
  struct Band {
    int32_t center = 0, gain = 0;
    float sharpness = 1.0f;
  };

  void CopyFrom(const LEqPointList& other);
  // Equal counts and equal first graph points.
  bool Equals(const LEqPointList& other) const;
  // Section "EQPoints": "NumPoints", then "Point%uFreq" and "Point%uAmp";
  // nothing when the count exceeds 64.
  void SaveToSettings() const;
  void ToGraph(int32_t width, int32_t height, int32_t margin);
  void FromGraph(int32_t width, int32_t height, int32_t margin);
  // Fills 2049 gains in percent for the rate (44100 when not positive).
  void BuildCurve(double* curve, int32_t rate) const;
  // Fills the entries the value points (input dB, output dB) cover.
  void BuildGainTable(float table[256]) const;

  uint64_t count = 0;
  GraphPoint graph[kEqMaxPoints];
  ValuePoint values[kEqMaxPoints];
  uint8_t logScale = 0;
  uint8_t parametric = 0;
  int32_t bandCount = 0;
  Band bands[kEqMaxBands];
  int16_t dialogValue1 = 0;
  uint16_t dialogValue2 = 0;

 private:
  // The count and band count as far as the arrays reach: a stored count
  // never drives a walk past them.
  uint64_t PointsInUse() const;
  int32_t BandsInUse() const;
};
