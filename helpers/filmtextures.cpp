// Makes the nine film damage textures of Dust & Scratches ("torn.jpg",
// "waterdamage.jpg", ...) as our own pictures: mostly black (the screen
// blend leaves black unchanged) with light damage drawn from a fixed seed,
// so every build makes the same files. Usage: filmtextures <folder>.
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720;

// An RGB picture without row padding that starts black. Both pixel methods drop points outside it,
// so the drawing functions need no clipping of their own.
struct Picture {
  std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(kW) * kH * 3, 0);
  // Keeps the brighter value, so overlapping marks do not add up: 120 drawn over 200 stays 200.
  void Lighten(int x, int y, int v) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return;
    uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min(255, std::max<int>(p[c], v)));
  }
  // Adds to what is there, up to 255, so overlapping stains grow lighter: 70 on 70 gives 140.
  void Tint(int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= kW || y >= kH) return;
    uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
    p[0] = static_cast<uint8_t>(std::min(255, p[0] + r));
    p[1] = static_cast<uint8_t>(std::min(255, p[1] + g));
    p[2] = static_cast<uint8_t>(std::min(255, p[2] + b));
  }
};

void Specks(Picture& p, std::mt19937& g, int count, int largest) {
  for (int i = 0; i < count; ++i) {
    // The order and number of draws from g are part of the result: one draw more or less changes
    // everything drawn after it.
    const int cx = g() % kW, cy = g() % kH, r = 1 + int(g() % largest), v = 120 + int(g() % 136);
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (x * x + y * y <= r * r) p.Lighten(cx + x, cy + y, v);
  }
}

void Scratches(Picture& p, std::mt19937& g, int count, bool vertical) {
  for (int i = 0; i < count; ++i) {
    double x = g() % kW, y = g() % kH;
    const int length = 50 + int(g() % 600), v = 100 + int(g() % 156);
    // Vertical lines lean at most 0.02 radians from a quarter turn, about 13 pixels over the
    // longest scratch of 649 steps. The cast to int comes before the subtraction because g() is
    // unsigned and would wrap below zero.
    const double angle = vertical ? 1.5708 + (int(g() % 21) - 10) * 0.002 : (g() % 628) * 0.01;
    for (int s = 0; s < length; ++s, x += std::cos(angle), y += std::sin(angle)) p.Lighten(int(x), int(y), v);
  }
}

void Stains(Picture& p, std::mt19937& g, int count) {
  for (int i = 0; i < count; ++i) {
    const int cx = g() % kW, cy = g() % kH, r = 60 + int(g() % 200);
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x) {
        const double d = std::sqrt(double(x * x + y * y)) / r;
        if (d > 1) continue;
        // The outer tenth of the radius is a flat bright rim; inside it the stain fades from 25 at
        // the centre to 2 near the rim. Halfway out, ring is 12 and the tint 12, 9, 6, a warm
        // tone.
        const int ring = d > 0.9 ? 70 : int(25 * (1 - d));
        p.Tint(cx + x, cy + y, ring, ring * 4 / 5, ring / 2);
      }
  }
}

Picture Make(int index) {
  Picture p;
  // Each picture has its own seed, so changing the draws of one leaves the others as they were.
  std::mt19937 g(1000 + index);
  switch (index) {
    case 0:  // torn: ragged light edges
      for (int y = 0; y < kH; ++y) {
        const int reach = 10 + int(g() % 30);
        for (int x = 0; x < reach; ++x) p.Lighten(x, y, 230), p.Lighten(kW - 1 - x, y, 230);
      }
      Specks(p, g, 200, 2);
      break;
    case 1: Stains(p, g, 8); break;  // water damage
    case 2: Scratches(p, g, 120, false); break;
    case 3: Scratches(p, g, 14, true); Specks(p, g, 100, 2); break;  // film lines
    case 4:  // folded: two light creases
      // Each row shifts the creases by 0 to 2 pixels, from columns 426 and 853, so they look
      // uneven.
      for (int y = 0; y < kH; ++y) p.Lighten(kW / 3 + int(g() % 3), y, 160), p.Lighten(2 * kW / 3 + int(g() % 3), y, 140);
      for (int x = 0; x < kW; ++x) p.Lighten(x, kH / 2 + int(g() % 3), 150);
      break;
    case 5: Specks(p, g, 1500, 3); break;  // dust
    case 6:  // grainy
      for (size_t i = 0; i < p.rgb.size(); i += 3) {
        const uint8_t v = static_cast<uint8_t>(g() % 60);
        p.rgb[i] = p.rgb[i + 1] = p.rgb[i + 2] = v;
      }
      break;
    case 7: Scratches(p, g, 40, true); Stains(p, g, 2); break;  // streaked
    default:  // hazy: a soft light glow towards the top
      // Multiplying before dividing keeps the integer fade smooth: row 0 adds 90, 85, 80, row 360
      // adds 45, 42, 40, and the last row adds nothing.
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) p.Tint(x, y, 90 * (kH - y) / kH, 85 * (kH - y) / kH, 80 * (kH - y) / kH);
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: filmtextures <folder>\n");
    return 2;
  }
  // The order must match the cases in Make, which knows the pictures only by index.
  static const char* const kNames[9] = {"torn.jpg",    "waterdamage.jpg", "scratched.jpg",
                                        "filmlines.jpg", "folded.jpg",    "dust.jpg",
                                        "grainy.jpg",  "streaked.jpg",    "hazy.jpg"};
  tjhandle handle = tjInitCompress();
  if (!handle) return 1;
  for (int i = 0; i < 9; ++i) {
    Picture p = Make(i);
    // Null with size 0 makes TurboJPEG allocate the buffer, which is why tjFree releases it below.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(handle, p.rgb.data(), kW, 0, kH, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0) != 0) return 1;
    const std::string path = std::string(argv[1]) + "/" + kNames[i];
    // Written under a temporary name first, so the final name is replaced only after fwrite has
    // accepted the whole picture.
    const std::string temporary = path + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    const bool written = f && std::fwrite(jpeg, 1, size, f) == size;
    if (f) std::fclose(f);
    tjFree(jpeg);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) return 1;
  }
  tjDestroy(handle);
  return 0;
}
