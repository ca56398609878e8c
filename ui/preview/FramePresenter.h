// LFramePresenter: the GPU presentation a frame display may use instead of
// its own scaled copy. The playback subsystem registers one per window when
// it has a usable device; without one every paint takes the CPU path.
#pragma once

#include "platform/Window.h"

struct LImageBuffer;

class LFramePresenter {
 public:
  virtual ~LFramePresenter() = default;
  // The window the presentation goes to; objects held for another window
  // are released.
  virtual void SetWindow(PlatformWindow window) = 0;
  // Sizes the swap chain to the client area; false when the GPU cannot be
  // used or the client area is empty.
  virtual bool BeginPresentation() = 0;
  virtual bool PresentFrame(const LImageBuffer& frame, const LRect& destination) = 0;
  virtual void EndPresentation() = 0;
  // Fills the bands around the picture itself; false when it cannot.
  virtual bool FillBorders(const LRect& picture) { return (void)picture, false; }
};

// The presenter factory the playback subsystem registers; null (the default)
// leaves every frame display on the CPU path.
using LFramePresenterFactory = LFramePresenter* (*)();
void RegisterFramePresenterFactory(LFramePresenterFactory factory);
LFramePresenter* CreateFramePresenter();
