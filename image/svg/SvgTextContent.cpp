// Text content and images of the SVG reader: character data with
// xml:space, anchoring, tref text gathered within its budgets, textPath
// outlines, and image elements from base64 data URLs.
#include <cmath>
#include <cstring>

#include "base/threads/ProgressSink.h"
#include "base/math/Matrix4.h"
#include "frame/ImageFileType.h"
#include "frame/PixelFormat.h"
#include "image/still/ImageMemory.h"
#include "image/svg/SvgMatrix.h"
#include "image/svg/SvgPathData.h"
#include "image/svg/SvgReader.h"
#include "image/svg/SvgTextLayout.h"

namespace {

// RFC 4648 base64; characters outside the alphabet are skipped.
std::vector<uint8_t> DecodeSvgBase64(const std::u16string& text) {
  std::vector<uint8_t> out;
  out.reserve((text.size() + 3) / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  for (char16_t c : text) {
    if (c == 0) break;
    int v = c >= u'A' && c <= u'Z' ? c - u'A' : c >= u'a' && c <= u'z' ? c - u'a' + 26
            : c >= u'0' && c <= u'9' ? c - u'0' + 52 : c == u'+' ? 62 : c == u'/' ? 63 : -1;
    if (v < 0) continue;
    // Four characters fill 24 bits, cut into three bytes: "TWFu" gives 19, 22, 5 and 46, which
    // become 77, 97 and 110. The padding sign "=" has no value here, so it never reaches this
    // line.
    bits = bits << 6 | static_cast<uint32_t>(v);
    if (++count == 4) {
      out.push_back(static_cast<uint8_t>(bits >> 16));
      out.push_back(static_cast<uint8_t>(bits >> 8));
      out.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // A final group of k characters gives floor(6k / 8) bytes.
  if (count >= 2) {
    // Moves a short group to where a full one would sit, so the same shifts apply: "TQ" gives 19
    // and 16, is shifted by 12 bits, and yields the single byte 77.
    bits <<= 6 * (4 - count);
    out.push_back(static_cast<uint8_t>(bits >> 16));
    if (count == 3) out.push_back(static_cast<uint8_t>(bits >> 8));
  }
  return out;
}

// The decoder code of an image file type for data held in memory.
LMemoryImageType MemoryTypeOf(int32_t type) {
  switch (type) {
    case 0: return 1;
    case 2: return 2;
    case 4: return 0;
    case 9: return 3;
    case 13: return 5;
    case 14: return 6;
    case 15: return 7;
    case 16: return 8;
    case 17: return 9;
    case 18: return 10;
    case 36: return 12;
    case 37: return 13;
    case 38: return 16;
    default: return 4;
  }
}

}  // namespace

void LSvgReader::ReadText(const LXmlElement* element) {
  ApplyAttributes(element, false);
  if (Style().mode == 1 || Style().mode == 2) {
    ResolveRelativeUnits();
    ResolvePaints();
    // A new text element starts afresh: its leading spaces are dropped, and its first run is not
    // marked as continuing an earlier one.
    textStarted_ = lastWasSpace_ = false;
  }
}

// Works across calls through textStarted_ and lastWasSpace_, so runs split by child elements
// collapse as one text: "a " followed by " b" becomes "a " and "b". One trailing space is kept,
// since later text may follow it.
void LSvgReader::CollapseWhitespace(std::u16string* text, bool preserve) {
  std::u16string out;
  out.reserve(text->size());
  for (char16_t c : *text) {
    if (preserve) {
      if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    } else {
      // Line breaks vanish without leaving a space, so "a", newline, "b" becomes "ab"; with
      // preserve set the same text becomes "a b".
      if (c == u'\r' || c == u'\n') continue;
      if (c == u'\t') c = u' ';
      if (c == u' ' && (!textStarted_ || lastWasSpace_)) continue;
    }
    out.push_back(c);
    textStarted_ = true;
    lastWasSpace_ = c == u' ';
  }
  *text = std::move(out);
}

void LSvgReader::EmitText() {
  LSvgStyle& s = Style();
  if (s.mode != 1 && s.mode != 2) return;
  // Has to be read before CollapseWhitespace, which sets textStarted_ as soon as it keeps a
  // character.
  const bool continues = textStarted_;
  CollapseWhitespace(&textBuffer_, s.preserveSpace);
  if (textBuffer_.empty()) return;
  float x0 = s.x.value, y0 = s.y.value, tallest = 0;
  if (s.mode == 1) {
    // Text inside a clip path becomes outline, its baseline at y.
    const LSvgFont font = SvgFontFromStyle(s, true);
    LGpFont f{font.face, font.size, font.style, LGpUnit::World};
    LGpPath glyphs;
    // AddString places the top of the line box, not the baseline, hence the ascent taken off y0.
    glyphs.AddString(textBuffer_.c_str(), static_cast<int32_t>(textBuffer_.size()), font.face.c_str(), font.style,
                     font.size, {x0, static_cast<float>(y0 - f.Ascent())});
    if (s.clipped) glyphs.Transform(SvgMatrixTo2d(s.transform));
    workingPath_.AddPath(glyphs, false);
    // Asks for no shape: the call is made to advance x and y, consume the position lists and
    // measure the height, as it would for drawn text.
    LayoutSvgTextRun(*this, s, textBuffer_, &tallest, false);
  } else if (s.textAnchor == 0) {
    auto shape = LayoutSvgTextRun(*this, s, textBuffer_, &tallest, true);
    shape->continues = continues;
    AppendShape(std::move(shape));
  } else {
    // Laid out from where it starts, then moved back by the share of its
    // advance that the anchor asks for.
    auto shape = LayoutSvgTextRun(*this, s, textBuffer_, &tallest, true);
    // With x at 100 and an advance of 40, anchor 1 gives dx 20, so the text runs from 80 to 120.
    // The other anchor gives dx 40 and the text ends at 100.
    const float f = s.textAnchor == 1 ? 0.5f : 1.0f;
    // The position lists may have moved the first span away from x0, so the advance is counted
    // from the span itself.
    const float start = shape->spans.empty() ? x0 : shape->spans.front().x;
    const float startY = shape->spans.empty() ? y0 : shape->spans.front().y;
    const float dx = (s.x.value - start) * f, dy = (s.y.value - startY) * f;
    for (LSvgTextSpan& span : shape->spans) {
      span.x -= dx;
      span.y -= dy;
    }
    x0 = start - dx;
    y0 = startY - dy;
    // The pen moves back with the spans, so text that follows joins the end of the shifted run.
    s.x.value -= dx;
    s.y.value -= dy;
    shape->continues = continues;
    AppendShape(std::move(shape));
  }
  const float x1 = s.x.value, y1 = s.y.value;
  ExtendExtent(x0, y0);
  ExtendExtent(x1, y0);
  ExtendExtent(x1, y1 + tallest / 2);
  ExtendExtent(x0, y1 + tallest / 2);
}

void LSvgReader::EmitTextOnPath() {
  LSvgStyle& s = Style();
  if (s.mode != 2) return;
  const bool continues = textStarted_;
  CollapseWhitespace(&textBuffer_, s.preserveSpace);
  if (!textBuffer_.empty()) LayoutSvgTextOnPath(*this, textBuffer_, continues);
}

// Walks the subtree depth first and appends its text. Each visited node costs one from trefNodes_
// and each character one from trefChars_, and neither is refilled here. References that lead back
// to themselves end at the depth limit or when a budget runs out. A false from any level stops the
// whole walk.
bool LSvgReader::CollectTrefText(const LXmlElement* node, std::u16string* buffer, int depth) {
  if (trefNodes_ == 0) return false;
  --trefNodes_;
  if (Cancelled()) return false;
  const char16_t* text = node->text;
  const std::u16string name = node->name ? node->name : u"";
  // A CDATA node carries its text in its first child. Without one it counts as empty text, so it
  // isn't walked as an element.
  if (!text && name == u"![CDATA[") text = node->firstChild && node->firstChild->text ? node->firstChild->text : u"";
  if (!text) {
    ++depth;
    if (name != u"tref") {
      for (const LXmlElement* c = node->firstChild; c; c = c->next)
        if (depth > 31 || !CollectTrefText(c, buffer, depth)) return false;
      return true;
    }
    const char16_t* ref = node->attributes.FindNode(u"href") ? node->attributes.Get(u"href", nullptr)
                                                               : node->attributes.Get(u"xlink:href", nullptr);
    // Inside gathered text, a reference that isn't local or has no target fails the whole
    // gathering, whereas ReadTref just skips a tref whose own target is missing.
    if (!ref || ref[0] != u'#') return false;
    const LXmlElement* target = FindId(ref + 1);
    if (!target || depth > 31) return false;
    return CollectTrefText(target, buffer, depth);
  }
  const size_t n = std::char_traits<char16_t>::length(text);
  // Compared before subtracting, because the unsigned budget would otherwise wrap round to a huge
  // value.
  if (trefChars_ < n) return false;
  trefChars_ -= n;
  buffer->append(text, n);
  return true;
}

void LSvgReader::ReadTref(const LXmlElement* element) {
  ApplyAttributes(element, false);
  LSvgStyle& s = Style();
  if (s.mode == 0) return;
  const LXmlElement* target = FindId(s.href);
  if (!target) return;
  ResolveRelativeUnits();
  ResolvePaints();
  textBuffer_.clear();
  if (CollectTrefText(target, &textBuffer_, 0)) {
    if (!textBuffer_.empty()) EmitText();
    if (Style().mode == 2) textBuffer_.clear();
  } else if (!Cancelled()) {
    abort_ = true;
  }
}

void LSvgReader::ReadTextPath(const LXmlElement* element) {
  ApplyAttributes(element, false);
  LSvgStyle& s = Style();
  if (s.mode == 0) return;
  const LXmlElement* target = FindId(s.href);
  if (!target) return;
  ResolveRelativeUnits();
  LXmlElement copy(*target);
  const int32_t mode = s.mode;
  // Mode 1 is the one in which EmitText gathers outlines in workingPath_. It is borrowed while the
  // path is read, then the real mode is put back for the text itself.
  s.mode = 1;
  // Emptied first so that an earlier outline can't guide this text. If the target is not a path it
  // stays empty, and LayoutSvgTextOnPath then places no glyphs.
  workingPath_ = LGpPath();
  if (copy.name && std::u16string(copy.name) == u"path") ReadPath(&copy);
  Style().mode = mode;
}

void LSvgReader::ReadImage(const LXmlElement* element) {
  ApplyAttributes(element, false);
  if (Style().mode == 0) return;
  ResolveRelativeUnits();
  BuildImage();
}

void LSvgReader::BuildImage() {
  LSvgStyle& s = Style();
  const float x = s.x.value, y = s.y.value;
  float w = s.width.value, h = s.height.value;
  // The extent grows before the data is looked at, so an image that can't be decoded still takes
  // up its box.
  ExtendExtent(x, y);
  ExtendExtent(x + w, y + h);
  // Only embedded data: a document never names files to read.
  if (!s.embeddedImage || s.href.empty()) return;
  const std::vector<uint8_t> bytes = DecodeSvgBase64(s.href);
  LImageBuffer decoded;
  if (bytes.empty() || !LoadImageFromMemory(decoded, bytes.data(), bytes.size(), MemoryTypeOf(s.imageType))) return;
  if (!decoded.IsValid()) return;
  auto shape = std::make_unique<LSvgShape>();
  shape->kind = kSvgImage;
  std::memcpy(shape->transform, s.transform, sizeof s.transform);
  shape->id = s.id.substr(0, 259);
  if (s.clipped) {
    float inverse[16];
    std::memcpy(inverse, s.transform, sizeof inverse);
    // The clip is brought into the image's own coordinates, those of geometry, by undoing the
    // transform: with a move of 10 to the right, a clip edge at 30 lands at 20. A transform
    // without an inverse, such as a scale of 0, drops the image.
    if (!InvertMatrix4(inverse)) return;
    shape->clipPath = elementClip_;
    shape->clipPath.Transform(SvgMatrixTo2d(inverse));
  }
  if (!shape->image.Create(decoded.width, decoded.height, kPixelBgra32) || !shape->image.ConvertFrom(decoded)) return;
  if (s.align != 0) {
    const int32_t iw = decoded.width, ih = decoded.height;
    if (iw < 1 || ih < 1) return;
    if (s.meet) {
      // The smaller ratio makes the whole picture fit: 50 × 50 pixels in a box of 200 × 100 gives
      // k = 2 and a size of 100 × 100.
      const float k = std::fmin(w / iw, h / ih);
      w = iw * k;
      h = ih * k;
    } else if (w >= iw && h >= ih) {
      w = static_cast<float>(iw);
      h = static_cast<float>(ih);
    } else {
      // Slice keeps the top-left part of the picture at its own scale.
      const int32_t cw = std::max(1, std::min(iw, static_cast<int32_t>(w)));
      const int32_t ch = std::max(1, std::min(ih, static_cast<int32_t>(h)));
      LImageBuffer cropped;
      if (!cropped.Create(cw, ch, kPixelBgra32)) return;
      const uint8_t* from = shape->image.GetBits();
      uint8_t* to = cropped.GetBits();
      if (!from || !to) return;
      // Copied row by row because the two images can have different strides; the 4 is the byte
      // size of a BGRA32 pixel, which the conversion above ensures.
      for (int32_t row = 0; row < ch; ++row)
        std::memcpy(to + row * cropped.stride0, from + row * shape->image.stride0, static_cast<size_t>(cw) * 4);
      shape->image.Reset();
      shape->image.MoveFrom(cropped);
    }
  }
  const float g[4] = {x, y, w, h};
  std::memcpy(shape->geometry, g, sizeof g);
  // Bounds holds two corners where geometry holds a corner and a size, both before the transform.
  const float b[4] = {x, y, x + w, y + h};
  std::memcpy(shape->bounds, b, sizeof b);
  AppendShape(std::move(shape));
}
