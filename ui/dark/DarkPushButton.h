// Owner-drawn push buttons: dark push buttons, drop buttons whose right
// part sends a command of its own, press-release and repeat buttons, and
// the painters they share. A button keeps its "Button" window; its style
// becomes BS_OWNERDRAW and a WM_DRAWITEM node on the owning window picks a
// painter by style, text and properties.
#pragma once

#include <cstdint>

#include "platform/Menu.h"
#include "platform/Window.h"

class LWindowBase;
struct LMessageArgs;
struct LMessageHandlerData;

// The owner-drawn button under the mouse (null when none): painters draw
// its hover look, and panels read it for their own owner-drawn buttons.
PlatformWindow HotButton();
// Width of the drop part of drop buttons, fixed by the first one made.
int32_t DropZoneWidth();

void DarkThemeButton(LWindowBase* window, int32_t id);
void SetupDropButton(LWindowBase* window, int32_t id, uint16_t dropCommand, uint8_t borderFrame);
void SetupPressReleaseButton(LWindowBase* window);
// Gives the control "Parent" and the procedure; a control subclassed
// before gets its first procedure back first, so subclasses never chain.
void SubclassDlgItem(LWindowBase* window, int32_t id, PlatformWindowProc procedure);

int64_t DarkButtonProc(PlatformWindow button, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t ClassicButtonProc(PlatformWindow button, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t PressReleaseButtonProc(PlatformWindow button, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t DropButtonProc(PlatformWindow button, uint32_t message, uint64_t wparam, int64_t lparam);
// Kept procedure in "OldUpDownWndProc".
int64_t RepeatButtonProc(PlatformWindow button, uint32_t message, uint64_t wparam, int64_t lparam);

int64_t DrawDarkButton(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t DrawOwnerDrawButton(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
// BCN_DROPDOWN from the node's button becomes WM_COMMAND(node value).
int64_t OnButtonDropDownNotify(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);

// The painters; each takes the WM_DRAWITEM record.
void PrepareButtonPaint(const LDrawItemStruct& item);
void PaintButtonFrame(const LDrawItemStruct& item);
void PaintButtonFace(const LDrawItemStruct& item);
void PaintPressedButtonFace(const LDrawItemStruct& item);
void PaintTextButton(const LDrawItemStruct& item);
void PaintIconButton(const LDrawItemStruct& item);
void PaintImageButton(const LDrawItemStruct& item);
void PaintImageTextButton(const LDrawItemStruct& item);
void PaintIconTextButton(const LDrawItemStruct& item);
void PaintIconOverTextButton(const LDrawItemStruct& item);
void PaintImageOverTextButton(const LDrawItemStruct& item);
void PaintIconOverTextDropButton(const LDrawItemStruct& item);
void PaintImageOverTextDropButton(const LDrawItemStruct& item);
void PaintDropArrow(const LDrawItemStruct& item);
void PaintCommandLink(const LDrawItemStruct& item);
void DrawItemFrame(const LDrawItemStruct& item, uint32_t rgb);
// Shortens the text in place to end in ".." until it fits the rectangle's
// right edge - 4 or has 3 characters; the length. The buffer holds 260.
int32_t FitTextWithDots(char16_t* text, const LRect& rect, PlatformDc dc);

// Button pictures: an icon (kept with its greyed copy for dark disabled
// buttons in "ButtonIconPtr"), a copy of a bitmap, and the eyedropper.
void SetButtonIcon(LWindowBase* window, int32_t id, int32_t iconResource);
void SetButtonBitmap(LWindowBase* window, int32_t id, PlatformGdiObject bitmap);
void SetEyedropperButtonBitmap(LWindowBase* window);
