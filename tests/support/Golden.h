// Screenshots compared with reviewed golden images. A mismatch leaves
// "<name>.actual.png" and "<name>.diff.png" (differing pixels red, the rest
// faded) in "golden-failures" under the test's working folder. Goldens
// change only through scripts/update-goldens.sh, which runs the tests with
// RODUVIDO_UPDATE_GOLDENS=1 so the new images can be looked at and
// reviewed before they are committed.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace golden {

inline bool Updating() {
  const char* value = std::getenv("RODUVIDO_UPDATE_GOLDENS");
  return value && value[0] == '1';
}

// The PNG at path as an ARGB32 surface, or null.
inline cairo_surface_t* LoadPng(const std::string& path) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32) return image;
  // An opaque PNG loads as RGB24: paint it into ARGB32 so pixels compare alike.
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(image),
                                                     cairo_image_surface_get_height(image));
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  cairo_surface_flush(argb);
  return argb;
}

inline const uint32_t* Pixel(cairo_surface_t* s, int32_t x, int32_t y) {
  const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(row) + x;
}

inline int32_t ChannelDistance(uint32_t a, uint32_t b) {
  int32_t worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t d = std::abs(static_cast<int32_t>((a >> shift) & 0xFF) - static_cast<int32_t>((b >> shift) & 0xFF));
    if (d > worst) worst = d;
  }
  return worst;
}

// Compares the screenshot at actualPng with the golden "<name>.png" of
// goldenFolder; channels may differ by tolerance (SIMD paths of the
// compositor round alike on every machine we know, but are not promised to).
inline ::testing::AssertionResult MatchesGolden(const std::string& actualPng, const std::string& goldenFolder,
                                                const std::string& name, int32_t tolerance = 1) {
  namespace fs = std::filesystem;
  const fs::path golden = fs::path(goldenFolder) / (name + ".png");
  std::error_code error;
  if (Updating()) {
    // Written beside the golden first, then renamed over it.
    const fs::path fresh = golden.string() + ".new";
    fs::copy_file(actualPng, fresh, fs::copy_options::overwrite_existing, error);
    if (!error) fs::rename(fresh, golden, error);
    if (error) return ::testing::AssertionFailure() << "cannot update " << golden << ": " << error.message();
    return ::testing::AssertionSuccess();
  }
  cairo_surface_t* expected = LoadPng(golden.string());
  if (!expected) return ::testing::AssertionFailure() << "no golden " << golden << " (scripts/update-goldens.sh)";
  cairo_surface_t* actual = LoadPng(actualPng);
  if (!actual) {
    cairo_surface_destroy(expected);
    return ::testing::AssertionFailure() << "cannot read " << actualPng;
  }
  const int32_t width = cairo_image_surface_get_width(expected), height = cairo_image_surface_get_height(expected);
  int64_t differing = 0;
  cairo_surface_t* diff = nullptr;
  const bool sameSize =
      cairo_image_surface_get_width(actual) == width && cairo_image_surface_get_height(actual) == height;
  if (sameSize) {
    diff = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(diff);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t a = *Pixel(actual, x, y), e = *Pixel(expected, x, y);
        const bool differs = ChannelDistance(a, e) > tolerance;
        differing += differs;
        const uint32_t grey = ((((e >> 16) & 0xFF) + ((e >> 8) & 0xFF) + (e & 0xFF)) / 3) / 4 + 0xC0;
        *const_cast<uint32_t*>(Pixel(diff, x, y)) = differs ? 0xFFFF0000u : 0xFF000000u | grey << 16 | grey << 8 | grey;
      }
    cairo_surface_mark_dirty(diff);
  }
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (!sameSize || differing > 0) {
    const fs::path failures = fs::current_path(error) / "golden-failures";
    fs::create_directories(failures, error);
    const fs::path keptActual = failures / (name + ".actual.png");
    fs::copy_file(actualPng, keptActual, fs::copy_options::overwrite_existing, error);
    result = ::testing::AssertionFailure();
    if (!sameSize) {
      result << name << ": " << cairo_image_surface_get_width(actual) << " x " << cairo_image_surface_get_height(actual)
             << " against the golden's " << width << " x " << height;
    } else {
      const fs::path diffPath = failures / (name + ".diff.png");
      cairo_surface_write_to_png(diff, diffPath.c_str());
      result << name << ": " << differing << " pixels differ from " << golden << "; see " << diffPath;
    }
    result << " (actual: " << keptActual << ")";
  }
  if (diff) cairo_surface_destroy(diff);
  cairo_surface_destroy(actual);
  cairo_surface_destroy(expected);
  return result;
}

}  // namespace golden
