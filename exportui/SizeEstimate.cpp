/*
 * Turns export settings into an approximate output size and words the size and free-space lines.
 * EstimateExportSizeMB takes one of two routes by output type: a bit rate in kbps, read from the
 * settings or worked out by EstimateAviKbps and EstimateQualityKbps, or a bytes-per-pixel factor
 * applied to the picture size. The functions keep no state, so they can be called in any order.
 */
#include "exportui/SizeEstimate.h"

#include <cstdio>
#include <string_view>

#include "export/settings/ExportSettings.h"
#include "exportui/FormatTexts.h"

namespace {

uint32_t QualityStepKbps(int32_t step) {
  switch (step) {
    case 0: return 500;
    case 1: return 1000;
    case 2: return 2000;
    case 3: return 5000;
    default: return 10000;
  }
}

// Callers add their rates in 64 bits, so a large sum arrives here unwrapped and is held at the
// 32-bit maximum; a negative one becomes 0.
uint32_t Kbps(int64_t value) { return static_cast<uint32_t>(value < 0 ? 0 : value > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : value); }

bool Contains(const char16_t* text, std::u16string_view part) { return std::u16string_view(text).find(part) != std::u16string_view::npos; }

}  // namespace

uint32_t EstimateQualityKbps(const LExportSettings& s) {
  if (!s.video.useQualityScale) return Kbps(int64_t{s.video.bitrate} + s.audio.bitrate);
  return QualityStepKbps(s.video.quality);
}

uint32_t EstimateAviKbps(const LExportSettings& s) {
  switch (s.aviType) {
    case 0:
      switch (s.aviFfmpegType) {
        case 0: return Kbps(int64_t{s.aviAudioBitrate} + s.aviMpeg4.bitrate);
        case 1: return 250000;
        case 2: return Kbps(int64_t{s.aviAudioBitrate} + s.aviH264.bitrate);
        default: return 0;
      }
    case 1:
      // These are case-sensitive substring searches and the first match wins; an encoder matching
      // none of them gives 0.
      if (Contains(s.aviEncoderMoniker, u"cvid")) return 27000;
      if (Contains(s.aviEncoderMoniker, u"MJPEG")) return 100000;
      if (Contains(s.aviEncoderMoniker, u"i420") || Contains(s.aviEncoderMoniker, u"iyuv")) return 373000;
      if (Contains(s.aviEncoderMoniker, u"msvc")) return 16000;
      return 0;
    case 2: return 35000;
    case 3: return 2000;
    default: return 0;
  }
}

double EstimateExportSizeMB(const LExportSettings& s, int32_t width, int32_t height, double frameRate,
                            int64_t durationMs) {
  // -1 means that no bit rate applies. 0 counts as a rate, so an AVI type without a figure yields
  // 0 MB and does not fall through to the pixel formula.
  int64_t kbps = -1;
  double factor = 0.1;
  switch (s.outputType) {
    case kOutputAvi: kbps = EstimateAviKbps(s); break;
    case kOutputWindowsMedia: kbps = s.wmVideoBitrate / 1000; break;
    case kOutputMpeg: kbps = (int64_t{s.mpgAverageBitrate} + s.mpgMaximumBitrate) / 2 + s.mpgAudioBitrate; break;
    case kOutput3gp:
      if (s.gp3VideoCodec == kCodecMpeg4) {
        kbps = s.gp3Mpeg4.useQualityScale ? QualityStepKbps(s.gp3Mpeg4.quality) : s.gp3Mpeg4.bitrate;
      } else {
        kbps = s.gp3CustomBitrate ? (int64_t{s.gp3AverageBitrate} + s.gp3MaximumBitrate) / 2 : 6000;
      }
      break;
    case kOutputMp4: case kOutputMov: case kOutputFlv: case kOutputSwf: case kOutputMkv: case kOutputOgg:
    case kOutputWebm:
      kbps = EstimateQualityKbps(s);
      break;
    case kOutputRealMedia: factor = 0.02; break;
    case kOutputGif: factor = 0.55; break;
    case kOutputDv: factor = 0.38; break;
    case kOutputApng:
      factor = 1.3;
      width = s.width;
      height = s.height;
      break;
    default: break;
  }
  // The divisor is 8 bits x 1000 ms x 1024, so a kilobit counts as 1024 bits: 5000 kbps for 60000
  // ms is 300000000 / 8192000 = 36.62 MB.
  if (kbps >= 0) return static_cast<double>(kbps) * static_cast<double>(durationMs) / 8192000.0;
  // GIF at 320 x 240, 10 frames per second and 10 s: 76800 x 10 x 0.55 x 10000 / 1048576000 = 4.03
  // MB.
  return static_cast<double>(width) * height * frameRate * factor * static_cast<double>(durationMs) / 1048576000.0;
}

std::u16string SizeEstimateText(double megabytes) {
  char buffer[64];
  if (megabytes > 1024.0) {
    std::snprintf(buffer, sizeof buffer, "%.2fGB", megabytes / 1024.0);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2fMB", megabytes);
  }
  return Widen(buffer);
}

std::u16string FreeSpaceDrive(const std::u16string& drive) {
  if (drive.size() == 1) return u"device";
  return drive.substr(0, 259);
}

std::u16string FreeSpaceText(uint32_t freeMB, const std::u16string& shownDrive) {
  char buffer[64];
  // A page that cannot read the free space passes -1: no amount is shown.
  if (freeMB == 0xFFFFFFFFu) return u"??? free on " + shownDrive;
  if (freeMB <= 1024) {
    std::snprintf(buffer, sizeof buffer, "%uMB free on ", freeMB);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1fGB free on ", freeMB / 1024.0);
  }
  return Widen(buffer) + shownDrive;
}

// An estimate of 40 MB needs 120 MB free. Unknown space (0xFFFFFFFF) counts as a huge amount here,
// and an estimate of 0 is never short.
bool DiskSpaceLooksShort(uint32_t freeMB, double estimateMB) { return static_cast<double>(freeMB) < 3.0 * estimateMB; }
