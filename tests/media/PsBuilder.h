// Test helper: writes MPEG-2 program-stream packs and PES packets byte by
// byte, so tests can state streams ffmpeg does not make.
#pragma once

#include <cstdint>
#include <string>

namespace ps {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// A pack header carrying the 90 kHz clock reference scr.
inline std::string Pack(int64_t scr) {
  return Bytes({0, 0, 1, 0xBA, static_cast<int>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 3)),
                static_cast<int>((scr >> 20) & 0xFF), static_cast<int>(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 3)),
                static_cast<int>((scr >> 5) & 0xFF), static_cast<int>(((scr << 3) & 0xF8) | 0x04), 0x01, 0x01, 0x89,
                0xC3, 0xF8});
}

inline std::string Stamp(int prefix, int64_t t) {
  return Bytes({static_cast<int>((prefix << 4) | ((t >> 29) & 0x0E) | 1), static_cast<int>((t >> 22) & 0xFF),
                static_cast<int>(((t >> 14) & 0xFE) | 1), static_cast<int>((t >> 7) & 0xFF),
                static_cast<int>(((t << 1) & 0xFE) | 1)});
}

// An MPEG-2 PES packet; stamps below 0 are left out. unbounded writes a
// length of 0 (video only).
inline std::string Pes(int id, const std::string& payload, int64_t pts = -1, int64_t dts = -1,
                       bool unbounded = false) {
  std::string header;
  int flags = 0;
  if (pts >= 0 && dts >= 0) {
    header = Stamp(3, pts) + Stamp(1, dts);
    flags = 0xC0;
  } else if (pts >= 0) {
    header = Stamp(2, pts);
    flags = 0x80;
  }
  std::string body = Bytes({0x80, flags, static_cast<int>(header.size())}) + header + payload;
  size_t length = unbounded ? 0 : body.size();
  return Bytes({0, 0, 1, id, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF)}) + body;
}

// An MPEG-2 video sequence header (size, frame-rate code), with the
// sequence extension when asked, then a GOP header.
inline std::string SequenceHeader(int width, int height, int rateCode, bool extension) {
  std::string out = Bytes({0, 0, 1, 0xB3, width >> 4, ((width & 15) << 4) | (height >> 8), height & 0xFF,
                           0x10 | rateCode, 0xFF, 0xFF, 0xE0, 0x18});
  if (extension) out += Bytes({0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
  return out + Bytes({0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00});
}

// A picture header of coding type 1 (I), 2 (P) or 3 (B) and a slice of
// filler bytes.
// place: the picture's temporal reference (its place in display order).
inline std::string Picture(int type, int fill = 20, int place = 0) {
  return Bytes({0, 0, 1, 0x00, (place >> 2) & 0xFF, ((place & 3) << 6) | type << 3, 0xFF, 0xF8}) +
         Bytes({0, 0, 1, 0x01}) + std::string(fill, '\x55');
}

}  // namespace ps
