/*
 * Collects short texts and separate line segments and hands each collection to the platform in one
 * call. Add stores an item; Flush passes what is stored to a virtual drawing method and empties
 * the batch for reuse. Full fixed-size storage triggers a flush from inside Add. The destructors
 * draw nothing, so the last partial batch needs its own Flush while the context still exists.
 */
#include "ui/draw/DrawBatches.h"

#include <algorithm>

#include "ui/draw/DrawContext.h"

LPolyTextBatch::LPolyTextBatch(LDrawContext* context, int32_t capacity, int32_t bufferChars)
    : context_(context), listMode_(false) {
  // Sizes of zero or less become one, so an entry and the closing zero of a text can be stored at
  // all times.
  entries_.resize(static_cast<size_t>(std::max(1, capacity)));
  buffer_.resize(static_cast<size_t>(std::max(1, bufferChars)));
}

LPolyTextBatch::LPolyTextBatch(LDrawContext* context) : context_(context), listMode_(true) {}

LPolyTextBatch::~LPolyTextBatch() = default;

void LPolyTextBatch::Add(const char16_t* text, int32_t x, int32_t y) {
  if (!text) text = u"";
  if (listMode_) {
    LTextNode node{};
    size_t n = 0;
    // List mode cuts a text at 259 characters, which leaves the last of the 260 places for the
    // zero.
    for (; n < 259 && text[n]; ++n) node.text[n] = text[n];
    node.text[n] = 0;
    node.x = x;
    node.y = y;
    nodes_.push_back(node);
    return;
  }
  // A text that no longer fits in the buffer is cut; the zero always fits.
  const size_t room = buffer_.size() - written_;
  // A flush empties the buffer, which holds at least one character, so the second try finds room
  // and the recursion ends there.
  if (room == 0) {
    Flush();
    return Add(text, x, y);
  }
  size_t n = 0;
  char16_t* out = buffer_.data() + written_;
  for (; n + 1 < room && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
  LPolyText& e = entries_[static_cast<size_t>(count_)];
  e = LPolyText{};
  e.x = x;
  e.y = y;
  e.count = static_cast<uint32_t>(n);
  e.text = out;
  written_ += n + 1;
  if (++count_ == static_cast<int32_t>(entries_.size())) Flush();
}

void LPolyTextBatch::Flush() {
  if (listMode_) {
    if (nodes_.empty()) return;
    std::vector<LPolyText> texts(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const LTextNode& node = nodes_[nodes_.size() - 1 - i];
      LPolyText& e = texts[i];
      e.x = node.x;
      e.y = node.y;
      // The entry points into the node itself, so nodes_ must stay unchanged until DrawTexts
      // returns.
      e.text = node.text;
      e.count = static_cast<uint32_t>(std::char_traits<char16_t>::length(node.text));
    }
    DrawTexts(texts.data(), static_cast<int32_t>(texts.size()));
    nodes_.clear();
    return;
  }
  if (count_ == 0) return;
  DrawTexts(entries_.data(), count_);
  count_ = 0;
  written_ = 0;
}

void LPolyTextBatch::DrawTexts(const LPolyText* texts, int32_t count) {
  if (context_ && context_->hdc) PlatformPolyTextOut(context_->hdc, texts, count);
}

const uint8_t* SharedSegmentTypes() {
  static const std::vector<uint8_t> types = [] {
    std::vector<uint8_t> t(2 * LLineBatch::kCapacity);
    for (size_t i = 0; i < t.size(); ++i) t[i] = i % 2 == 0 ? PT_MOVETO : PT_LINETO;
    return t;
  }();
  return types.data();
}

LLineBatch::LLineBatch(LDrawContext* context, uint32_t colour)
    : context_(context), pen_(PlatformCreatePen(PS_SOLID, 0, colour)) {}

LLineBatch::~LLineBatch() {
  if (pen_) PlatformDeleteObject(pen_);
}

void LLineBatch::Add(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (segments_ == kCapacity) Flush();
  // Segment n owns points 2n and 2n + 1, for example 6 and 7 for segment 3, matching the move-to,
  // line-to order of the shared types.
  points_[2 * segments_] = {x0, y0};
  points_[2 * segments_ + 1] = {x1, y1};
  ++segments_;
}

void LLineBatch::Flush() {
  if (segments_ == 0) return;
  DrawSegments(points_, SharedSegmentTypes(), 2 * segments_);
  segments_ = 0;
}

void LLineBatch::DrawSegments(const LPoint* points, const uint8_t* types, int32_t count) {
  if (!context_ || !context_->hdc) return;
  PlatformGdiObject old = PlatformSelectObject(context_->hdc, pen_);
  PlatformPolyDraw(context_->hdc, points, types, count);
  // Putting the old pen back leaves pen_ unselected, as it must be when the destructor deletes it.
  PlatformSelectObject(context_->hdc, old);
}
