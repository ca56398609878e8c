/*
 * Reads a colour lookup table from .cube text and applies it to BGRA32 frames. Load checks the
 * extension, reads the file into memory and hands it to Parse, which allocates the table at the
 * size line and fills it from the number lines that follow. The size line also builds the index
 * and fraction tables, which turn a channel byte into a table position without arithmetic per
 * pixel. Apply interpolates between entries, converts the result through MapChannel and mixes it
 * with the original by strength.
 */
#include "effects/CubeLut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/text/NumberParse.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "platform/File.h"

namespace {

constexpr size_t kMaxToken = 259;
constexpr uint64_t kMaxFileBytes = 3000000000ull;
constexpr uint64_t kMax1D = 65535, kMax3D = 256;

bool IsBreak(char c) { return c == '\r' || c == '\n'; }
// The cast keeps bytes from 0x80 up, as in UTF-8 text, from being negative where char is signed
// and so being taken for blanks.
bool Above(char c) { return static_cast<unsigned char>(c) > 0x20; }

class LCubeReader {
 public:
  explicit LCubeReader(const char* text) : p_(text) {}
  bool AtEnd() const { return *p_ == 0; }
  char Peek() const { return *p_; }
  // The run of characters above the space, cut at 259.
  std::string Token() {
    std::string t;
    while (Above(*p_)) {
      // Characters past the limit are dropped but still consumed, so the tail of a long token is
      // not read as the next one.
      if (t.size() < kMaxToken) t += *p_;
      ++p_;
    }
    return t;
  }
  // Blanks and line breaks before the next token.
  void SkipBlanks() {
    while (*p_ && !Above(*p_)) ++p_;
  }
  // The rest of the line, cut at 259 (the line break stays).
  std::string RestOfLine() {
    std::string t;
    while (*p_ && !IsBreak(*p_)) {
      if (t.size() < kMaxToken) t += *p_;
      ++p_;
    }
    return t;
  }
  // Passes up to n characters whatever they are (not past the end).
  void Pass(int n) {
    for (int i = 0; i < n && *p_; ++i) ++p_;
  }
  // The rest of the line and its break: "\r", "\n", "\r\n" or "\n\r".
  void NextLine() {
    while (*p_ && !IsBreak(*p_)) ++p_;
    if (!*p_) return;
    const char first = *p_++;
    // Only a differing second character belongs to the same break; "\n\n" remains two breaks, and
    // the second one is an empty line.
    if ((*p_ == '\r' || *p_ == '\n') && *p_ != first) ++p_;
  }
  // Three numbers: the first token (given), then a token, then the line's rest.
  void ThreeNumbers(const std::string& first, float out[3]) {
    // Blanks here include line breaks, so three numbers spread over several lines are still read
    // as one triple.
    SkipBlanks();
    const std::string second = Token();
    SkipBlanks();
    const std::string third = RestOfLine();
    out[0] = Number(first);
    out[1] = Number(second);
    out[2] = Number(third);
  }
  static float Number(const std::string& text) {
    double v = 0;
    if (!ParseDoubleA(text.c_str(), &v)) v = 0;
    return static_cast<float>(v);
  }

 private:
  const char* p_;
};

// Leading blanks, an optional sign, then digits; saturating.
int64_t LeadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  // Capping at 2^30 after each digit keeps v * 10 far from overflow however many digits follow.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (text[i] - '0'), 1 << 30);
  return negative ? -v : v;
}

// Multiplying by 257 and shifting by 16 stands in for a division by 255. The added 1 is needed:
// without it s = 0 would turn 255 into 254. With o = 100, b = 200 and s = 128 the sum is 38301 and
// the result 150.
uint8_t Blend(uint32_t o, uint32_t b, uint32_t s) { return static_cast<uint8_t>(((o * (255 - s) + b * s + 1) * 257) >> 16); }

}  // namespace

LCubeLut::~LCubeLut() { CheckedFree(entries); }

bool LCubeLut::Allocate(uint64_t n) {
  CheckedFree(entries);
  // The members are reset before the new request, so a failed allocation leaves no dangling
  // pointer or stale count. The caller sets entryCount after success.
  entries = nullptr;
  entryCount = 0;
  void* block = AllocIfMemoryAvailable(SaturatingArrayBytes(n, sizeof(LLutEntry)));
  if (!block) return false;
  std::memset(block, 0, n * sizeof(LLutEntry));
  entries = static_cast<LLutEntry*>(block);
  return true;
}

// Here n is the last index, not the entry count. With 33 entries n is 32, so byte 128 lands at
// about 16.06: index 16, fraction about 0.06. The clamps absorb float rounding at the top end.
void LCubeLut::BuildIndexTables(uint64_t n) {
  const float step = static_cast<float>(n) * 0.003921569f;
  for (int i = 0; i < 256; ++i) {
    const float p = static_cast<float>(i) * step;
    const uint64_t k = static_cast<uint64_t>(p);
    index[i] = std::min<uint64_t>(k, n);
    fraction[i] = std::clamp(p - static_cast<float>(k), 0.0f, 1.0f);
  }
}

bool LCubeLut::Parse(const char* text) {
  if (!text) return false;
  LCubeReader r(text);
  uint64_t read = 0;
  while (!r.AtEnd()) {
    if (r.Peek() == '#' || IsBreak(r.Peek())) {
      r.NextLine();
      continue;
    }
    const std::string key = r.Token();
    if (key == "TITLE") {
      // The first title that is set wins. Two characters are passed, the blank and the opening
      // quote, and the text ends at the closing quote.
      if (title.IsEmpty()) {
        r.Pass(2);
        std::string rest = r.RestOfLine();
        rest = rest.substr(0, rest.find('"'));
        if (!rest.empty()) title.SetUtf8(rest.c_str());
      }
    } else if (key == "DOMAIN_MIN" || key == "DOMAIN_MAX") {
      r.SkipBlanks();
      const std::string first = r.Token();
      r.ThreeNumbers(first, key == "DOMAIN_MIN" ? domainMin : domainMax);
    } else if (key == "LUT_1D_SIZE" || key == "LUT_3D_SIZE") {
      const bool three = key == "LUT_3D_SIZE";
      const int64_t asked = LeadingInteger(r.RestOfLine());
      // The lower bound of 2 leaves at least one interval to interpolate over; the upper bounds
      // limit the allocation, at most 256^3 entries for a cube. A size of 33 gives 35937 entries
      // in 3D.
      const uint64_t n = static_cast<uint64_t>(std::clamp<int64_t>(asked, 2, three ? kMax3D : kMax1D));
      const uint64_t count = three ? n * n * n : n;
      if (!Allocate(count)) return false;
      BuildIndexTables(n - 1);
      kind = three ? 2 : 1;
      size = n;
      entryCount = count;
    } else {
      // A line that starts with no known keyword is taken as an entry. It needs a size line before
      // it, and one entry more than the table holds fails the file.
      if (!entries || read >= entryCount) return false;
      float v[3];
      r.ThreeNumbers(key, v);
      entries[read] = {v[0], v[1], v[2]};
      if (++read == entryCount) loaded = true;
    }
    r.NextLine();
  }
  return loaded;
}

bool LCubeLut::Load(const char16_t* path) {
  if (!HasCubeExtension(path)) return false;
  // Folders, pipes and devices are refused by the opener.
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead, kFileOpenExisting);
  if (file == kInvalidFileHandle) return false;
  uint64_t bytes = 0;
  std::vector<char> text;
  // The size limit is tested before 1 is added for the terminator that the reader stops at.
  bool ok = PlatformGetFileSizeOf(file, &bytes) && bytes <= kMaxFileBytes && IsMemoryAvailableFor(bytes + 1);
  if (ok) {
    text.resize(bytes + 1);
    uint64_t done = 0;
    ok = PlatformReadFile(file, text.data(), bytes, &done);
    // The buffer is cut to the bytes really read, so a short read does not leave filler before the
    // terminator.
    text.resize(ok ? done + 1 : 1);
    text.back() = 0;
  }
  PlatformCloseFile(file);
  return ok && Parse(text.data());
}

uint8_t LCubeLut::MapChannel(float v, int channel) const {
  float m = v / (domainMax[channel] - domainMin[channel]) + domainMin[channel];
  // Written as a negation so that NaN also becomes 0; converting NaN to an integer below would be
  // undefined.
  if (!(m >= 0)) m = 0;
  if (m > 1) m = 1;
  return static_cast<uint8_t>(m * 255.0f);
}

// Works in place and leaves alpha untouched. Strength 0 keeps the original colour and 255 gives
// the table's colour. Cancellation is checked once, before the first row.
bool LCubeLut::Apply(LProgressSink& sink, LImageBuffer& frame, uint8_t strength) const {
  if (sink.IsCancelled() || !loaded || !entries || kind == 0) return false;
  if (!frame.IsValid() || frame.format != kPixelBgra32 || !frame.EnsureCpuMemory()) return false;
  const uint64_t n = size, last = n - 1;
  const uint32_t s = strength;
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4) {
      const uint8_t in[3] = {q[2], q[1], q[0]};  // red, green, blue
      float out[3];
      if (kind == 1) {
        for (int c = 0; c < 3; ++c) {
          // At the last entry the upper neighbour is the entry itself, so the table is not read
          // past its end.
          const uint64_t i = index[in[c]], j = std::min(i + 1, last);
          // Channels are picked by offset from red, here and in the cube case, so red, green and
          // blue must stay adjacent floats in this order.
          const float a = (&entries[i].red)[c], b = (&entries[j].red)[c];
          out[c] = a + (b - a) * fraction[in[c]];
        }
      } else {
        const uint64_t r0 = index[in[0]], g0 = index[in[1]], b0 = index[in[2]];
        const uint64_t r1 = std::min(r0 + 1, last), g1 = std::min(g0 + 1, last), b1 = std::min(b0 + 1, last);
        const float fr = fraction[in[0]], fg = fraction[in[1]], fb = fraction[in[2]];
        auto c = [&](bool X, bool Y, bool Z) -> const LLutEntry& {
          // Red runs fastest in the table, then green, then blue, matching the order in which
          // Parse stores the lines.
          return entries[(X ? r1 : r0) + (Y ? g1 : g0) * n + (Z ? b1 : b0) * n * n];
        };
        const LLutEntry *e0 = &c(0, 0, 0), *e1, *e2, *e3 = &c(1, 1, 1);
        float w0, w1, w2, w3;
        // The cell is split into six tetrahedra along its diagonal from e0 to e3. The path between
        // them steps first along the axis with the largest fraction, then the middle, then the
        // smallest, and the four weights add up to 1. Fractions of 0.5 red, 0.3 green and 0.1 blue
        // give 0.5, 0.2, 0.2 and 0.1. On a tie the weight between the equal fractions is 0, so
        // neighbouring branches agree.
        if (fg >= fb && fb >= fr) {
          e1 = &c(0, 1, 0), e2 = &c(0, 1, 1), w0 = 1 - fg, w1 = fg - fb, w2 = fb - fr, w3 = fr;
        } else if (fb > fr && fr > fg) {
          e1 = &c(0, 0, 1), e2 = &c(1, 0, 1), w0 = 1 - fb, w1 = fb - fr, w2 = fr - fg, w3 = fg;
        } else if (fb > fg && fg >= fr) {
          e1 = &c(0, 0, 1), e2 = &c(0, 1, 1), w0 = 1 - fb, w1 = fb - fg, w2 = fg - fr, w3 = fr;
        } else if (fr >= fg && fg > fb) {
          e1 = &c(1, 0, 0), e2 = &c(1, 1, 0), w0 = 1 - fr, w1 = fr - fg, w2 = fg - fb, w3 = fb;
        } else if (fg > fr && fr >= fb) {
          e1 = &c(0, 1, 0), e2 = &c(1, 1, 0), w0 = 1 - fg, w1 = fg - fr, w2 = fr - fb, w3 = fb;
        } else {
          e1 = &c(1, 0, 0), e2 = &c(1, 0, 1), w0 = 1 - fr, w1 = fr - fb, w2 = fb - fg, w3 = fg;
        }
        for (int k = 0; k < 3; ++k)
          out[k] = w0 * (&e0->red)[k] + w1 * (&e1->red)[k] + w2 * (&e2->red)[k] + w3 * (&e3->red)[k];
      }
      q[2] = Blend(q[2], MapChannel(out[0], 0), s);
      q[1] = Blend(q[1], MapChannel(out[1], 1), s);
      q[0] = Blend(q[0], MapChannel(out[2], 2), s);
    }
  }
  return true;
}

bool HasCubeExtension(const char16_t* path) {
  if (!path) return false;
  const char16_t* dot = nullptr;
  for (const char16_t* p = path; *p; ++p) {
    // A separator discards an earlier dot, so an extension on a folder name does not count for the
    // file.
    if (*p == '/' || *p == '\\') dot = nullptr;
    if (*p == '.') dot = p;
  }
  if (!dot) return false;
  const char16_t* want = u".cube";
  for (int i = 0; i < 5; ++i) {
    char16_t c = dot[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c - 'A' + 'a');
    // A shorter extension mismatches at its terminating zero, which ends the loop before anything
    // beyond the string is read.
    if (c != want[i]) return false;
  }
  return dot[5] == 0;
}
