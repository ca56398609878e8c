// LEncodedFileWriter: the video file writer in its encoder-and-container
// mode. It picks the container writer at construction, the encoders when
// the streams are opened, pushes frames and samples through the
// encode-and-multiplex step and, at Finish, drains the encoders and
// completes the file. Any failed write makes the whole export fail.
#pragma once

#include <atomic>
#include <cstdint>

#include "export/mp4/Mp4Writer.h"
#include "export/mux/AviMuxWriter.h"
#include "export/mux/EncodeAndMux.h"
#include "export/mux/EncoderChoice.h"
#include "export/mux/M2tsWriter.h"
#include "export/mux/MatroskaWriter.h"
#include "frame/ImageFormat.h"

struct LVideoFrame;
class LVobFolderWriter;

// The writer failure kind of a failed opening: 9 (the encoder component is
// missing or broken, reported with the "x264enc7x64" path) for -2, else 2.
uint8_t OpenFailureKind(int32_t openResult);

class LEncodedFileWriter {
 public:
  // The output must stay valid while the writer lives; cancel may be null.
  // path is the output's final name (the M2TS writer's clip information
  // file goes beside it).
  LEncodedFileWriter(const LExportSettings& settings, LOutputFile* output,
                     const std::atomic<bool>* cancel = nullptr, const char16_t* path = nullptr);
  ~LEncodedFileWriter();
  LEncodedFileWriter(const LEncodedFileWriter&) = delete;
  LEncodedFileWriter& operator=(const LEncodedFileWriter&) = delete;

  int32_t Kind() const { return kind; }
  // Stream index, -1 on failure, -2 when the H.264 encoder program is
  // missing; the picture may be made even and I420.
  int32_t OpenVideo(LImageFormat* picture);
  int32_t OpenAudio(int32_t rate, int32_t channels, int32_t kbps);

  bool WriteFrame(LVideoFrame& frame);
  // Interleaved float samples at the opened rate and channels.
  bool WriteSamples(const float* samples, int64_t frames);
  // Drains the encoders and completes the file: 0 done, 1 cancelled, 2 failed.
  int32_t Finish();

  LExportSettings settings;
  int32_t kind = kContainerNone;
  int32_t threads = 0;  // encoder threads, 0 the encoder's choice
  const std::atomic<bool>* cancel;
  LOutputFile* output;
  LEncodeMuxState mux;
  LMp4WriterBase* mp4 = nullptr;
  LAviMuxWriter* avi = nullptr;
  LMatroskaWriter* mkv = nullptr;  // kind kContainerMp4: one of the own containers
  LM2tsWriter* m2ts = nullptr;     // kind kContainerMp4 too
  LVobFolderWriter* vob = nullptr;  // kind kContainerVob: the DVD files
  LImageFormat picture;
  int32_t audioRate = 0;
  int32_t audioChannels = 0;

 private:
  bool EnsureBegun();
  void Release();

  bool begun_ = false;
  bool failed_ = false;
  bool finished_ = false;
};
