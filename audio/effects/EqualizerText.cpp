/*
 * Stores the equaliser effect's settings as a string of key=value pairs, reads them back and
 * builds the processing stream from them. displayIndex decides whether bands or points are written
 * and read. Write leaves out band values that equal their defaults and Read puts the same defaults
 * back, so a default must change in both places. BuildNode turns the points or bands into a curve
 * for the input's rate and lets the spectral curve effect wrap the input.
 */
#include "audio/effects/EqualizerText.h"

#include <cmath>

#include "audio/effects/BuiltInEffects.h"
#include "base/formats/ParamMap.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"

int32_t DefaultBandCentre(int32_t bands, int32_t i) {
  if (bands < 1 || bands > kEqMaxBands || i < 0 || i >= bands) return 0;
  const float ratio = std::pow(2.0f, 10.0f / static_cast<float>(bands));
  float low = 20.0f;
  // With 10 bands the ratio is 2: band 0 runs from 20 to 40 Hz with centre 30, band 9 from 10240
  // to 20480 with centre 15360.
  for (int32_t k = 0; k < i; ++k) low *= ratio;
  float high = low * ratio;
  return static_cast<int32_t>((low + high) / 2.0f);
}

LEqualizerSettings::LEqualizerSettings() {
  // Two points at 0 dB give a flat curve, 100 percent in each bin.
  points.count = 2;
  points.values[0] = {10.0f, 0.0f};
  points.values[1] = {20000.0f, 0.0f};
  points.logScale = 1;
  points.parametric = 0;
  points.bandCount = 0;
  points.dialogValue1 = 255;
  points.dialogValue2 = 255;
}

bool LEqualizerSettings::Equals(const LEqualizerSettings& other) const {
  return presetIndex == other.presetIndex && displayIndex == other.displayIndex && points.Equals(other.points);
}

void LEqualizerSettings::Write(LStringA* out) const {
  out->Clear();
  out->AppendFormat("iPresetIndex=%i", FormatArgs(presetIndex).data());
  out->AppendFormat("&iDisplayIndex=%i", FormatArgs(displayIndex).data());
  if (displayIndex != 0) {
    out->AppendFormat("&nSliders=%i", FormatArgs(points.bandCount).data());
    // The count is written even when out of range, but no band is, which keeps the loop inside the
    // array; Read follows the same rule.
    if (points.bandCount >= 1 && points.bandCount <= kEqMaxBands) {
      for (int32_t i = 0; i < points.bandCount; ++i) {
        const LEqPointList::Band& b = points.bands[i];
        if (b.gain != 0) out->AppendFormat("&Depth%i=%i", FormatArgs(i, b.gain).data());
        // Only whole sharpness values survive: 5.5 becomes 5, is left out as the default and reads
        // back as 5.
        int32_t q = static_cast<int32_t>(b.sharpness);
        if (q != 5) out->AppendFormat("&fQ%i=%i", FormatArgs(i, q).data());
        if (b.center != DefaultBandCentre(points.bandCount, i))
          out->AppendFormat("&Feq%i=%i", FormatArgs(i, b.center).data());
      }
    }
  } else {
    out->AppendFormat("&nPoints=%i", FormatArgs(static_cast<int32_t>(points.count)).data());
    if (points.count >= 1 && points.count <= kEqMaxPoints) {
      for (uint64_t i = 0; i < points.count; ++i) {
        int32_t n = static_cast<int32_t>(i);
        // Points travel in thousandths, 62.5 Hz as 62500, and Read scales them back by 0.001.
        int32_t x = static_cast<int32_t>(points.values[i].frequency * 1000.0);
        int32_t y = static_cast<int32_t>(points.values[i].level * 1000.0);
        out->AppendFormat("&Point%iX=%i", FormatArgs(n, x).data());
        out->AppendFormat("&Point%iY=%i", FormatArgs(n, y).data());
      }
    }
  }
  out->Terminate();
}

namespace {

// The format needs exactly one %i, which receives the index.
int32_t KeyInt(const LParamMap& map, const char* format, int32_t i, int32_t fallback) {
  LStringA key;
  key.AppendFormat(format, FormatArgs(i).data());
  return static_cast<int32_t>(map.GetInt(key.c_str(), fallback));
}

}  // namespace

void LEqualizerSettings::Read(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  presetIndex = static_cast<int32_t>(map.GetInt("iPresetIndex", 0));
  displayIndex = static_cast<int32_t>(map.GetInt("iDisplayIndex", 0));
  if (displayIndex != 0) {
    points.parametric = 1;
    int32_t n = static_cast<int32_t>(map.GetInt("nSliders", 20));
    points.bandCount = n;
    if (n >= 1 && n <= kEqMaxBands) {
      for (int32_t i = 0; i < n; ++i) {
        LEqPointList::Band& b = points.bands[i];
        b.gain = KeyInt(map, "Depth%i", i, 0);
        b.sharpness = static_cast<float>(KeyInt(map, "fQ%i", i, 5));
        // The default centre depends on the number of bands, so nSliders has to be read before
        // this.
        b.center = KeyInt(map, "Feq%i", i, DefaultBandCentre(n, i));
      }
    }
  } else {
    points.parametric = 0;
    // Without this key the count is 0, which BuildCurve answers with a flat 100 percent.
    int64_t n = map.GetInt("nPoints", 0);
    points.count = n < 0 ? 0 : static_cast<uint64_t>(n);
    if (n >= 1 && n <= static_cast<int64_t>(kEqMaxPoints)) {
      for (int32_t i = 0; i < n; ++i) {
        points.values[i].frequency = static_cast<float>(KeyInt(map, "Point%iX", i, 0) * 0.001);
        points.values[i].level = static_cast<float>(KeyInt(map, "Point%iY", i, 0) * 0.001);
      }
    }
  }
}

void LEqualizerSettings::BuildNode(LAudioSourceRef* out, const LAudioSourceRef& input) const {
  // The rate fixes which frequency each bin stands for, so a curve built for one rate does not fit
  // a stream of another.
  int32_t rate = input.get() ? input->sampleRate : 44100;
  LSpectralCurveEffect curve;
  points.BuildCurve(curve.curve, rate);
  // The effect is a local that ends with this call, so the processor must not keep a pointer into
  // it.
  curve.CreateProcessor(out, input);
}
