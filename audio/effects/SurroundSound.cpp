/*
 * Keeps a surround layout, turns it into a parameter string and back, and builds the audio graph
 * that plays it. Write and Read must agree on keys and defaults: a flag that is off is left out,
 * and Read takes its absence as 0. BuildNode feeds the first sources from the clip's channels,
 * sends each selected source through a router or a panner that spreads it over the speakers, and
 * sums the results in a mixer.
 */
#include "audio/effects/SurroundSound.h"

#include <cmath>
#include <cstring>

#include "base/formats/ParamMap.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "base/text/NumberText.h"
#include "base/text/Strings.h"

namespace {

// An absolute tolerance: 1.0 matches the next double above it, but above 2.0 neighbouring doubles
// lie further apart, so only equal values match. A NaN does not even match itself.
constexpr double kTiny = 2.220446049250313e-16;  // 2^-52

bool Near(double a, double b) { return std::fabs(a - b) <= kTiny; }

// The format supplies the key and the number is appended after it: "&posx%i=" with index 2 gives
// "&posx2=" and then the value. Six fixed decimals are tried first, so finer differences are
// rounded away; the other text form serves when that fails.
void AppendFixed(LStringA* out, const char* format, int32_t i, double value) {
  char number[96] = {};
  if (!DoubleToFixedA(number, value, 6)) DoubleToTextA(number, value);
  out->AppendFormat(format, FormatArgs(i).data());
  out->Append(number);
}

void AppendEscaped(LStringA* out, const char16_t* wide) {
  // A 260-unit name has at most 259 units before its terminator, each needing up to 3 UTF-8 bytes,
  // so 777 bytes fit.
  char utf8[1100] = {};
  WideToUtf8N(utf8, wide, sizeof utf8 - 1);
  for (const char* p = utf8; *p; ++p) {
    // Left bare, these characters would be taken as part of the parameter syntax: "a&b" is written
    // as "a%26b".
    if (*p == '%' || *p == '&' || *p == '=' || *p == '+') {
      char esc[4];
      static const char hex[] = "0123456789ABCDEF";
      esc[0] = '%';
      esc[1] = hex[(static_cast<unsigned char>(*p) >> 4) & 15];
      esc[2] = hex[static_cast<unsigned char>(*p) & 15];
      esc[3] = 0;
      out->Append(esc);
    } else {
      out->AppendChar(*p);
    }
  }
}

LStringA Key(const char* format, int32_t i) {
  LStringA key;
  key.AppendFormat(format, FormatArgs(i).data());
  return key;
}

}  // namespace

// Entries are compared index by index, so order counts. Streams and display names take no part.
bool LSurroundSettings::Equals(const LSurroundSettings& other) const {
  if (!Near(spatialWeight, other.spatialWeight)) return false;
  if (sources.size() != other.sources.size() || speakers.size() != other.speakers.size()) return false;
  for (size_t i = 0; i < sources.size(); ++i) {
    const LSurroundSource& a = sources[i];
    const LSurroundSource& b = other.sources[i];
    if (a.selected != b.selected || a.channelAssign != b.channelAssign) return false;
    // The views end at the terminator, so leftovers behind it in the arrays do not matter.
    if (std::u16string_view(a.fileName) != std::u16string_view(b.fileName)) return false;
    if (!Near(a.dSourceX, b.dSourceX) || !Near(a.dSourceY, b.dSourceY)) return false;
  }
  for (size_t i = 0; i < speakers.size(); ++i) {
    const LSurroundSpeakerPlace& a = speakers[i];
    const LSurroundSpeakerPlace& b = other.speakers[i];
    if (a.lfe != b.lfe || a.weight != b.weight || !Near(a.posx, b.posx) || !Near(a.posy, b.posy)) return false;
  }
  return true;
}

void LSurroundSettings::Write(LStringA* out) const {
  out->Clear();
  if (!speakers.empty()) {
    out->AppendFormat("nSpeaks=%i", FormatArgs(static_cast<int32_t>(speakers.size())).data());
    for (size_t n = 0; n < speakers.size(); ++n) {
      int32_t i = static_cast<int32_t>(n);
      if (speakers[n].lfe) out->AppendFormat("&bLFEChannel%i=1", FormatArgs(i).data());
      AppendFixed(out, "&dWeight%i=", i, speakers[n].weight);
      AppendFixed(out, "&posx%i=", i, speakers[n].posx);
      AppendFixed(out, "&posy%i=", i, speakers[n].posy);
    }
  }
  if (!sources.empty()) {
    out->AppendFormat("&nSource=%i", FormatArgs(static_cast<int32_t>(sources.size())).data());
    for (size_t n = 0; n < sources.size(); ++n) {
      int32_t i = static_cast<int32_t>(n);
      const LSurroundSource& s = sources[n];
      if (s.selected) out->AppendFormat("&bSelected%i=1", FormatArgs(i).data());
      out->AppendFormat("&iChannelAssign%i=%i", FormatArgs(i, s.channelAssign).data());
      out->AppendFormat("&szFileName%i=", FormatArgs(i).data());
      AppendEscaped(out, s.fileName);
      AppendFixed(out, "&dSourceX%i=", i, s.dSourceX);
      AppendFixed(out, "&dSourceY%i=", i, s.dSourceY);
    }
  }
  out->Terminate();
}

void LSurroundSettings::Read(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  int64_t speakerCount = map.GetInt("nSpeaks", 0);
  int64_t sourceCount = map.GetInt("nSource", 0);
  // The two counts are judged separately, so a string can replace one list and leave the other.
  // The limit also keeps the count within the uint8_t that BuildNode casts it to.
  if (speakerCount > 0 && speakerCount <= kSurroundMaxSpeakers) {
    speakers.assign(static_cast<size_t>(speakerCount), LSurroundSpeakerPlace{});
    for (int32_t i = 0; i < speakerCount; ++i) {
      LSurroundSpeakerPlace& s = speakers[i];
      // The temporary string from Key lives until the end of the full expression, so its c_str()
      // stays valid during the lookup.
      s.lfe = map.GetInt(Key("bLFEChannel%i", i).c_str(), 0) == 1;
      s.weight = map.GetDouble(Key("dWeight%i", i).c_str(), 1.0);
      s.posx = map.GetDouble(Key("posx%i", i).c_str(), 1.0);
      s.posy = map.GetDouble(Key("posy%i", i).c_str(), 1.0);
    }
  }
  if (sourceCount > 0 && sourceCount <= kSurroundMaxSources) {
    // Clearing first gives every source its defaults; resize alone would keep old streams and
    // display names, which the string does not carry.
    sources.clear();
    sources.resize(static_cast<size_t>(sourceCount));
    for (int32_t i = 0; i < sourceCount; ++i) {
      LSurroundSource& s = sources[i];
      s.selected = map.GetInt(Key("bSelected%i", i).c_str(), 0) == 1;
      // Without an assignment the source counts as freely placed, and its coordinates decide the
      // gains.
      s.channelAssign = static_cast<int32_t>(map.GetInt(Key("iChannelAssign%i", i).c_str(), -1));
      map.GetTextUtf8AsWide(Key("szFileName%i", i).c_str(), u"", s.fileName);
      s.dSourceX = map.GetDouble(Key("dSourceX%i", i).c_str(), 0.0);
      s.dSourceY = map.GetDouble(Key("dSourceY%i", i).c_str(), 0.0);
    }
  }
}

void LSurroundSettings::BuildNode(LAudioSourceRef* out, const LAudioSourceRef& input) const {
  LAudioSourceRef in = input.get() ? input : LAudioSourceRef(nullptr);
  if (sources.empty() || speakers.empty()) {
    *out = in;
    return;
  }
  std::vector<LAudioSourceRef> streams;
  for (const LSurroundSource& s : sources) streams.push_back(s.stream.get() ? s.stream : LAudioSourceRef(nullptr));
  const size_t k = input.get() ? std::max<uint8_t>(input->channels, 1) : 1;
  // These sources get a clip channel in place of their own stream: with stereo input and three
  // sources, the first two get channels 0 and 1 and the third keeps its stream. Unselected sources
  // use up a channel too, which keeps indexes aligned.
  for (size_t j = 0; j < std::min(k, sources.size()); ++j)
    LSurroundChannelExtractor(static_cast<int32_t>(j)).CreateProcessor(&streams[j], in);
  const uint8_t speakerCount = static_cast<uint8_t>(speakers.size());
  std::vector<LAudioSourceRef> mixed;
  for (size_t j = 0; j < sources.size(); ++j) {
    const LSurroundSource& s = sources[j];
    if (!s.selected) continue;
    // An extractor starts at the position its input had when it was made, so it is put back to the
    // beginning here.
    streams[j]->Seek(0);
    LAudioSourceRef result;
    // A channel number sends the source to that one speaker at gain 1; a negative value pans it by
    // distance.
    if (s.channelAssign >= 0) {
      LSurroundChannelRouter(static_cast<uint8_t>(s.channelAssign), speakerCount).CreateProcessor(&result, streams[j]);
    } else {
      LSurroundSourcePanner(s.dSourceX, s.dSourceY, speakers, spatialWeight).CreateProcessor(&result, streams[j]);
    }
    mixed.push_back(result);
  }
  if (mixed.empty()) {
    *out = in;
    return;
  }
  MakeSurroundMixer(out, mixed);
}
