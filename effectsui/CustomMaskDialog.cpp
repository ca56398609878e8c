// "Custom Mask Properties": a built-in mask or an image file, the zoom
// direction and the inversion. Zoom and centre pass through unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "effectsui/TransitionDurationDialog.h"
#include "effectsui/TransitionPropertyEditors.h"
#include "frame/ImageFileType.h"
#include "platform/Dialog.h"
#include "platform/MessageQueue.h"
#include "platform/UserDirs.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "transitions/CustomMaskRenderer.h"
#include "ui/dark/DarkComboBox.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/window/ControlValues.h"
#include "ui/window/FileDialog.h"

namespace {

constexpr int32_t kTemplate = 125;
constexpr int32_t kShapes = 101, kFileName = 103, kBrowse = 104, kZoomDirection = 108, kInvert = 110;
constexpr int32_t kCustomImageItem = 3;
const char16_t* const kBuiltInNames[] = {u"Target", u"Cloud", u"Raindrop"};
constexpr const char16_t* kPresetMarker = u"?PRESETMASK";
constexpr const char16_t* kImagePatterns =
    u"*.exr;*.jpg;*.jpeg;*.tiff;*.tif;*.png;*.pnm;*.bmp;*.psd;*.tga;*.pcx;*.wbmp;*.ras;*.pgf;*.dng;*.raf;*.crw;*.cr2;"
    u"*.kdc;*.dcr;*.mrw;*.nef;*.orf;*.ptx;*.pef;*.arw;*.srf;*.x3f;*.erf;*.mef;*.mos;*.r3d;*.webp;*.jpe;*.jxr;*.wdp;"
    u"*.hdp;*.heic;*.pgf;";

// The characters after the last '/' or '\'; a bare drive ("D:") has none.
std::u16string FileNameOf(const std::u16string& path) {
  if (path.size() == 2 && path[1] == u':') return u"";
  const size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool IsReservedDeviceName(std::u16string name) {
  const size_t dot = name.find(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  for (char16_t& c : name) c = (c >= u'a' && c <= u'z') ? c - 32 : c;
  static const char16_t* const kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL"};
  for (const char16_t* d : kDevices)
    if (name == d) return true;
  return name.size() == 4 && (name.rfind(u"COM", 0) == 0 || name.rfind(u"LPT", 0) == 0) && name[3] >= u'1' &&
         name[3] <= u'9';
}

// A name the file systems the program writes to all accept.
bool IsValidFileName(const std::u16string& name) {
  if (name.empty() || name.size() > 259 || name.back() == u' ' || name.back() == u'.') return false;
  for (char16_t c : name)
    if (c < 32 || std::u16string_view(u":*?\"<>|\\/").find(c) != std::u16string_view::npos) return false;
  return !IsReservedDeviceName(name);
}

bool IsReadableImagePath(const std::u16string& path) {
  int32_t type = -1;
  return GetImageTypeFromExtension(type, path.c_str(), kImageTypeForReading);
}

std::u16string FormatNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

class LCustomMaskDialog : public LTransitionDialogFrame {
 public:
  LCustomMaskDialog(PlatformWindow parent, int64_t* duration, int64_t maximum, const LCustomMaskParams& params)
      : LTransitionDialogFrame(parent, duration, maximum, 107, 105),
        zoomIn(params.zoomIn),
        invert(params.invert),
        maskPath(params.mask) {}

  void OnInitDialog() override {
    InitTransitionDialog(this, u"Custom Mask Properties");
    const PlatformWindow shapes = PlatformGetDlgItem(hwnd, kShapes);
    for (const char16_t* name : kBuiltInNames)
      PlatformSendMessage(shapes, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(name));
    AddComboSeparator(this, kShapes, 2);
    PlatformSendMessage(shapes, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(u"Custom Image"));
    const bool preset = maskPath.rfind(kPresetMarker, 0) == 0;
    int64_t item = kCustomImageItem;
    if (preset) {
      const std::u16string digits = maskPath.substr(std::u16string_view(kPresetMarker).size());
      item = std::strtol(std::string(digits.begin(), digits.end()).c_str(), nullptr, 10);
    }
    PlatformSendMessage(shapes, CB_SETCURSEL, static_cast<uint64_t>(item), 0);
    const PlatformWindow zoom = PlatformGetDlgItem(hwnd, kZoomDirection);
    PlatformSendMessage(zoom, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(u"Out"));
    PlatformSendMessage(zoom, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(u"In"));
    PlatformSendMessage(zoom, CB_SETCURSEL, zoomIn ? 1 : 0, 0);
    SetCheckBox(this, kInvert, invert ? 1 : 0);
    std::u16string shown = u"Select file to use as mask...";
    if (!preset) {
      shown = FileNameOf(maskPath);
      if (!IsValidFileName(shown)) shown = u"Invalid mask selected...";
    }
    PlatformSetDlgItemText(hwnd, kFileName, shown.c_str());
    PlatformPostMessage(hwnd, WM_NEXTDLGCTL, static_cast<uint64_t>(PlatformGetDlgItem(hwnd, spinId)), 1);
  }

  void OnCommand(uint16_t id, uint32_t code) override {
    if (id == kShapes && code == CBN_SELCHANGE) {
      const int64_t item = PlatformSendDlgItemMessage(hwnd, kShapes, CB_GETCURSEL, 0, 0);
      if (item >= 0 && item < kCustomImageItem) {
        char text[32];
        std::snprintf(text, sizeof text, "?PRESETMASK%d", static_cast<int>(item));
        maskPath.assign(text, text + std::char_traits<char>::length(text));
      }
    } else if (id == kBrowse) {
      Browse();
    }
  }

  // The flags and path are taken only once every check passed, so a
  // refused OK leaves the caller's record as it was.
  bool OnOK() override {
    const int64_t item = PlatformSendDlgItemMessage(hwnd, kShapes, CB_GETCURSEL, 0, 0);
    if (item == kCustomImageItem && !IsReadableImagePath(maskPath)) {
      ShowBalloonTipOnItem(hwnd, &balloon, kBrowse, u"Select an image file", TTI_WARNING, u"");
      return false;
    }
    if (!ValidateTransitionDuration(this)) return false;
    zoomIn = PlatformSendDlgItemMessage(hwnd, kZoomDirection, CB_GETCURSEL, 0, 0) == 1;
    invert = IsCheckBoxChecked(this, kInvert);
    if (maskPath.size() > 259) maskPath.resize(259);
    return true;
  }

  bool zoomIn;
  bool invert;
  std::u16string maskPath;

 private:
  void Browse() {
    char16_t folder[4096] = {};
    if (!PlatformGetUserDir("PICTURES", folder, 4096) || !folder[0]) PlatformGetUserDir("DOCUMENTS", folder, 4096);
    std::u16string start = folder;
    std::vector<std::u16string> paths;
    if (!ShowOpenFileDialog(hwnd, &paths, u"Pick image for mask", &start, {{u"Image Files", kImagePatterns}}, u"png",
                            nullptr, false) ||
        paths.empty())
      return;
    PlatformSetDlgItemText(hwnd, kFileName, FileNameOf(paths[0]).c_str());
    PlatformSendDlgItemMessage(hwnd, kShapes, CB_SETCURSEL, kCustomImageItem, 0);
    maskPath = paths[0];
  }
};

}  // namespace

bool EditCustomMaskProperties(PlatformWindow parent, std::u16string* parameters, int64_t* duration, int64_t maximum) {
  if (!parameters || !duration) return false;
  LCustomMaskParams params = ParseCustomMaskParams(parameters->c_str());
  // A text without its numbers opens zoomed to 2.
  std::string lead;
  for (char16_t c : *parameters) lead.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  char* end = nullptr;
  std::strtod(lead.c_str(), &end);
  if (end == lead.c_str()) params.zoom = 2.0;
  int64_t value = *duration < maximum ? *duration : maximum;
  LCustomMaskDialog dialog(parent, &value, maximum, params);
  if (!RunTransitionDialog(&dialog, kTemplate)) return false;
  *parameters = FormatNumber(params.zoom) + u" " + FormatNumber(params.centreX) + u" " + FormatNumber(params.centreY) +
                (dialog.zoomIn ? u" 1" : u" 0") + (dialog.invert ? u" 1 " : u" 0 ") + dialog.maskPath;
  *duration = value;
  return true;
}
