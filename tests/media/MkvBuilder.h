// Test helper: Matroska files written element by element (EBML ids, sizes,
// integers, floats and blocks), for the cases ffmpeg never writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace mkv {

inline std::string Id(uint32_t id) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if ((id >> shift) != 0 || !out.empty()) out += static_cast<char>((id >> shift) & 0xFF);
  }
  return out;
}

// Sizes in one byte when they fit, else in eight.
inline std::string Size(uint64_t n) {
  if (n < 0x7F) return std::string(1, static_cast<char>(0x80 | n));
  std::string out(1, '\x01');
  for (int shift = 48; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  return out;
}

inline std::string El(uint32_t id, const std::string& payload) { return Id(id) + Size(payload.size()) + payload; }
inline std::string Unknown(uint32_t id) { return Id(id) + std::string("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8); }

inline std::string Uint(uint32_t id, uint64_t v) {
  std::string bytes;
  for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xFF);
  return El(id, bytes);
}

inline std::string Float(uint32_t id, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  std::string bytes;
  for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
  return El(id, bytes);
}

// A block body: track number (one byte below 127, two bytes from there on),
// relative time, flags, payload.
inline std::string BlockBody(uint32_t track, int16_t time, uint8_t flags, const std::string& payload) {
  std::string out;
  if (track < 127) out += static_cast<char>(0x80 | track);
  else out += static_cast<char>(0x40 | (track >> 8)), out += static_cast<char>(track & 0xFF);
  out += static_cast<char>((time >> 8) & 0xFF);
  out += static_cast<char>(time & 0xFF);
  out += static_cast<char>(flags);
  return out + payload;
}

inline std::string SimpleBlock(uint32_t track, int16_t time, bool key, const std::string& payload) {
  return El(0xA3, BlockBody(track, time, key ? 0x80 : 0x00, payload));
}

inline std::string EbmlHeader() { return El(0x1A45DFA3, El(0x4282, "webm")); }

// A TrackEntry of type 1 (video) or 2 (audio).
inline std::string Track(uint32_t number, uint32_t type, const std::string& codec, const std::string& more = "") {
  return El(0xAE, Uint(0xD7, number) + Uint(0x83, type) + El(0x86, codec) + more);
}

}  // namespace mkv
