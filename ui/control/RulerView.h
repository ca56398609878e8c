// LRulerView: what the strips and the zoom bar need of a time ruler: its
// length, visible range, cursor and markers, pixel conversions, zoom steps
// and setting a span around a centre. The sequence window's ruler answers
// it; LPlainRulerView is the plain one of the clip preview and of tests.
#pragma once

#include <cstdint>
#include <vector>

struct LRulerMarker {
  int64_t time = 0;
  uint32_t colour = 0;  // 0x00BBGGRR
};

class LRulerView {
 public:
  virtual ~LRulerView() = default;
  virtual int64_t Length() const = 0;
  virtual int64_t VisibleStart() const = 0;
  virtual int64_t VisibleEnd() const = 0;
  virtual int64_t Cursor() const = 0;
  virtual int32_t PixelWidth() const = 0;
  virtual void SetRange(int64_t start, int64_t end) = 0;
  virtual void SetCursor(int64_t time, bool scrollIntoView) = 0;
  // The visible span becomes span (at least 9, at most the length) centred
  // on centre, kept inside [0, length].
  virtual void SetSpanAround(int64_t span, int64_t centre) = 0;
  virtual void ZoomIn() = 0;
  virtual void ZoomOut() = 0;
  virtual bool CanZoomIn() const = 0;
  // Column of a time in the visible range, and the time a pixel distance covers.
  virtual int32_t TimeToX(int64_t time) const = 0;
  virtual int64_t XToTime(int32_t x) const = 0;
  virtual const std::vector<LRulerMarker>& Markers() const = 0;
};

class LPlainRulerView final : public LRulerView {
 public:
  int64_t Length() const override { return length; }
  int64_t VisibleStart() const override { return start; }
  int64_t VisibleEnd() const override { return end; }
  int64_t Cursor() const override { return cursor; }
  int32_t PixelWidth() const override { return width; }
  void SetRange(int64_t s, int64_t e) override;
  void SetCursor(int64_t time, bool scrollIntoView) override;
  void SetSpanAround(int64_t span, int64_t centre) override;
  void ZoomIn() override;
  void ZoomOut() override;
  bool CanZoomIn() const override { return end - start > kMinimumSpan; }
  int32_t TimeToX(int64_t time) const override;
  int64_t XToTime(int32_t x) const override;
  const std::vector<LRulerMarker>& Markers() const override { return markers; }

  static constexpr int64_t kMinimumSpan = 9;
  int64_t length = 0, start = 0, end = 0, cursor = 0;
  int32_t width = 1;
  std::vector<LRulerMarker> markers;
  uint64_t zoomSteps = 0;
};
