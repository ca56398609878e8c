// The title strip of a collapsible section inside a child dialog: an
// expand arrow and the title on the left, from the right a close button
// and two move buttons. Clicks become private messages to the parent
// (0x812C expand or collapse, 0x812D close, 0x812E move with wParam 1 for
// the first button, 0 for the second).
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "ui/control/Control.h"

inline constexpr uint32_t kSectionToggleMessage = 0x812C;
inline constexpr uint32_t kSectionCloseMessage = 0x812D;
inline constexpr uint32_t kSectionMoveMessage = 0x812E;

// What the section tells its header.
class LSectionInfo {
 public:
  virtual ~LSectionInfo() = default;
  virtual bool CanExpand() = 0;
  virtual bool IsExpanded() = 0;
  virtual bool CanClose() = 0;
  virtual bool CanMove() = 0;
  virtual bool IsMoveEnabled(int32_t button) = 0;  // 0 the first, 1 the second
  virtual const char16_t* Title() = 0;
  // The tips of the zones: 0 expand, 1 close, 2 first move, 3 second move.
  virtual const char16_t* Tip(int32_t zone) = 0;
  // After a click was sent.
  virtual void Refresh() {}
};

class LSectionHeader final : public LGdiplusControl {
 public:
  enum Zone : int32_t { kNoZone = -1, kExpandZone = 0, kCloseZone = 1, kFirstMoveZone = 2, kSecondMoveZone = 3 };

  explicit LSectionHeader(LSectionInfo* section);
  ~LSectionHeader() override;
  void Attach(LWindow* ownerWindow, int32_t itemId) override;

  void Paint(LDrawContext& context) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;

  // The zone under x (any y inside the strip).
  Zone ZoneAt(int32_t x) const;
  int32_t IconSize() const { return icon_; }
  int32_t Gap() const { return gap_; }

  Zone hot = kNoZone;
  const char16_t* tip = nullptr;  // the tooltip text of the hot zone

 private:
  LSectionInfo* section_;
  int32_t icon_ = 10;
  int32_t gap_ = 6;
  bool captured_ = false;
  uint32_t savedCursor_ = 0;
  PlatformGdiObject font_ = 0;
};

// The plain strip of the same family: only fills itself with 0xC8C8C8.
class LSectionFill final : public LControl {
 public:
  void Paint(LDrawContext& context) override;
};
