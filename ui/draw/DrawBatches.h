// Batches of small texts and line segments for waveforms, ruler ticks and
// labels: collected, then drawn with one call per batch instead of one per
// item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/GdiBatches.h"

class LDrawContext;

// Texts drawn with one PolyTextOut call. In array mode texts are copied one
// after the other into a character buffer and the batch flushes itself when
// it holds `capacity` texts; in list mode each text is pushed at the front of
// a list and the flush draws the latest first.
class LPolyTextBatch {
 public:
  // Array mode.
  LPolyTextBatch(LDrawContext* context, int32_t capacity, int32_t bufferChars);
  // List mode.
  explicit LPolyTextBatch(LDrawContext* context);
  virtual ~LPolyTextBatch();
  LPolyTextBatch(const LPolyTextBatch&) = delete;
  LPolyTextBatch& operator=(const LPolyTextBatch&) = delete;

  void Add(const char16_t* text, int32_t x, int32_t y);
  void Flush();
  int32_t Count() const { return listMode_ ? static_cast<int32_t>(nodes_.size()) : count_; }

 protected:
  // The one drawing call of a flush; never made for an empty batch.
  virtual void DrawTexts(const LPolyText* texts, int32_t count);

 private:
  struct LTextNode {
    char16_t text[260];
    int32_t x;
    int32_t y;
  };

  LDrawContext* context_;
  bool listMode_;
  std::vector<LPolyText> entries_;
  int32_t count_ = 0;
  std::vector<char16_t> buffer_;
  size_t written_ = 0;
  std::vector<LTextNode> nodes_;  // in the order added; drawn from the back
};

// Line segments drawn with one PolyDraw call in a solid pen of width 0.
class LLineBatch {
 public:
  static constexpr int32_t kCapacity = 1000;

  LLineBatch(LDrawContext* context, uint32_t colour);
  virtual ~LLineBatch();
  LLineBatch(const LLineBatch&) = delete;
  LLineBatch& operator=(const LLineBatch&) = delete;

  // Flushes first when the batch is full.
  void Add(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void Flush();
  int32_t Count() const { return segments_; }

 protected:
  virtual void DrawSegments(const LPoint* points, const uint8_t* types, int32_t count);

 private:
  LDrawContext* context_;
  PlatformGdiObject pen_ = 0;
  LPoint points_[2 * kCapacity];
  int32_t segments_ = 0;
};

// The move-to, line-to types every line batch shares, made once.
const uint8_t* SharedSegmentTypes();
