// Running a codec program of a Debian package (heif-convert, JxrEncApp...)
// on files in a private work folder: the folder is made fresh and deleted
// with its content (links not followed) whatever the outcome; the program
// runs from an argument vector, never a shell, under a time limit.
#pragma once

#include <cstdint>
#include <string>

#include "base/Strings.h"

class LProgressSink;

class LCodecWorkFolder {
 public:
  LCodecWorkFolder();
  ~LCodecWorkFolder();
  LCodecWorkFolder(const LCodecWorkFolder&) = delete;
  LCodecWorkFolder& operator=(const LCodecWorkFolder&) = delete;

  bool IsOpen() const { return !folder_.empty(); }
  std::u16string File(const char16_t* name) const { return folder_ + u"/" + name; }

 private:
  std::u16string folder_;
};

// A codec photo converts in well under a second; the limit only catches a
// program that hangs.
inline constexpr uint32_t kCodecToolTimeoutMs = 120000;

// 0 the program exited 0, 1 cancelled, 2 it could not start, exited
// otherwise or timed out. A cancel or a time-out ends the program and its
// children and reaps it before returning, so nothing writes on.
int RunCodecTool(LProgressSink& sink, const char16_t* const* arguments);

// The program's path (PATH search) into an array of kMaxPath.
bool FindCodecTool(const char16_t* name, char16_t* path);

// The whole file (up to 4 GB) into data; false when it is missing or empty.
bool ReadCodecToolFile(const std::u16string& path, LStringA& data);
// A new file holding the bytes.
bool WriteCodecToolFile(const std::u16string& path, const void* data, uint64_t n);
