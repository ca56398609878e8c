/*
 * Lays out Win32 dialog templates byte by byte in memory and hands them, with the window object's
 * pointer as creation parameter, to the platform calls that run or create the dialog. The small
 * append helpers share one growing vector, so the order of their calls is the binary layout. Modal
 * and modeless entry points go through the same builder and differ in style, size and owner. The
 * main dialog instead starts from a resource and has its font replaced before creation.
 */
#include "ui/dark/DialogTemplates.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/AppWindowHost.h"
#include "platform/Dialog.h"
#include "platform/Monitors.h"
#include "platform/Resources.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr uint32_t kModalStyle = 0x92C820C4;
constexpr uint32_t kModalExStyle = 0x401;
constexpr uint32_t kModelessStyle = 0x92CA0844;
constexpr uint32_t kDropShadowStyle = 0x20000;

// Low byte first, as templates are little-endian: 0x1234 is appended as 34 12.
void Word(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v & 0xFF));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

void Dword(std::vector<uint8_t>* out, uint32_t v) {
  Word(out, static_cast<uint16_t>(v & 0xFFFF));
  Word(out, static_cast<uint16_t>(v >> 16));
}

// A null string writes just the terminator, which a template reads as no text.
void Text(std::vector<uint8_t>* out, const char16_t* s) {
  for (; s && *s; ++s) Word(out, *s);
  Word(out, 0);
}

// The class has to exist before a dialog that names it is created; the flag keeps registration to
// one run however many templates are built.
void EnsureDropShadowClass() {
  static std::once_flag once;
  std::call_once(once, [] { PlatformRegisterDialogClass(kDropShadowClassName, kDropShadowStyle); });
}

int64_t RunModal(const std::vector<uint8_t>& bytes, PlatformWindow owner, LWindowBase* window) {
  return PlatformDialogBoxIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                        reinterpret_cast<int64_t>(window));
}

}  // namespace

int32_t TemplateFontPointSizeFor(int32_t systemPointSize, double textScale) {
  const double scaled = 8.0 * textScale;
  // A scale of 1.3 gives 10.4, rounded to 10; with a system size of 9 the result is then 9.
  const int32_t rounded = static_cast<int32_t>(scaled < 0 ? std::ceil(scaled - 0.5) : std::floor(scaled + 0.5));
  return std::min(systemPointSize, rounded);
}

int32_t GetDialogFontPointSize() { return (kDialogPointSize * PlatformScreenDpi() + kScreenDpi / 2) / kScreenDpi; }

int32_t GetTemplateFontPointSize() {
  // Fixed at the first call, so a later change of DPI or text scale has no effect, and the app
  // window host must be ready by then.
  static const int32_t points = [] {
    double scale = GetAppWindowHost()->TextScaleFactor();
    return TemplateFontPointSizeFor(GetDialogFontPointSize(), scale > 0 ? scale : 1.0);
  }();
  return points;
}

std::vector<uint8_t> BuildDialogTemplate(int16_t width, int16_t height, const char16_t* title, uint32_t style,
                                         uint32_t exStyle, bool dropShadow) {
  std::vector<uint8_t> out;
  // The point size and face at the end are read only when DS_SETFONT is set, so the bit is forced
  // here.
  Dword(&out, style | DS_SETFONT);
  Dword(&out, exStyle);
  Word(&out, 0);  // no items
  Word(&out, 0);
  Word(&out, 0);
  Word(&out, static_cast<uint16_t>(width));
  Word(&out, static_cast<uint16_t>(height));
  Word(&out, 0);  // no menu
  if (dropShadow) {
    EnsureDropShadowClass();
    Text(&out, kDropShadowClassName);
  } else {
    Word(&out, 0);
  }
  Text(&out, title);
  Word(&out, static_cast<uint16_t>(GetTemplateFontPointSize()));
  Text(&out, kDialogFace);
  return out;
}

// For example 30.5 by 10.2 cells become 122 by 81 units; the products must fit int16_t.
std::vector<uint8_t> BuildModalTemplate(float widthCells, float heightCells) {
  return BuildDialogTemplate(static_cast<int16_t>(widthCells * 4), static_cast<int16_t>(heightCells * 8), nullptr,
                             kModalStyle, kModalExStyle, false);
}

size_t GetDialogTemplateSize(const uint8_t* tmpl, size_t size) {
  LDialogTemplateInfo info;
  return PlatformParseDialogTemplate(tmpl, size, &info) ? info.size : 0;
}

int64_t FindDialogTemplateFont(const uint8_t* tmpl, size_t size) {
  LDialogTemplateInfo info;
  if (!PlatformParseDialogTemplate(tmpl, size, &info)) return -1;
  return static_cast<int64_t>(info.fontOffset);
}

bool RunModalTemplateDialog(LWindowBase* window, PlatformWindow owner, float widthCells, float heightCells) {
  return RunModal(BuildModalTemplate(widthCells, heightCells), owner, window) == IDOK;
}

bool RunModalFixedTemplateDialog(LWindowBase* window) {
  return RunModal(BuildDialogTemplate(350, 100, nullptr, kModalStyle, kModalExStyle, false), 0, window) == IDOK;
}

bool CreateModelessTemplateWindow(LWindowBase* window, PlatformWindow owner) {
  std::vector<uint8_t> bytes = BuildDialogTemplate(0, 0, nullptr, kModelessStyle, 0, false);
  PlatformWindow made = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), owner, &WindowDialogProc,
                                                          reinterpret_cast<int64_t>(window));
  if (!made) return false;
  window->hwnd = made;
  // Set after creation returns, so code run by WM_INITDIALOG does not see the property yet.
  PlatformSetProp(made, u"LModelessWindow", 0x7FFFFFFF);
  return true;
}

PlatformWindow CreateMainDialogFromResource(LWindowBase* window) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!PlatformFindResource(RT_DIALOG, 1, &data, &size) || size == 0) return 0;
  // Setting the font edits the block and can change its length, so it works on a copy of the
  // resource.
  std::vector<uint8_t> bytes(data, data + size);
  if (!PlatformSetDialogTemplateFont(&bytes, static_cast<uint16_t>(GetTemplateFontPointSize()), kDialogFace))
    return 0;
  return PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                           reinterpret_cast<int64_t>(window));
}
