// Controls in "LPC" windows: the object's WindowProc turns the window's
// raw messages into small virtual operations (mouse enter and leave,
// buttons, wheel, keys with modifier flags, focus, size, command, paint).
// LControl paints through a GDI-form context, LGdiplusControl with GDI+ on,
// LBufferedControl off-screen through Draw.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LDrawContext;
class LWindow;
class LControl;

// Key flags: the virtual key with these added while the modifier is down.
inline constexpr uint32_t kKeyFlagAlt = 0x10000;
inline constexpr uint32_t kKeyFlagCtrl = 0x20000;
inline constexpr uint32_t kKeyFlagShift = 0x40000;
// The virtual key with the modifier flags of the moment.
uint32_t KeyWithModifierFlags(uint32_t virtualKey);

// IME composition messages.
inline constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;

// A node of a control's hook list, offered every message first: 1 takes
// it, another non-zero value is remembered as the result and the walk goes
// on (the rule of the windows' handler lists).
struct LMessageArgs;
struct LMessageHandlerData;
using LControlHookProc = int64_t (*)(LControl* control, LMessageArgs* args, LMessageHandlerData* data);
struct LControlHook;

class LControl {
 public:
  LControl();
  // Unbinds the window (later messages go to the default procedure) and
  // frees the hooks.
  virtual ~LControl();
  LControl(const LControl&) = delete;
  LControl& operator=(const LControl&) = delete;

  // The device context's window extent against its viewport extent, read
  // and set against this control's size.
  virtual void ScaleDcExtents(LDrawContext& context, float sx, float sy, float* ratioX, float* ratioY, int32_t mode);
  virtual void SetDcExtents(LDrawContext& context, int32_t x, int32_t y, float* ratioX, float* ratioY, int32_t mode);
  virtual void GetDcExtentScale(LDrawContext& context, float* ratioX, float* ratioY);
  // Binds to the owner dialog's item: from then on its messages come here.
  virtual void Attach(LWindow* ownerWindow, int32_t itemId);
  virtual bool WantsCursor() { return true; }
  virtual int64_t WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);
  virtual void Paint(LDrawContext& context) = 0;
  virtual void OnMouseEnter() {}
  virtual void OnMouseLeave() {}
  virtual void OnMouseMove(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnMouseHover(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnLButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnLButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnRButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnRButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnMButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnMButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
  virtual void OnMouseWheel(int32_t x, int32_t y, int32_t delta) { (void)x, (void)y, (void)delta; }
  virtual void OnMouseHWheel(int32_t x, int32_t y, int32_t delta) { (void)x, (void)y, (void)delta; }
  virtual void OnLButtonDblClk(int32_t x, int32_t y) { (void)x, (void)y; }
  // The first press of a key; OnKeyPress gets every press (repeats too)
  // that OnKeyDown did not take.
  virtual bool OnKeyDown(uint32_t keyFlags) { return (void)keyFlags, false; }
  virtual bool OnKeyPress(uint32_t keyFlags) { return (void)keyFlags, false; }
  virtual bool OnKeyUp(uint32_t key) { return (void)key, false; }
  virtual bool OnChar(char16_t character) { return (void)character, false; }
  virtual bool OnSetFocus() { return false; }
  virtual bool OnKillFocus() { return false; }
  // width and height are already the new size.
  virtual void OnSize() {}
  virtual void OnCommand(uint16_t id, uint32_t code) { (void)id, (void)code; }
  virtual void OnPaint();
  // The painting of controls that paint off-screen.
  virtual void Draw(LDrawContext& context) { (void)context; }

  // Pixels for dialog character widths and lines of the owner (6 and 13
  // per character without one).
  int32_t CharsToPixelsX(float x) const;
  int32_t LinesToPixelsY(float y) const;
  // Invalidates everything without erasing and paints now.
  void Redraw();
  void InvalidateArea(int32_t x, int32_t y, int32_t w, int32_t h);
  // Scrolls the band from x = 1, width wide, by dx and invalidates what
  // scrolled in.
  void ScrollContentX(int32_t dx, int32_t bandWidth, int32_t bandHeight);
  // WM_COMMAND with the item id to the owner.
  void NotifyOwner();
  // Appends a hook node; false when out of memory.
  bool AddHook(uint32_t message, LControlHookProc proc, uint64_t key, uint64_t value, uint64_t extra);
  void FreeHooks();

  int32_t width = 0;
  int32_t height = 0;
  LControlHook* hooks = nullptr;
  PlatformWindow hwnd = 0;
  LWindow* owner = nullptr;
  // The mouse is inside and leave and hover tracking is armed.
  bool tracking = false;
  uint32_t cursor = 32512;  // the arrow
  bool wantsAllKeys = false;

 protected:
  // The off-screen paint without GDI+: for controls that paint through Draw.
  void PaintBufferedGdi(LDrawContext& context);
  // The paint rectangle cut to the control's width.
  void ClipPaintToControl(LDrawContext& context) const;
};

class LGdiplusControl : public LControl {
 public:
  void OnPaint() override;
};

class LBufferedControl : public LGdiplusControl {
 public:
  void Attach(LWindow* ownerWindow, int32_t itemId) override;
  int64_t WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) override;
  // Off-screen: Draw paints a bitmap that is then copied to the screen.
  void Paint(LDrawContext& context) override;
  void OnPaint() override;
  void Draw(LDrawContext& context) override = 0;

  // Gets the IME composition messages first.
  LWindow* imeOwner = nullptr;
};
