// Reading an ISO 9660 image file: its volume descriptors, the folders of
// its directory tree (Joliet names when the image carries them) and the
// bytes of its files. Every extent and size comes from the image itself, so
// each is checked against the image's length before it is used: a damaged
// image fails with a message, never with a read past its end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/File.h"

inline constexpr uint32_t kIsoSectorBytes = 2048;

struct LIsoEntry {
  char16_t name[256] = {};  // without the ";1" version and a bare trailing dot
  uint32_t firstSector = 0;
  uint64_t size = 0;  // bytes
  bool folder = false;
};

class LIsoImageReader {
 public:
  LIsoImageReader() = default;
  ~LIsoImageReader();
  LIsoImageReader(const LIsoImageReader&) = delete;
  LIsoImageReader& operator=(const LIsoImageReader&) = delete;

  // Opens the image for reading and reads its volume descriptors; false
  // with Error() set when it is no readable ISO 9660 image.
  bool Open(const char16_t* path);
  void Close();
  bool IsOpen() const { return file_ != kInvalidFileHandle; }
  uint64_t ImageSize() const { return imageSize_; }
  // True when the folders carry Joliet (UTF-16) names.
  bool HasJolietNames() const { return joliet_; }

  // The entries of a folder named by a path of '/'-separated names from the
  // root ("" or "/" for the root itself), names compared without regard to
  // ASCII case; "." and ".." are not listed.
  bool ListFolder(const char16_t* folder, std::vector<LIsoEntry>* entries);
  // The entry a path names (file or folder).
  bool FindEntry(const char16_t* path, LIsoEntry* entry);
  // A whole file's bytes; refuses files above maxBytes.
  bool ReadFile(const char16_t* path, std::vector<uint8_t>* bytes, uint64_t maxBytes = 64u << 20);
  // Exactly n bytes at an offset of the image; false past its end.
  bool ReadAt(uint64_t offset, void* buffer, uint64_t n);

  // Why the last call failed, empty after a success.
  const char16_t* Error() const { return error_; }

 private:
  bool Fail(const char16_t* message);
  bool ReadFolder(const LIsoEntry& folder, std::vector<LIsoEntry>* entries);

  LFileHandle file_ = kInvalidFileHandle;
  uint64_t imageSize_ = 0;
  LIsoEntry root_;
  bool joliet_ = false;
  const char16_t* error_ = u"";
};
