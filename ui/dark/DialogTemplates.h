// Dialog templates built at run time: empty templates (the dialogs make
// their controls in OnInitDialog) with the dialog face at one point size
// for the process, and the windows run or made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Window.h"

class LWindowBase;

inline constexpr const char16_t* kDropShadowClassName = u"LDropShadowDialog";

// min(systemPointSize, 8 × textScale rounded half away from zero).
int32_t TemplateFontPointSizeFor(int32_t systemPointSize, double textScale);
// The dialog point size the screen gives (8 at 96 dpi).
int32_t GetDialogFontPointSize();
// The point size of every run-time template; computed once.
int32_t GetTemplateFontPointSize();

// A DLGTEMPLATE without items: the style with DS_SETFONT, the size in
// dialog units, the drop-shadow class when asked, the title (any length:
// the block is sized for it), the template point size and the face.
std::vector<uint8_t> BuildDialogTemplate(int16_t width, int16_t height, const char16_t* title, uint32_t style,
                                         uint32_t exStyle, bool dropShadow);
// The modal template of a dialog sized in character cells (4 × 8 dialog
// units each, truncated).
std::vector<uint8_t> BuildModalTemplate(float widthCells, float heightCells);

// The template's size in bytes (0 for a null or broken one) and where its
// font block starts (-1 for none); both stop at the block's end.
size_t GetDialogTemplateSize(const uint8_t* tmpl, size_t size);
int64_t FindDialogTemplateFont(const uint8_t* tmpl, size_t size);

// True when the dialog ended with IDOK.
bool RunModalTemplateDialog(LWindowBase* window, PlatformWindow owner, float widthCells, float heightCells);
bool RunModalFixedTemplateDialog(LWindowBase* window);
// A modeless window; the object is bound and the window carries the
// "LModelessWindow" property.
bool CreateModelessTemplateWindow(LWindowBase* window, PlatformWindow owner);
// The main dialog from dialog resource 1 with its font set to the template
// font; 0 when the resource is missing or broken.
PlatformWindow CreateMainDialogFromResource(LWindowBase* window);
