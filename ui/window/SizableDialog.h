// Dialogs the user may resize: a minimum size the frame keeps to, a size
// saved per settings section that never falls below it, a size grip, and
// a close that gives the parent back its input.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/window/WindowBase.h"

// What a sizable window tells its sizing nodes.
class LSizeRules {
 public:
  virtual ~LSizeRules() = default;
  // The new client size; never called for a minimised window.
  virtual void OnSize(int32_t width, int32_t height) = 0;
  virtual void GetMinSize(int32_t* width, int32_t* height) = 0;
};

// The sizing of any framework window: raises a stored "Width" or "Height"
// of the section below the minimum to it, appends the WM_GETMINMAXINFO and
// WM_SIZE nodes for the rules, then restores the placement with the
// default size.
void InitSizingNodes(LWindowBase* window, LSizeRules* rules, const char16_t* section, int32_t defaultWidth,
                     int32_t defaultHeight, int32_t minimumWidth, int32_t minimumHeight);

class LSizableDialog : public LWindow, public LSizeRules {
 public:
  LSizableDialog() = default;

  // Raises a stored "Width" or "Height" below the minimum to it, keeps the
  // minimum, appends the WM_GETMINMAXINFO and WM_SIZE nodes for the rules,
  // then restores the placement from the section with the default size.
  void InitSizing(LSizeRules* rules, const char16_t* section, int32_t defaultWidth, int32_t defaultHeight,
                  int32_t minimumWidth, int32_t minimumHeight);
  void GetMinSize(int32_t* width, int32_t* height) override;
  // Enables the parent again, marks the dialog closed and destroys it.
  void Close() override;
  // A size grip (a "ScrollBar" child with SBS_SIZEGRIP, id -1, placed by
  // the layout), themed dark with the dialog.
  void AddSizeGrip();

  int32_t minWidth = 0;
  int32_t minHeight = 0;
  bool closed = false;
  PlatformWindow sizeGrip = 0;
};
