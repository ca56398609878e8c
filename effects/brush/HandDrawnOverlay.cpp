/*
 * Keeps a drawing as key frames of brush strokes, stores it as nested parameter text and paints it
 * over video frames. An edit or a read goes through GetOrAddFrame, which keeps the frames sorted
 * by key; FrameAt relies on that order to find the drawing for a time. For rendering, the filter
 * copies the effect and builds a stroke system whose sprites are the brushes' tip images. For each
 * video frame the system looks up the drawing, turns its strokes into dabs stored as particles,
 * and the sprite painter puts them on the picture.
 */
#include "effects/brush/HandDrawnOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/containers/CheckedAlloc.h"
#include "base/formats/ParamMap.h"
#include "base/text/Format.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"
#include "effects/EffectFilter.h"
#include "effects/brush/StrokeDabber.h"
#include "effects/particles/ParticleSprites.h"
#include "effects/particles/ParticleSystem.h"
#include "frame/ImageBuffer.h"

namespace {

constexpr int32_t kHandDrawnType = 119;
// Applied on both sides, so a key of 100 answers for 95 to 105.
constexpr int64_t kFrameKeyTolerance = 5;

void AppendNumber(std::string& out, float value) {
  char text[260];
  if (!DoubleToFixedA(text, value, 6)) DoubleToTextA(text, value);
  out += text;
}

// Percent-encodes a value as the parameter texts do.
std::string Encoded(const std::string& text) {
  LStringA out;
  AppendFormatStringA(&out, "%U", FormatArgs(text.c_str()).data());
  out.Terminate();
  return out.c_str() ? std::string(out.c_str()) : std::string();
}

// Exact on purpose of the comparison, unlike the brush floats with their tolerance; NaN is unequal
// even to itself.
bool SameFloat(float a, float b) { return a == b; }

// ---- the render side ----

// One dab of a stroke: the tip at a pixel position, turned and tinted.
class LDabParticle final : public LParticle {
 public:
  // Time and frame box are ignored: Simulate rebuilds the dabs for the asked time, so a placed dab
  // has no motion.
  bool Place(int64_t, const LFrameRect&, int32_t* x, int32_t* y) const override {
    *x = x0;
    *y = y0;
    return true;
  }
};

// The box of a side x size square turned by degrees about the point.
void DabBounds(float x, float y, float side, float degrees, float* left, float* top, float* right, float* bottom) {
  float half = side / 2;
  // The half side grows by |cos| + |sin|, the reach of a turned square: side 10 at 45 degrees
  // gives 5 * 1.414, about 7.07. The factor converts degrees to radians.
  if (std::fabs(degrees) > 0x1p-23f) half *= std::fabs(std::cos(degrees * 0.017453292f)) +
                                            std::fabs(std::sin(degrees * 0.017453292f));
  *left = x - half, *right = x + half, *top = y - half, *bottom = y + half;
}

class LBrushStrokeSystem final : public LParticleSystem {
 public:
  LBrushStrokeSystem(const LHandDrawnOverlayEffect& effect, const LImageFormat& format, int64_t duration)
      : LParticleSystem(effect, format, duration, 0), drawing_(effect) {
    CollectBrushSprites();
  }

  // One sprite per distinct tip image.
  void CollectBrushSprites() {
    // Tips are told apart by address, so equal pictures in separate buffers get separate sprites.
    // The position in tips_ is also the sprite index, which DabStroke stores in its particles;
    // both lists must keep the same order.
    tips_.clear();
    for (const LDrawnFrame& frame : drawing_.frames)
      for (const LBrushStroke& stroke : frame.strokes)
        if (stroke.brush.tipImage && std::find(tips_.begin(), tips_.end(), stroke.brush.tipImage.get()) == tips_.end())
          tips_.push_back(stroke.brush.tipImage.get());
    if (tips_.empty()) return;
    ReplaceSprites(static_cast<int32_t>(tips_.size()));
    for (size_t i = 0; i < tips_.size(); ++i) Sprite(static_cast<int32_t>(i)).CopyFrom(*tips_[i]);
  }

  bool Simulate(int64_t time) override {
    if (duration == 0) return true;
    particles.clear();
    // Restarting from the same seed repeats the jitter on each call; otherwise a still drawing
    // would flicker from frame to frame.
    random.Seed(seed);
    const LDrawnFrame* frame = drawing_.FrameAt(time);
    if (!frame) return true;
    for (const LBrushStroke& stroke : frame->strokes) {
      const auto tip = std::find(tips_.begin(), tips_.end(), stroke.brush.tipImage.get());
      // Strokes whose tip was not collected at construction are passed over, since they have no
      // sprite to point to.
      if (!stroke.brush.tipImage || tip == tips_.end() || stroke.points.empty()) continue;
      const int32_t index = static_cast<int32_t>(tip - tips_.begin());
      const int32_t c = Sprite(index).width;
      // The sprite width is a divisor in the dab scale below.
      if (c == 0) continue;
      DabStroke(stroke, index, c, time);
    }
    return true;
  }

  // Every draw comes from the system's own generator, so a frame's dabs
  // depend on its time alone.
  void DabStroke(const LBrushStroke& stroke, int32_t index, int32_t c, int64_t time) {
    const LBrushSettings& b = stroke.brush;
    std::vector<LStrokeHandlePoint> points;
    // Points and handles are stored as fractions of the picture: x 0.5 on a 1920 wide frame
    // becomes 960.
    for (const LDrawnStrokePoint& p : stroke.points)
      points.push_back({p.x * width, p.y * height, p.inX * width, p.inY * height, p.outX * width, p.outY * height});
    std::vector<LStrokeDab> dabs;
    // A single point has no segment to walk along, so it gives one dab on the spot.
    if (points.size() == 1) {
      dabs.push_back({points[0].x, points[0].y, 1.0f});
    } else {
      const float zero = 0;
      LStrokeDabber dabber(b.radius, zero, zero, &b, b.spacing);
      dabs = dabber.PlaceStroke(BuildStrokeSegments(points.data(), points.size()));
    }
    const double cnt = static_cast<double>(std::min<uint64_t>(b.count, kMostBrushCount));
    int64_t n = static_cast<int64_t>(cnt);
    if (b.countJitter != 0) {
      // The jittered count is count * draw * jitter, at least 1. With count 10, jitter 0.5 and a
      // draw of 0.4, g is 8 and the first dab gets 10 - 8 = 2 copies. When g is below half a copy
      // the full count stays.
      const double g = cnt - random.Unit() * cnt * b.countJitter;
      if (g >= 0.5) n = static_cast<int64_t>(std::max(1.0, std::round(cnt) - g));
    }
    // The copies lost per dab: count 10 with countFade 5 loses 2 each time, giving 10, 8, 6, 4, 2
    // and then 1. A zero countFade means no fading and avoids the division.
    const double fade = b.countFade ? cnt / static_cast<double>(b.countFade) : 0.0;
    // The largest offset in pixels: radius 5 and scatter 1 give 10. With scatterFade 4 the step is
    // 2.5, so the offset reaches zero after four dabs.
    double scatter = b.scatter != 0 ? 2.0 * b.radius * b.scatter : 0.0;
    const double scatterStep = b.scatterFade ? b.scatter / static_cast<double>(b.scatterFade) * 2.0 * b.radius : 0.0;
    // The faded count is tracked apart from n, so one dab's jitter does not carry over into the
    // next.
    double w = cnt;
    for (const LStrokeDab& dab : dabs) {
      // The particle limit covers the whole frame, not one stroke; once it is reached, later dabs
      // add nothing.
      for (int64_t k = 0; k < n && particles.size() < kMaxLiveParticles; ++k) {
        double x = dab.x, y = dab.y;
        if (b.scatter != 0 && b.flags[2]) {
          // Two draws per axis, first the distance and then the side. Turning an axis on or off
          // shifts the draws that follow, and with them the look of the rest of the frame.
          const double magnitude = scatter * random.Unit();
          x += random.Next() % 2 ? magnitude : -magnitude;
        }
        if (b.scatter != 0 && b.flags[3]) {
          const double magnitude = scatter * random.Unit();
          y += random.Next() % 2 ? magnitude : -magnitude;
        }
        const int32_t px = static_cast<int32_t>(std::lround(x)), py = static_cast<int32_t>(std::lround(y));
        float rotation = 0;
        if (std::fabs(b.rotation) > 0x1p-23f || std::fabs(b.rotationJitter) > 0x1p-23f) {
          // Starts at the upper end and subtracts a whole number of degrees: rotation 0, jitter 30
          // and a draw of 70 leave 70 % 60 = 10, so 20 degrees. The lower bound of 1 prevents a
          // modulo by zero when the jitter is under 0.5.
          rotation = b.rotation + b.rotationJitter;
          if (b.rotationJitter != 0)
            rotation -= static_cast<float>(random.Next() % std::max(1, static_cast<int32_t>(2 * b.rotationJitter)));
        }
        float left, top, right, bottom;
        // The side matches the scale set below: a 500 pixel tip at radius 5 is scaled by 0.01 and
        // covers 5 pixels.
        DabBounds(static_cast<float>(px), static_cast<float>(py), static_cast<float>(c) * (b.radius / c), rotation,
                  &left, &top, &right, &bottom);
        // Dabs wholly outside the picture are dropped after their random draws, so dropping one
        // does not alter the others, and it takes no room under the particle limit.
        if (right <= 0 || bottom <= 0 || left >= width || top >= height) continue;
        auto particle = std::make_unique<LDabParticle>();
        particle->spriteWidth = particle->spriteHeight = c;
        particle->colour = b.colour;
        particle->x0 = px;
        particle->y0 = py;
        particle->angle = rotation;
        particle->scale = b.radius / static_cast<float>(c);
        particle->opacity = 1;
        // Born at the very time being drawn, with the shortest whole life, because the next
        // Simulate call clears the list.
        particle->birth = time;
        particle->life = 1;
        particle->spriteIndex = index;
        Append(std::move(particle));
      }
      w = std::max(1.0, w - fade);
      n = static_cast<int64_t>(std::round(w));
      if (b.countJitter != 0) {
        const double v = random.Unit();
        // Same product as for the first dab, taken from the faded count. If jitter would remove
        // less than half a copy, n stays: n 1 with v * jitter 0.6 leaves 0.4, so it remains 1.
        if (n * (1.0 - v * b.countJitter) >= 0.5) n = static_cast<int64_t>(std::max(1.0, std::round(n * v * b.countJitter)));
      }
      scatter = std::max(0.0, scatter - scatterStep);
    }
  }

 private:
  // A reference only: the effect must outlive the system and keep its tip images in place.
  const LHandDrawnOverlayEffect& drawing_;
  // Borrowed pointers; the brushes in the drawing own the images.
  std::vector<const LImageBuffer*> tips_;
};

class LHandDrawnOverlayFilter final : public LEffectFilter {
 public:
  LHandDrawnOverlayFilter(const LFrameSourcePtr& upstream, const LHandDrawnOverlayEffect& effect)
      : LEffectFilter(upstream), effect_(effect) {
    // Without a known picture size no system is built here; ReadFrame makes it from the first
    // frame it gets.
    if (!IsNull() && format.image.width > 0 && format.image.height > 0)
      system_ = std::make_unique<LBrushStrokeSystem>(effect_, format.image, this->upstream->length);
  }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (!ReadUpstreamFrame(sink, frame, waitMs) || sink.IsCancelled()) return false;
    // Sprites and pixel positions belong to one picture size, so a frame of another size needs a
    // new system.
    if (!system_ || frame.buffer.width != system_->width || frame.buffer.height != system_->height)
      system_ = std::make_unique<LBrushStrokeSystem>(effect_, frame.buffer.Format(), upstream->length);
    system_->Simulate(frame.time);
    if (!frame.buffer.EnsureCpuMemory()) return false;
    DrawParticleSprites(frame.buffer, *system_, frame.time);
    return true;
  }

 private:
  // A private copy, so later edits of the caller's effect do not reach a running render. It must
  // stay declared before system_, which refers to it and has to be destroyed first.
  LHandDrawnOverlayEffect effect_;
  std::unique_ptr<LBrushStrokeSystem> system_;
};

}  // namespace

// The system keeps a reference to the effect passed in, so the caller must keep that effect alive
// as long as the result.
std::unique_ptr<LParticleSystem> MakeBrushStrokeSystem(const LHandDrawnOverlayEffect& effect,
                                                       const LImageFormat& format, int64_t durationMs) {
  return std::make_unique<LBrushStrokeSystem>(effect, format, durationMs);
}

std::shared_ptr<LImageBuffer> DefaultBrushTip() {
  auto tip = std::make_shared<LImageBuffer>();
  tip->Allocate(LImageFormat(kPixelBgra32, 500, 500));
  // Null on failure; strokes read with a null tip keep their points but are not drawn.
  if (!tip->IsValid() || !tip->GetBits()) return nullptr;
  for (int32_t y = 0; y < 500; ++y) {
    uint8_t* p = tip->GetBits() + y * tip->stride0;
    for (int32_t x = 0; x < 500; ++x, p += 4) {
      // The distance from the centre in radii, measured at the pixel's middle. At 0.85 the rim
      // formula gives 0.15 / 0.3 = 0.5, stored as alpha 128; the corners lie beyond 1 and become
      // clear.
      const double d = std::hypot(x + 0.5 - 250.0, y + 0.5 - 250.0) / 250.0;
      // Solid in the middle, a soft rim.
      const double a = d < 0.7 ? 1.0 : std::max(0.0, (1.0 - d) / 0.3);
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(a * 255.0 + 0.5);
    }
  }
  return tip;
}

// Accepts six numbers, or twelve pieces when the numbers use a decimal comma. The text must not be
// null, and *point is written only on success, with flag 0.
bool ParseStrokePoint(const char* text, LDrawnStrokePoint* point) {
  std::vector<std::string> pieces(1);
  for (const char* p = text; *p; ++p) {
    if (*p == ',') {
      pieces.emplace_back();
      // Stops overlong input early; exactly 13 pieces still fall through to the refusal below.
      if (pieces.size() > 13) return false;
    } else {
      pieces.back() += *p;
    }
  }
  std::vector<std::string> numbers;
  if (pieces.size() == 6) {
    numbers = pieces;
  } else if (pieces.size() == 12) {
    // Joins whole and fractional parts again: "0,5,0,25,..." gives "0.5", "0.25" and so on.
    for (size_t k = 0; k < 6; ++k) numbers.push_back(pieces[2 * k] + "." + pieces[2 * k + 1]);
  } else {
    return false;
  }
  float values[6];
  for (size_t k = 0; k < 6; ++k) {
    if (numbers[k].size() > 258) return false;
    double v = 0;
    if (!ParseDoubleA(numbers[k].c_str(), &v) || !std::isfinite(v)) return false;
    values[k] = static_cast<float>(v);
  }
  *point = {0, values[0], values[1], values[2], values[3], values[4], values[5]};
  return true;
}

LHandDrawnOverlayEffect::LHandDrawnOverlayEffect() : LParticleEffect(kHandDrawnType) {}

LEffect* LHandDrawnOverlayEffect::Clone() const { return CheckedNew<LHandDrawnOverlayEffect>(*this); }

// Order matters for frames, strokes and points. Tip images take no part, so drawings that differ
// only in their tips are equal.
bool LHandDrawnOverlayEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LHandDrawnOverlayEffect*>(&other);
  if (!o || o->typeId != typeId || frames.size() != o->frames.size()) return false;
  for (size_t f = 0; f < frames.size(); ++f) {
    const LDrawnFrame &a = frames[f], &b = o->frames[f];
    if (a.key != b.key || a.strokes.size() != b.strokes.size()) return false;
    for (size_t s = 0; s < a.strokes.size(); ++s) {
      const LBrushStroke &sa = a.strokes[s], &sb = b.strokes[s];
      if (sa.points.size() != sb.points.size() || !sa.brush.Equals(sb.brush)) return false;
      for (size_t i = 0; i < sa.points.size(); ++i) {
        const LDrawnStrokePoint &p = sa.points[i], &q = sb.points[i];
        if (p.flag != q.flag || !SameFloat(p.x, q.x) || !SameFloat(p.y, q.y) || !SameFloat(p.inX, q.inX) ||
            !SameFloat(p.inY, q.inY) || !SameFloat(p.outX, q.outX) || !SameFloat(p.outY, q.outY))
          return false;
      }
    }
  }
  return true;
}

// Frames and strokes without points do not count, so a drawing cleared down to blank frames is
// inactive.
bool LHandDrawnOverlayEffect::IsActive() const {
  for (const LDrawnFrame& frame : frames)
    for (const LBrushStroke& stroke : frame.strokes)
      if (!stroke.points.empty()) return true;
  return false;
}

// Builds f<key> for a frame, s<n> for a stroke and c<i> for a point, each level encoded before it
// goes into the next. Without that, the "&" and "=" of an inner text would split the outer one.
void LHandDrawnOverlayEffect::WriteParams(LStringA* out) const {
  out->Clear();
  std::string text, keys;
  for (const LDrawnFrame& frame : frames) {
    std::string frameText;
    for (size_t n = 0; n < frame.strokes.size(); ++n) {
      std::string stroke;
      const LBrushStroke& s = frame.strokes[n];
      for (size_t i = 0; i < s.points.size(); ++i) {
        const LDrawnStrokePoint& p = s.points[i];
        stroke += "c" + std::to_string(i) + "=";
        for (float v : {p.x, p.y, p.inX, p.inY, p.outX, p.outY}) {
          AppendNumber(stroke, v);
          stroke += ',';
        }
        // Turns the comma after the sixth number into the separator before the next key.
        stroke.back() = '&';
      }
      // Written even for a stroke without points, because ReadParams stops at a stroke that has no
      // brush.
      stroke += "brush=" + Encoded(s.brush.ToText());
      frameText += "s" + std::to_string(n) + "=" + Encoded(stroke) + "&";
    }
    text += "f" + std::to_string(frame.key) + "=" + Encoded(frameText) + "&";
    keys += std::to_string(frame.key) + ",";
  }
  if (!frames.empty()) text += "fdata=" + Encoded(keys);
  out->Append(text.c_str());
}

// The "fdata" list decides which frames are read; a text without it leaves the drawing empty,
// since the old frames are dropped first.
void LHandDrawnOverlayEffect::ReadParams(const char* text) {
  frames.clear();
  LParamMap map;
  map.Parse(text);
  const char* list = map.Get("fdata", "");
  while (*list && static_cast<unsigned char>(*list) < 33) ++list;
  if (!list[0]) return;
  std::vector<int64_t> keys;
  for (const char* p = list; *p;) {
    std::string item;
    while (*p == ' ') ++p;
    // Items may be quoted, with a doubled quote standing for one; text between the closing quote
    // and the next comma is skipped.
    if (*p == '"') {
      for (++p; *p; ++p) {
        if (*p == '"' && p[1] == '"') {
          item += '"';
          ++p;
        } else if (*p == '"') {
          ++p;
          break;
        } else {
          item += *p;
        }
      }
      while (*p && *p != ',') ++p;
    } else {
      while (*p && *p != ',') item += *p++;
    }
    if (*p == ',') ++p;
    if (item.size() > 259) item.resize(259);
    long long key = 0;
    // Items that do not start with a number are left out, such as an empty one between two commas.
    if (std::sscanf(item.c_str(), "%lld", &key) == 1) keys.push_back(key);
  }
  if (keys.empty()) return;
  std::shared_ptr<LImageBuffer> tip = DefaultBrushTip();
  char name[40];
  for (int64_t key : keys) {
    // Keys within the tolerance share a frame: 100 and 103 give one frame at 100 with the strokes
    // of both. The reference holds for this pass only, as the next insertion may move the frames.
    LDrawnFrame& frame = GetOrAddFrame(key, false);
    std::snprintf(name, sizeof name, "f%lld", static_cast<long long>(key));
    const char* frameText = map.Get(name, "");
    // The frame stays in the list without strokes, where it ends the drawing before it.
    if (!frameText[0]) continue;
    LParamMap frameMap;
    frameMap.Parse(frameText);
    // Numbering must have no gaps: with s0, s1 and s3, the last is not reached.
    for (size_t n = 0;; ++n) {
      std::snprintf(name, sizeof name, "s%zu", n);
      const char* strokeText = frameMap.Get(name, "");
      if (!strokeText[0]) break;
      LParamMap strokeMap;
      strokeMap.Parse(strokeText);
      const char* brush = strokeMap.Get("brush", "");
      if (!brush[0]) break;
      LBrushStroke stroke;
      // The brush text carries no image, so the strokes share the default tip, which also keeps
      // them to one sprite.
      stroke.brush.tipImage = tip;
      stroke.brush.FromText(brush);
      for (size_t i = 0;; ++i) {
        std::snprintf(name, sizeof name, "c%zu", i);
        const char* pointText = strokeMap.Get(name, "");
        if (!pointText[0]) break;
        LDrawnStrokePoint point;
        // A damaged point is skipped and reading goes on; a missing number ends the stroke.
        if (ParseStrokePoint(pointText, &point)) stroke.points.push_back(point);
      }
      frame.strokes.push_back(std::move(stroke));
    }
  }
}

// Returns a reference into the vector, which the next insertion or removal of a frame can
// invalidate.
LDrawnFrame& LHandDrawnOverlayEffect::GetOrAddFrame(int64_t key, bool copyPrevious) {
  for (LDrawnFrame& frame : frames)
    if (frame.key >= key - kFrameKeyTolerance && frame.key <= key + kFrameKeyTolerance) return frame;
  // Inserting before the first larger key keeps the frames sorted.
  auto at = std::find_if(frames.begin(), frames.end(), [key](const LDrawnFrame& f) { return f.key > key; });
  LDrawnFrame added;
  added.key = key;
  // The copied strokes share their tip images with the previous frame.
  if (copyPrevious && at != frames.begin()) added.strokes = std::prev(at)->strokes;
  return *frames.insert(at, std::move(added));
}

bool LHandDrawnOverlayEffect::ClearFrameAt(int64_t key) {
  if (frames.empty()) return false;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].key < key - kFrameKeyTolerance || frames[i].key > key + kFrameKeyTolerance) continue;
    frames[i].strokes.clear();
    // A blank frame is needed only to end a drawing before it; as the first frame, or after
    // another blank one, it has no effect and goes.
    if (i == 0 || frames[i - 1].strokes.empty()) frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < frames.size() && i + 1 < frames.size() && frames[i + 1].strokes.empty())
      frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(i + 1));
    return i < frames.size();
  }
  auto after = std::find_if(frames.begin(), frames.end(), [key](const LDrawnFrame& f) { return f.key > key; });
  // With no drawing showing at this key there is nothing to end. Otherwise a blank frame goes in:
  // a drawing at 200 cleared at 500 shows until the blank takes over. Testing for begin first
  // keeps std::prev valid.
  if (after == frames.begin() || std::prev(after)->strokes.empty()) return false;
  LDrawnFrame empty;
  empty.key = key;
  frames.insert(after, std::move(empty));
  return true;
}

// A drawing holds until the next key, which takes over slightly early: with keys 0 and 1000, time
// 994 still gives the first and 996 the second. Null before the first key's tolerance begins.
const LDrawnFrame* LHandDrawnOverlayEffect::FrameAt(int64_t time) const {
  const LDrawnFrame* last = nullptr;
  for (const LDrawnFrame& frame : frames) {
    if (frame.key >= time - kFrameKeyTolerance && frame.key <= time + kFrameKeyTolerance) return &frame;
    if (frame.key <= time) last = &frame;
  }
  return last;
}

LFrameSourcePtr& LHandDrawnOverlayEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                           const LImageFormat& target) const {
  auto* node = CheckedNew<LHandDrawnOverlayFilter>(upstream, *this);
  // If the filter could not be allocated, the base class supplies the node. The filter itself
  // takes its size from the upstream, so target matters only here.
  if (!node) return LEffect::CreateRenderNode(out, upstream, target);
  out.Attach(node);
  return out;
}
