// Running a codec program of a Debian package (heif-convert, JxrEncApp...)
// on files in a private work folder: the folder is made fresh and deleted
// with its content (links not followed) whatever the outcome; the program
// runs from an argument vector, never a shell, under a time limit.
#pragma once

#include <cstdint>
#include <string>

#include "base/text/Strings.h"
#include "image/ImageCodec.h"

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

// Stand for the input and output files' paths in the arguments of
// ConvertWithCodecTool (compared by address).
extern const char16_t kCodecToolInput[];
extern const char16_t kCodecToolOutput[];

// One conversion: the input bytes become the file inputName in a fresh work
// folder, the program (found in PATH) runs with the arguments (null-ended,
// the program not included), and the file outputName it wrote comes back
// in output. 0, 1 cancelled, or 2 (no program, no folder, a failed run, no
// output).
int ConvertWithCodecTool(LProgressSink& sink, const char16_t* program, const char16_t* const* arguments,
                         const char16_t* inputName, const char16_t* outputName, const void* input, uint64_t size,
                         LStringA& output);

// Decodes a tool's output file held in memory with one of our readers into
// the request's target (progress 0.7 to 1.0 of the sink); the reader's
// result and bit depth.
int DecodeToolOutput(LProgressSink& sink, int (*reader)(LProgressSink&, LImageCodecRequest&), const LStringA& file,
                     LImageCodecRequest& request);
