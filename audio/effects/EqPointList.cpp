/*
 * Keeps equaliser points both as drawing coordinates and as frequency and level values, and turns
 * the values into lookup tables. ToGraph and FromGraph convert one form into the other, and Equals
 * looks at the drawing form only, so it depends on that form being current. BuildCurve makes a
 * gain per spectrum bin from either the bands or the points, while BuildGainTable reads the same
 * value pairs as input and output levels.
 */
#include "audio/effects/EqPointList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/EqualiserAxis.h"
#include "audio/effects/BuiltInEffects.h"
#include "base/text/Format.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"

uint64_t LEqPointList::PointsInUse() const { return std::min(count, kEqMaxPoints); }
int32_t LEqPointList::BandsInUse() const { return std::clamp(bandCount, 0, kEqMaxBands); }

// The counts are copied as stored, even beyond the capacity; that is harmless to the copy because
// the arrays move at their full size.
void LEqPointList::CopyFrom(const LEqPointList& other) {
  count = other.count;
  std::memcpy(graph, other.graph, sizeof(graph));
  std::memcpy(values, other.values, sizeof(values));
  logScale = other.logScale;
  parametric = other.parametric;
  bandCount = other.bandCount;
  std::memcpy(bands, other.bands, sizeof(bands));
  dialogValue1 = other.dialogValue1;
  dialogValue2 = other.dialogValue2;
}

bool LEqPointList::Equals(const LEqPointList& other) const {
  if (count != other.count) return false;
  for (uint64_t i = 0; i < PointsInUse(); ++i)
    if (graph[i].x != other.graph[i].x || graph[i].y != other.graph[i].y) return false;
  return true;
}

void LEqPointList::SaveToSettings() const {
  if (count > kEqMaxPoints) return;
  WriteSettingInt(u"EQPoints", u"NumPoints", static_cast<int32_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    LStringW name;
    AppendFormatW(&name, u"Point%uFreq", FormatArgs(static_cast<uint32_t>(i)).data());
    // The cast cuts fractions off toward zero: 62.5 Hz is stored as 62, and a level of -3.7 as -3.
    WriteSettingInt(u"EQPoints", name.c_str(), static_cast<int32_t>(values[i].frequency));
    name.Clear();
    AppendFormatW(&name, u"Point%uAmp", FormatArgs(static_cast<uint32_t>(i)).data());
    WriteSettingInt(u"EQPoints", name.c_str(), static_cast<int32_t>(values[i].level));
  }
}

void LEqPointList::ToGraph(int32_t width, int32_t height, int32_t margin) {
  for (uint64_t i = 0; i < PointsInUse(); ++i) {
    graph[i].x = static_cast<int16_t>(margin + FrequencyToPosition(values[i].frequency, width, logScale != 0));
    // The height covers 80 dB, from +20 at the top to -60 at the bottom: with height 160 and
    // margin 10, 0 dB lands at 10 + 160 - 120 = 50.
    float y = static_cast<float>(margin) +
              (static_cast<float>(height) - (values[i].level + 60.0f) * 0.0125f * static_cast<float>(height));
    graph[i].y = static_cast<int16_t>(y);
  }
}

void LEqPointList::FromGraph(int32_t width, int32_t height, int32_t margin) {
  // Width and height include both margins here but not in ToGraph: a height of 160 there is 180
  // here with margin 10, and y = 50 then gives 120 * 80 / 160 - 60 = 0 dB.
  int32_t e = height - 2 * margin;
  for (uint64_t i = 0; i < PointsInUse(); ++i) {
    values[i].frequency = PositionToFrequency(graph[i].x - margin, width - 2 * margin, logScale != 0);
    double h = e != 0 ? std::round((height - margin - graph[i].y) * 80.0 / e) : 0.0;
    values[i].level = static_cast<float>(std::clamp(h - 60.0, -127.0, 127.0));
  }
}

void LEqPointList::BuildCurve(double* curve, int32_t rate) const {
  if (rate <= 0) rate = 44100;
  const int32_t bandsUsed = BandsInUse();
  // With fewer than three usable bands the curve comes from the points, even in parametric mode.
  if (parametric && bandsUsed >= 3) {
    for (int32_t k = 0; k < kSpectralCurveValues; ++k) curve[k] = 0.0;
    for (int32_t b = 0; b < bandsUsed; ++b) {
      const Band& band = bands[b];
      float w = static_cast<float>(band.center) / band.sharpness;
      // Skips a band whose centre is 0 or whose sharpness is 0, which would make the exponent's
      // divisor zero, infinite or NaN.
      if (!std::isfinite(w) || w == 0.0f) continue;
      // Makes w the bell's full width at half its dB gain: centre 1000 and sharpness 5 give w =
      // 200, so 100 Hz off centre half the gain remains.
      double u = 1.0 / (static_cast<double>(w) * w / (-4.0 * std::log(0.5)));
      for (int32_t k = 0; k < kSpectralCurveValues; ++k) {
        double fk = static_cast<double>(k) * rate / 4098.0;
        double d = fk - band.center;
        curve[k] += band.gain * std::exp(-u * d * d);
      }
    }
    // The bands were summed in dB; this turns the sum into percent, 0 dB to 100 and -20 dB to 10.
    for (int32_t k = 0; k < kSpectralCurveValues; ++k) curve[k] = 100.0 * std::pow(10.0, 0.05 * curve[k]);
    return;
  }
  const uint64_t n = PointsInUse();
  if (n == 0) {
    for (int32_t k = 0; k < kSpectralCurveValues; ++k) curve[k] = 100.0;
    return;
  }
  // A bin outside the curve (a point far above half the rate, or below 0)
  // is held at the curve's ends.
  auto bin = [&](double f) -> int64_t {
    double b = f * 2.0 / rate * kSpectralCurveValues;
    // Written as a negated test so that NaN also ends up at bin 0. In range, 1000 Hz at 44100
    // gives 92.9 and so bin 92.
    if (!(b > 0.0)) return 0;
    if (b > kSpectralCurveValues) return kSpectralCurveValues;
    return static_cast<int64_t>(b);
  };
  auto level = [&](uint64_t i) {
    return static_cast<double>(100.0f * std::pow(10.0f, 0.05f * values[i].level));
  };
  int64_t p = 0;
  if (values[0].frequency > 10.0f) {
    int64_t e = bin(values[0].frequency - 10.0);
    for (int64_t k = 0; k < e; ++k) curve[k] = level(0);
    p = e;
  }
  for (uint64_t i = 1; i < n; ++i) {
    // A segment starts 10 Hz before its left point and overwrites the tail of the one before it.
    int64_t s = values[i - 1].frequency >= 10.0f ? bin(values[i - 1].frequency - 10.0) : 0;
    int64_t e = bin(values[i].frequency);
    // The line is straight in percent, not in dB: halfway between 0 dB and -20 dB the gain is 55.
    // Points that share a bin get slope 0 instead of a division by zero.
    double slope = e > s ? (level(i) - level(i - 1)) / static_cast<double>(e - s) : 0.0;
    e = std::min<int64_t>(e, kSpectralCurveValues);
    if (s < e) {
      for (int64_t k = s; k < e; ++k) curve[k] = level(i - 1) + slope * static_cast<double>(k - s);
      p = e;
    }
  }
  for (int64_t k = p; k < kSpectralCurveValues; ++k) curve[k] = level(n - 1);
}

void LEqPointList::BuildGainTable(float table[256]) const {
  const uint64_t n = count;
  // The table is left untouched here, and entries outside the points' range are never written, so
  // the caller has to fill it beforehand.
  if (n < 2 || n > kEqMaxPoints) return;
  for (uint64_t i = 0; i + 1 < n; ++i) {
    double x0 = values[i].frequency, y0 = values[i].level;
    double x1 = values[i + 1].frequency, y1 = values[i + 1].level;
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) continue;
    // Levels outside -60..0 dB would index past the table.
    double fa = std::clamp((x0 + 60.0) * 4.266667, 0.0, 256.0);
    double fb = std::clamp((x1 + 60.0) * 4.266667, 0.0, 256.0);
    // The 256 entries span -60 to 0 dB of input, so -30 dB falls on entry 128.
    int32_t a = static_cast<int32_t>((x0 + 60.0) * 4.266667 < -1e9 ? 0 : fa);
    int32_t b = static_cast<int32_t>(fb);
    // Span and start come from the unclamped positions, so a segment that begins below -60 dB
    // keeps its true slope where it enters the table.
    double span = std::trunc((x1 + 60.0) * 4.266667) - std::trunc((x0 + 60.0) * 4.266667);
    if (span <= 0.0) continue;
    double dx = (x1 - x0) / span, dy = (y1 - y0) / span;
    double start = std::trunc((x0 + 60.0) * 4.266667);
    for (int32_t j = a; j < b && j < 256; ++j) {
      double steps = j - start;
      double x = x0 + dx * steps, y = y0 + dy * steps;
      // The entry is a factor for the input, output amplitude over input amplitude: -30 dB in and
      // -20 dB out give about 3.16.
      table[j] = static_cast<float>(std::pow(10.0, 0.05 * y) / std::pow(10.0, 0.05 * x));
    }
  }
}
