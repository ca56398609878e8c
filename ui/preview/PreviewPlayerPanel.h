// LPreviewPlayerPanel: a small embedded dialog that previews one render
// source: a preview display (item 3000) above a time ruler (item 3001),
// played by its own preview player. Dragging the ruler seeks; the player's
// duration report sets the ruler's length.
#pragma once

#include <cstdint>

#include "frame/FrameSink.h"
#include "render/preview/PreviewPlayer.h"
#include "render/preview/PreviewPlayerListener.h"
#include "ui/preview/PreviewDisplay.h"
#include "ui/preview/TimeRuler.h"
#include "ui/window/WindowBase.h"

class LRenderSource;
struct LVideoFormat;

inline constexpr int32_t kPanelDisplayId = 3000;
inline constexpr int32_t kPanelRulerId = 3001;
inline constexpr int32_t kPanelRepaintEvent = 4500;
inline constexpr uint32_t kPanelBackground = 0x303030;

class LPreviewPlayerPanel : public LWindow, private LTimeRulerOwner, private LPreviewPlayerListener {
 public:
  LPreviewPlayerPanel();
  ~LPreviewPlayerPanel() override;

  // Makes the panel a child of the parent at the rectangle (parent client
  // pixels); false when the window could not be made.
  bool Create(PlatformWindow parent, const LRect& rect);
  // Shows a new source: the ruler cursor at position, the frames as BGRA32;
  // a source still waiting for the player is replaced.
  void ShowSource(const LRenderSource& source, const LVideoFormat& format, int64_t position);

  void OnInitDialog() override;
  void OnDestroy() override;
  void Layout(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;

  LTimeRuler ruler;
  LFrameSinkRef sink;
  LPreviewPlayer player;
  LPreviewDisplay display{kPanelBackground, false, false};

 private:
  void OnRulerCursorMoved(int64_t position) override;
  void OnDuration(int64_t ms) override;
};

// The format a panel asks its player for: BGRA32 with the stride of that.
LVideoFormat PanelPlayerFormat(const LVideoFormat& format);
