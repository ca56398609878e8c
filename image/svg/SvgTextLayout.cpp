/*
 * Turns text into positioned spans, either in straight runs or glyph by glyph along a flattened
 * path. Both layouts measure with MeasureSvgText, take offsets from the front of the style's
 * position lists and leave the pen position in the style, so text has to be laid out in reading
 * order. List values left over move to style.pending.
 */
#include "image/svg/SvgTextLayout.h"

#include <cmath>
#include <vector>

#include "frame/ImageGraphics.h"
#include "frame/PixelFormat.h"
#include "image/svg/SvgReader.h"

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr int kRunLength = 259;

// A 1 × 1 surface to measure on, one per thread.
class MeasuringSurface {
 public:
  // If the image or surface can't be made, graphics_ stays null and measuring reports false. The
  // member order matters: graphics_ is declared last so that it is destroyed before the painter
  // and image it draws on.
  MeasuringSurface() : painter_(image_) {
    if (!image_.Create(1, 1, kPixelBgra32)) return;
    painter_.Open();
    if (painter_.Surface()) graphics_ = LGpGraphics::FromSurface(painter_.Surface()->CairoSurface());
  }
  LGpGraphics* Graphics() { return graphics_.get(); }

 private:
  LImageBuffer image_;
  LImageGraphics painter_;
  std::unique_ptr<LGpGraphics> graphics_;
};

// Takes the first value of the first list that has one.
bool Take(std::vector<float>& a, std::vector<float>& b, float* value) {
  for (std::vector<float>* l : {&a, &b}) {
    if (!l->empty()) {
      *value = l->front();
      l->erase(l->begin());
      return true;
    }
  }
  // The value is left alone, so callers load it beforehand with their fallback, such as the
  // current x.
  return false;
}

void MoveAll(std::vector<float>& from, std::vector<float>& to) {
  to.insert(to.end(), from.begin(), from.end());
  from.clear();
}

}  // namespace

LSvgFont SvgFontFromStyle(const LSvgStyle& style, bool onPath) {
  LSvgFont font;
  font.face = style.fontFamily.substr(0, 259);
  font.size = style.fontSize;
  const bool bold = onPath ? style.fontWeight >= 700 : style.fontWeight > 500;
  // The style is a set of bits: bold and underlined together give 5.
  font.style = (bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0) | (style.lineThrough ? 8 : 0);
  return font;
}

bool MeasureSvgText(const LSvgFont& font, const char16_t* text, size_t length, float* width, float* height) {
  thread_local MeasuringSurface surface;
  LGpGraphics* g = surface.Graphics();
  if (!g || !(font.size > 0)) return false;
  LGpFont f{font.face, font.size, font.style, LGpUnit::World};
  LGpStringFormat format = LGpStringFormat::Typographic();
  // Without this flag "a " would measure as wide as "a", and the next run would start where the
  // space belongs.
  format.flags |= kGpStringMeasureTrailingSpaces;
  const LGpRectF box = g->MeasureString(text, static_cast<int32_t>(length), f, {0, 0, 0, 0}, format);
  *width = box.width;
  *height = box.height;
  return true;
}

std::unique_ptr<LSvgShape> LayoutSvgTextRun(LSvgReader& reader, LSvgStyle& style, const std::u16string& text,
                                            float* maxHeight, bool makeShape) {
  std::unique_ptr<LSvgShape> shape;
  const LSvgFont font = SvgFontFromStyle(style, false);
  if (makeShape) {
    shape = std::make_unique<LSvgShape>();
    shape->kind = kSvgText;
    shape->font = font;
    reader.InitShapeFromStyle(shape.get());
  }
  // The lists are x, y, dx, dy and rotate, at indexes 0 to 4.
  auto& given = style.given.list;
  auto& inherited = style.inherited.list;
  const bool ownRotate = !given[4].empty();
  // The element's own rotate list wins, yet the inherited one still gives up one value, once per
  // call and not per run.
  if (ownRotate && !inherited[4].empty()) inherited[4].erase(inherited[4].begin());
  float tallest = 0, width = 0, height = 0;
  // Each run, not each character, takes one value from each list. A text of 600 characters makes
  // runs of 259, 259 and 82.
  for (size_t at = 0; at < text.size(); at += kRunLength) {
    const size_t n = std::min<size_t>(kRunLength, text.size() - at);
    MeasureSvgText(font, text.data() + at, n, &width, &height);
    float x = style.x.value, y = style.y.value, dx = 0, dy = 0, rotation = style.rotate;
    Take(given[0], inherited[0], &x);
    Take(given[1], inherited[1], &y);
    Take(given[2], inherited[2], &dx);
    Take(given[3], inherited[3], &dy);
    if (!given[4].empty()) {
      rotation = given[4].front();
      given[4].erase(given[4].begin());
    } else if (!ownRotate && !inherited[4].empty()) {
      rotation = inherited[4].front();
      inherited[4].erase(inherited[4].begin());
    }
    if (shape) shape->spans.push_back({text.substr(at, n), x + dx, y + dy, rotation});
    // The offset stays in the pen position: x 10, dx 2 and a width of 30 leave the pen at 42.
    style.x = {x + dx + width, false};
    style.y = {y + dy, false};
    style.rotate = rotation;
    tallest = std::fmax(tallest, height);
  }
  for (int k = 0; k < 4; ++k) {
    MoveAll(given[k], style.pending.list[k]);
    MoveAll(inherited[k], style.pending.list[k]);
  }
  MoveAll(given[4], style.pending.list[4]);
  // Inherited rotations stay where they are when the element had its own.
  if (!ownRotate) MoveAll(inherited[4], style.pending.list[4]);
  if (maxHeight) *maxHeight = tallest;
  return shape;
}

bool SvgPointAtDistance(const LGpPointF* points, size_t count, float distance, LGpPointF* point,
                        LGpPointF* tangent, LGpPointF* normal, float* angle) {
  if (count < 2 || distance < 0) return false;
  float walked = 0;
  for (size_t i = 1; i < count; ++i) {
    const float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
    const float length = std::hypot(dx, dy);
    // A zero-length segment has no direction to give.
    if (length <= kEpsilon) continue;
    // Along (0,0), (3,4), (3,10), distance 8 passes the first segment of length 5 and lies 3 / 6 =
    // 0.5 into the second: point (3,7), tangent (0,1), angle 90. A distance exactly at a corner
    // takes the earlier segment's direction.
    if (walked + length >= distance) {
      const float s = (distance - walked) / length;
      *point = {points[i - 1].x + s * dx, points[i - 1].y + s * dy};
      *tangent = {dx / length, dy / length};
      *normal = {tangent->y, -tangent->x};
      *angle = std::atan2(dy, dx) * 57.29578f;
      return true;
    }
    walked += length;
  }
  return false;
}

void LayoutSvgTextOnPath(LSvgReader& reader, const std::u16string& text, bool continues) {
  std::vector<LGpPointF> points;
  reader.WorkingPath().Flatten(0.25f, &points);
  LSvgStyle& style = reader.Style();
  const LSvgFont font = SvgFontFromStyle(style, true);
  auto shape = std::make_unique<LSvgShape>();
  shape->kind = kSvgText;
  shape->font = font;
  shape->continues = continues;
  reader.InitShapeFromStyle(shape.get());
  auto& given = style.given.list;
  auto& inherited = style.inherited.list;
  // Holds the summed dx, the summed dy and the distance used along the path. Being kept in the
  // style, it carries on from one call to the next.
  float* state = style.textPathState;
  for (size_t i = 0; i < text.size(); ++i) {
    // A surrogate pair is one glyph.
    const size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
    float w = 0, h = 0;
    MeasureSvgText(font, text.data() + i, n, &w, &h);
    float dx = 0, dy = 0;
    // Offsets add up from glyph to glyph: a dx list of 2 and 3 shifts the first glyph by 2 and
    // those after it by 5.
    dx = Take(given[2], inherited[2], &dx) ? dx + state[0] : state[0];
    dy = Take(given[3], inherited[3], &dy) ? dy + state[1] : state[1];
    LGpPointF p, t, nrm;
    float angle = 0;
    // A glyph whose centre lies past the end of the path is not drawn.
    if (SvgPointAtDistance(points.data(), points.size(), state[2] + w / 2, &p, &t, &nrm, &angle)) {
      // The path is sampled under the glyph's centre, then half a width is taken back along the
      // tangent to find its start. On a level path from x 0, a glyph 10 wide at distance 20 is
      // sampled at 25 and starts at 20.
      LGpPointF at{p.x - w / 2 * t.x, p.y - w / 2 * t.y};
      if (std::fabs(dx) > kEpsilon) at = {at.x + dx * t.x, at.y + dx * t.y};
      // On a path running right the normal is (0,-1), so subtracting it makes a positive dy move
      // the glyph down.
      if (std::fabs(dy) > kEpsilon) at = {at.x - dy * nrm.x, at.y - dy * nrm.y};
      shape->spans.push_back({text.substr(i, n), at.x, at.y, angle});
      style.x = {p.x + dx, false};
      style.y = {p.y + dy, false};
    }
    // Undrawn glyphs use up distance too, so those after them keep their places.
    state[2] += w;
    state[0] = dx;
    state[1] = dy;
    i += n - 1;
  }
  // Only dx and dy are consumed on a path, so the x, y and rotate lists are left as they were.
  for (int k = 2; k < 4; ++k) {
    MoveAll(given[k], style.pending.list[k]);
    MoveAll(inherited[k], style.pending.list[k]);
  }
  reader.AppendShape(std::move(shape));
}
