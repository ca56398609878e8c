// Movable bars between panels. A bar is no window: its owner feeds it the
// mouse messages of its own client area (the point given as a = y, b = x)
// and its size; the bar takes the capture while dragged, shows the resize
// cursor, draws an inverted dotted line as feedback, stays between 10 % and
// 90 % of the extent and keeps its place as a fraction of it.
#pragma once

#include <cstdint>

#include "platform/Window.h"

enum LSplitterKind : int32_t {
  kHorizontalSplitter,        // moves along y
  kVerticalSplitter,          // moves along x
  kOffsetHorizontalSplitter,  // along y; the feedback line sits at position + offset
};

// The standard resize cursors (north-south, west-east).
inline constexpr uint32_t kSplitterCursorNs = 32645;
inline constexpr uint32_t kSplitterCursorWe = 32644;

class LSplitter {
 public:
  explicit LSplitter(LSplitterKind kind = kHorizontalSplitter);
  virtual ~LSplitter() = default;

  // True when the press was taken (it starts a drag).
  virtual bool OnButtonDown(PlatformWindow window, int32_t a, int32_t b);
  // True when a drag ended.
  virtual bool OnButtonUp(PlatformWindow window, int32_t a, int32_t b);
  // True when the pointer is on the bar, a drag runs, or the cursor was
  // just given back.
  virtual bool OnMouseMove(PlatformWindow window, int32_t a, int32_t b);
  // The new position for the client extent along the axis.
  virtual int32_t SetExtent(int32_t extent);
  // Inverts the feedback line; twice at one place restores the screen.
  virtual void DrawFeedback(PlatformWindow window, int32_t at);

  const LSplitterKind kind;
  bool dragging = false;
  bool cursorSet = false;
  bool near = false;
  int32_t position = 0;
  int32_t extent = 0;  // 0: not measured, no clamping
  int32_t dragLength = 500;
  int32_t rangeStart = 0, rangeLength = 0;  // 0: the whole window
  double minFraction = 0.1, maxFraction = 0.9;
  double ratio = 0;  // position / extent; 0: none yet
  uint32_t cursor = 0;
  uint32_t savedCursor = 0;
  // The offset kind: the top of the area whose coordinates the owner
  // passes, and whether the line is left out.
  int32_t offset = 0;
  bool noFeedback = false;

 private:
  int32_t Clamp(int32_t value) const;
  bool InRange(int32_t a, int32_t b) const;
  int32_t BarCoordinate(int32_t a, int32_t b) const { return kind == kVerticalSplitter ? b : a; }
};
