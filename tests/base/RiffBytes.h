// Test helpers for binary files: little-endian fields written into and read
// from byte images, and the RIFF chunks between two offsets, all apart from
// the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; i++) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

inline uint32_t U32At(const std::string& bytes, uint64_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}
inline uint16_t U16At(const std::string& bytes, uint64_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}
inline uint64_t U64At(const std::string& bytes, uint64_t at) {
  return U32At(bytes, at) | (static_cast<uint64_t>(U32At(bytes, at + 4)) << 32);
}

struct RiffChunk {
  std::string id;  // for LIST and RIFF: "LIST:movi"
  uint64_t offset;
  uint32_t size;
};

// The chunks from `from` to `to`, stepping over padded sizes.
inline std::vector<RiffChunk> RiffChunks(const std::string& bytes, uint64_t from, uint64_t to) {
  std::vector<RiffChunk> out;
  for (uint64_t at = from; at + 8 <= to && at + 8 <= bytes.size();) {
    RiffChunk c{bytes.substr(at, 4), at, U32At(bytes, at + 4)};
    if ((c.id == "LIST" || c.id == "RIFF") && at + 12 <= bytes.size()) c.id += ":" + bytes.substr(at + 8, 4);
    out.push_back(c);
    at += 8 + c.size + (c.size & 1);
  }
  return out;
}

inline std::string RiffIds(const std::vector<RiffChunk>& chunks) {
  std::string out;
  for (const RiffChunk& c : chunks) out += (out.empty() ? "" : " ") + c.id;
  return out;
}
