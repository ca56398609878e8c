/*
 * Holds the constant table of portable devices and shrinks an output format to what a device or
 * encoder profile can play. The two apply functions share FitSizeWithin for the picture size, then
 * write the resulting size to the settings and limit the frame rate. They change the format in
 * place, so the caller's format carries the result afterwards. The lookups and the bitrate rule
 * only read the table or the chosen row.
 */
#include "export/settings/DeviceTable.h"

#include <string_view>

#include "export/settings/OutputTables.h"
#include "frame/VideoFormat.h"

namespace {

// The NTSC rates 29.97 and 59.94 are kept as exact ratios, because the frame-rate tests below
// compare doubles directly.
constexpr double k30 = 30000.0 / 1001.0;
constexpr double k60 = 60000.0 / 1001.0;

// Each row sets either a maximum or a fixed frame rate and leaves the other 0. The array size is
// fixed by kDeviceRowCount, so the count must change with the rows: a row short would leave a null
// id for the lookups to read.
const LDeviceRow kDevices[kDeviceRowCount] = {
    {u"Android480P", u"Android device (480P)", 66, 30, k30, 0, 720, 480, 0},
    {u"Android720P", u"Android device (720P)", 66, 31, k30, 0, 1280, 720, 0},
    {u"Android1440p", u"Android QuadHD", 100, 50, k30, 0, 2560, 1440, 0},
    {u"Android2160p", u"Android UltraHD", 100, 52, k30, 0, 3840, 2160, 0},
    {u"AppleiPhone2G", u"iPhone 2G", 66, 13, k30, 0, 320, 240, 768},
    {u"AppleiPhone3G", u"iPhone 3G", 66, 30, k30, 0, 640, 480, 2500},
    {u"AppleiPhone3GS", u"iPhone 3GS", 66, 30, k30, 0, 640, 480, 2500},
    {u"AppleiPhone4", u"iPhone 4", 77, 31, k30, 0, 1280, 720, 0},
    {u"AppleiPhone4S", u"iPhone 4S", 100, 41, k30, 0, 1920, 1080, 0},
    {u"AppleiPhone5_5C", u"iPhone 5/5c", 100, 41, k30, 0, 1920, 1080, 0},
    {u"AppleiPhone5S_6_6P", u"iPhone 5s/6/6plus", 100, 42, k60, 0, 1920, 1080, 0},
    {u"AppleiPhone6S_6SP", u"iPhone 6s/6s Plus", 100, 42, k60, 0, 3840, 2160, 0},
    {u"iPhoneSE", u"iPhone SE", 100, 50, k60, 0, 1136, 640, 0},
    {u"iPhone7", u"iPhone 7", 100, 50, k60, 0, 1334, 750, 0},
    {u"iPhone7P", u"iPhone 7 Plus", 100, 50, k60, 0, 1920, 1080, 0},
    {u"iPhone8", u"iPhone 8", 100, 50, k60, 0, 1334, 750, 0},
    {u"iPhone8P", u"iPhone 8 Plus", 100, 50, k60, 0, 1920, 1080, 0},
    {u"iPhoneX", u"iPhone X", 100, 50, k60, 0, 1920, 1080, 0},
    {u"AppleiPodClassic", u"iPod Classic", 66, 30, k30, 0, 640, 480, 2500},
    {u"AppleiPodTouch1", u"iPod Touch 1", 66, 30, k30, 0, 640, 480, 2500},
    {u"AppleiPodTouch2", u"iPod Touch 2", 66, 30, k30, 0, 640, 480, 2500},
    {u"AppleiPodTouch3", u"iPod Touch 3", 66, 30, k30, 0, 640, 480, 2500},
    {u"AppleiPodTouch4", u"iPod Touch 4", 77, 31, k30, 0, 960, 640, 0},
    {u"AppleiPodTouch5", u"iPod Touch 5", 77, 41, k30, 0, 1136, 640, 0},
    {u"AppleiPodTouch6", u"iPod Touch 6", 77, 41, k30, 0, 1136, 640, 0},
    {u"AppleiPad1", u"iPad 1", 77, 31, k30, 0, 1280, 720, 0},
    {u"AppleiPad2", u"iPad 2", 77, 31, k30, 0, 1280, 720, 0},
    {u"AppleiPad3", u"iPad 3", 100, 41, k30, 0, 1920, 1080, 0},
    {u"AppleiPad4", u"iPad 4", 100, 41, k30, 0, 1920, 1080, 0},
    {u"AppleiPad5", u"iPad 5", 100, 41, k30, 0, 1920, 1080, 0},
    {u"AppleiPadAir", u"iPad Air", 100, 42, k60, 0, 1920, 1080, 0},
    {u"AppleiPadAir2", u"iPad Air2", 100, 50, k60, 0, 1920, 1080, 0},
    {u"AppleiPadMini", u"iPad Mini", 100, 41, k30, 0, 1920, 1080, 0},
    {u"AppleiPadMini2_3", u"iPad Mini2/3", 100, 42, k60, 0, 1920, 1080, 0},
    {u"AppleiPadMini4", u"iPad Mini4", 100, 50, k60, 0, 1920, 1080, 0},
    {u"AppleiPadPro1(9.7)", u"iPad Pro 1 (9.7)", 100, 50, k60, 0, 2048, 1536, 0},
    {u"AppleiPadPro1(12.9)", u"iPad Pro 1 (12.9)", 100, 50, k60, 0, 2732, 2048, 0},
    {u"AppleiPadPro2(10.5)", u"iPad Pro 2 (10.5)", 100, 50, k60, 0, 2224, 1668, 0},
    {u"AppleiPadPro2(12.9)", u"iPad Pro 2 (12.9)", 100, 50, k60, 0, 2732, 2048, 0},
    {u"SonyPSP", u"PSP", 77, 30, 0, k30, 480, 272, 0},
    {u"SonyPSVita", u"PS Vita", 100, 40, 0, k30, 960, 544, 0},
    {u"SonyPS3", u"PS3", 100, 41, k30, 0, 1920, 1080, 0},
    {u"SonyPS4", u"PS4", 100, 41, k30, 0, 1920, 1080, 0},
    {u"SonyPS4Pro", u"PS4 Pro", 100, 52, k30, 0, 3840, 2160, 0},
    {u"SonyPS5", u"PS5", 100, 52, k60, 0, 3840, 2160, 0},
    {u"Xbox360", u"Xbox 360", 100, 41, k30, 0, 1920, 1080, 0},
    {u"XboxOne", u"XBox One", 100, 42, k30, 0, 1920, 1080, 0},
    {u"XboxOneX", u"XBox One X", 100, 52, k30, 0, 4096, 2160, 0},
    {u"Nintendo3DS", u"Nintendo 3DS", 66, 30, k30, 0, 400, 240, 0},
};

}  // namespace

const LDeviceRow* DeviceRows() { return kDevices; }

bool DeviceDisplayNameFromId(char16_t* out, const char16_t* id) {
  // The null test must come before the string_view comparison, which would read through the
  // pointer. The match is exact, including case.
  for (const LDeviceRow& row : kDevices)
    if (id && std::u16string_view(row.id) == id) {
      CopySettingsText(out, row.displayName);
      return true;
    }
  return false;
}

bool DeviceIdFromDisplayName(char16_t* out, const char16_t* name) {
  for (const LDeviceRow& row : kDevices)
    if (name && std::u16string_view(row.displayName) == name) {
      CopySettingsText(out, row.id);
      return true;
    }
  return false;
}

// Only shrinks. The tighter side takes the box's value and the other is scaled by the same ratio,
// in 64 bits so the products cannot overflow.
bool FitSizeWithin(LVideoFormat* format, int32_t maxWidth, int32_t maxHeight) {
  int64_t w = format->image.width;
  int64_t h = format->image.height;
  // A picture already inside the box is left as it is, even with an odd side. This test comes
  // before the one for sizes of zero or less, which guards the divisions below.
  if (w <= maxWidth && h <= maxHeight) return false;
  if (w <= 0 || h <= 0 || maxWidth <= 0 || maxHeight <= 0) return false;
  // Equal cross products mean equal shapes, so the box is taken whole without rounding: 1920x1080
  // into 1280x720 gives 1382400 on both sides.
  if (static_cast<int64_t>(maxWidth) * h == w * maxHeight) {
    w = maxWidth;
    h = maxHeight;
  } else if (static_cast<int64_t>(maxHeight) * w > static_cast<int64_t>(maxWidth) * h) {
    // The picture is wider than the box: 1920x800 into 1280x720 gives 800 * 1280 / 1920 = 533,
    // made 534 below. Dividing last keeps the precision, and h must be computed before w is
    // overwritten. The exact height is below maxHeight here, so adding one cannot leave the box.
    h = h * maxWidth / w;
    w = maxWidth;
    if (h & 1) ++h;
  } else {
    // The picture is taller in shape than the box: 1440x1080 into 1280x720 gives 1440 * 720 / 1080
    // = 960 wide.
    w = w * maxHeight / h;
    h = maxHeight;
    if (w & 1) ++w;
  }
  format->image.width = static_cast<int32_t>(w);
  format->image.height = static_cast<int32_t>(h);
  return true;
}

void ApplyDevicePreset(LVideoFormat* format, LExportSettings* settings) {
  const LDeviceRow* row = settings->devicePreset;
  if (!row) return;
  // The size is copied to the settings after the fit, so width and height are filled even when
  // resize comes out false.
  settings->resize = FitSizeWithin(format, row->width, row->height);
  settings->width = format->image.width;
  settings->height = format->image.height;
  if (row->fixedFrameRate > 0) {
    // An exact comparison: a source at 29.97 differs from 30000/1001 and so sets changeFrameRate.
    // When the rates are equal the flag keeps its earlier value.
    if (row->fixedFrameRate != format->frameRate) {
      settings->changeFrameRate = true;
      format->frameRate = row->fixedFrameRate;
    }
    // A maximum only lowers the format's rate: for a 29.97 limit, 60 becomes 29.97 and 25 stays.
    // The settings' own rate fields are not touched in this branch.
    settings->frameRate = row->fixedFrameRate;
  } else if (row->maxFrameRate > 0 && row->maxFrameRate <= format->frameRate) {
    format->frameRate = row->maxFrameRate;
  }
}

void ApplyEncoderProfile(LVideoFormat* format, LExportSettings* settings) {
  const LEncoderProfile* profile = settings->outputType == kOutputDivx   ? DivxProfile(settings->divxProfile)
                                   : settings->outputType == kOutputXvid ? XvidProfile(settings->xvidProfile)
                                                                         : nullptr;
  // Null covers both other output types and a profile index without a row, so nothing has been
  // changed at this point.
  if (!profile) return;
  settings->resize = FitSizeWithin(format, profile->width, profile->height);
  settings->width = format->image.width;
  settings->height = format->image.height;
  if (profile->maxFrameRate > 0 && profile->maxFrameRate <= format->frameRate) format->frameRate = profile->maxFrameRate;
}

int32_t GetDeviceBitrate(const LExportSettings& settings) {
  if (!settings.devicePreset) return 0;
  // Fractions are cut off: a maximum of 768 at quality 0 gives 307.2, stored as 307. A row with no
  // maximum yields 0 at every quality.
  int32_t m = settings.devicePreset->maxBitrate;
  switch (settings.deviceQuality.quality) {
    case 0: return static_cast<int32_t>(m * 0.4);
    case 1: return static_cast<int32_t>(m * 0.6);
    case 2: return static_cast<int32_t>(m * 0.8);
    default: return m;
  }
}
