// What the FFmpeg disc reader needs of the disc subsystem, which sits above
// this folder and registers it at start-up: telling DVD title paths and
// disc images apart, and byte sources that read a title's VOB set or an
// image as one stream. Until it registers, no disc path opens.
#pragma once

#include <cstdint>

// Path kinds of ClassifyDiscPath.
inline constexpr int kDiscPathTitle = 0;  // "...DVD:..." naming a title of a disc folder or image
inline constexpr int kDiscPathImage = 1;  // a ".iso" file
inline constexpr int kDiscPathNone = -1;

class LDiscByteSource {
 public:
  virtual ~LDiscByteSource() = default;
  virtual bool Open(const char16_t* path) = 0;
  // Up to size bytes; 0 at the end, negative on an error.
  virtual int32_t Read(uint8_t* buffer, int32_t size) = 0;
  // whence as lseek's (0 set, 1 current, 2 end); the new position, or
  // negative when it cannot seek there.
  virtual int64_t Seek(int64_t offset, int whence) = 0;
  // The stream's length in bytes, negative when unknown.
  virtual int64_t Size() = 0;
};

struct LDiscReaderServices {
  int (*classify)(const char16_t* path) = nullptr;
  // A new byte source for a path of that kind (kDiscPathTitle or kDiscPathImage).
  LDiscByteSource* (*createSource)(int kind) = nullptr;
};

// Registers the services (null removes them); the table must stay valid.
void SetDiscReaderServices(const LDiscReaderServices* services);
// kDiscPathTitle, kDiscPathImage or kDiscPathNone (also without services).
int ClassifyDiscPath(const char16_t* path);
// A new, unopened source; null without services.
LDiscByteSource* CreateDiscByteSource(int kind);
