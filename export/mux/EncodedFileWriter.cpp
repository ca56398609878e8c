/*
 * Picks the container writer that fits the export settings, opens the encoders for it and runs the
 * export through them. Streams are opened first; the first frame or block of samples begins the
 * file, and Finish drains the encoders and completes it. The failed_ flag sticks, so one failed
 * write makes the later calls fail and shows in the final result.
 */
#include "export/mux/EncodedFileWriter.h"

#include "export/mux/VobEncoderChoice.h"
#include "export/mux/VobFolderWriter.h"
#include "frame/FrameSource.h"
#include "frame/VideoFrame.h"

// -2 is the one open result that means a missing encoder; the rest count as unusable.
uint8_t OpenFailureKind(int32_t openResult) {
  return openResult == -2 ? kFrameNullEncoder : kFrameNullUnusable;
}

LEncodedFileWriter::LEncodedFileWriter(const LExportSettings& exportSettings, LOutputFile* out,
                                       const std::atomic<bool>* cancelFlag, const char16_t* path)
    : settings(exportSettings), cancel(cancelFlag), output(out) {
  // The first matching test wins. If none matches, mux.writer stays null and EnsureBegun refuses
  // all data. The kind selects the functions that open encoders, not the file format, so M2TS and
  // Matroska share the MP4 kind.
  if (UsesM2tsWriter(settings)) {
    m2ts = new LM2tsWriter(settings, output, path);
    mux.writer = m2ts;
    kind = kContainerMp4;
  } else if (UsesAviH264Writer(settings)) {
    avi = new LAviMuxWriter(output);
    mux.writer = avi;
    kind = kContainerAvi;
  } else if (UsesMatroskaWriter(settings)) {
    mkv = new LMatroskaWriter(settings, output);
    mux.writer = mkv;
    kind = kContainerMp4;
  } else if (UsesMp4Writer(settings)) {
    mp4 = new LMp4Writer(settings, output);
    kind = kContainerMp4;
  } else if (UsesMovWriter(settings)) {
    mp4 = new LMovWriter(settings, output);
    kind = kContainerMp4;
  }
  if (mp4) mux.writer = mp4;
  if (!mux.writer && UsesVobFolderWriter(settings)) {
    vob = new LVobFolderWriter(settings, path);
    mux.writer = vob;
    kind = kContainerVob;
  }
}

LEncodedFileWriter::~LEncodedFileWriter() {
  // Finishing needs the encoders and the writer, so it comes before Release.
  if (!finished_) Finish();
  Release();
}

// The typed pointers are aliases of mux.writer: they are only cleared, since deleting them too
// would free the writer twice.
void LEncodedFileWriter::Release() {
  delete mux.video;
  delete mux.audio;
  delete mux.writer;
  mux = LEncodeMuxState();
  mp4 = nullptr;
  avi = nullptr;
  mkv = nullptr;
  m2ts = nullptr;
  vob = nullptr;
}

int32_t LEncodedFileWriter::OpenVideo(LImageFormat* format) {
  // A stream can be opened once, and only before the file has begun.
  if (begun_ || mux.video) return -1;
  int32_t result = kind == kContainerAvi   ? OpenAviVideoEncoder(this, format)
                   : kind == kContainerMp4 ? OpenContainerVideoEncoder(this, format)
                   : kind == kContainerVob ? OpenVobVideoEncoder(this, format)
                                           : -1;
  if (result >= 0) {
    // Copied after the open, because the opening function receives the format by pointer and may
    // adjust it.
    picture = *format;
    mux.videoStream = result;
  }
  return result;
}

int32_t LEncodedFileWriter::OpenAudio(int32_t rate, int32_t channels, int32_t kbps) {
  if (begun_ || mux.audio) return -1;
  int32_t result = kind == kContainerAvi   ? OpenAviAudioEncoder(this, rate, channels, kbps)
                   : kind == kContainerMp4 ? OpenContainerAudioEncoder(this, rate, channels, kbps)
                   : kind == kContainerVob ? OpenVobAudioEncoder(this, rate, channels, kbps)
                                           : -1;
  if (result >= 0) {
    mux.audioStream = result;
    audioRate = rate;
    audioChannels = channels;
  }
  return result;
}

// Begins the file on first use. begun_ is set before the attempt, so a failed Begin is never
// repeated.
bool LEncodedFileWriter::EnsureBegun() {
  if (failed_ || finished_ || !mux.writer) return false;
  if (!begun_) {
    begun_ = true;
    if (!mux.writer->Begin()) failed_ = true;
  }
  return !failed_;
}

bool LEncodedFileWriter::WriteFrame(LVideoFrame& frame) {
  if (!EnsureBegun()) return false;
  // The output is checked as well, so a failed write is noticed even when the encoder and writer
  // reported none.
  if (!EncodeAndWriteFrame(&mux, frame) || output->Failed()) failed_ = true;
  return !failed_;
}

bool LEncodedFileWriter::WriteSamples(const float* samples, int64_t frames) {
  if (!EnsureBegun()) return false;
  if (!EncodeAndWriteSamples(&mux, samples, frames) || output->Failed()) failed_ = true;
  return !failed_;
}

// Returns 0 when the file is complete, 1 after a cancel and 2 after a failure; a repeated call
// gives only 0 or 2.
int32_t LEncodedFileWriter::Finish() {
  if (finished_) return failed_ ? 2 : 0;
  if (!mux.video && !mux.audio) failed_ = true;  // no stream was opened: nothing to finish
  bool cancelled = cancel && cancel->load();
  // EnsureBegun lets a file with open streams but no data still begin. After a cancel the frames
  // held in the encoders are given up.
  if (!cancelled && !failed_ && EnsureBegun()) {
    if (mux.video && !(mux.video->Drain() && DrainVideoEncoder(&mux))) failed_ = true;
    if (mux.audio && !DrainAudioEncoder(&mux)) failed_ = true;
  }
  // The file is completed even after a failure or a cancel, so what was
  // written stays playable; the result still says it is not finished.
  if (m2ts && (failed_ || (cancel && cancel->load()))) m2ts->SkipClipInformation();
  // The clip information has to be switched off before this call, which completes the file.
  if (begun_ && mux.writer && !mux.writer->Finish()) failed_ = true;
  // The flush follows Finish so that the writer's last bytes and patches reach the file.
  if (output->Failed() || !output->Flush()) failed_ = true;
  finished_ = true;
  // The flag is read again, so a cancel that arrived during the drain counts too, and it outranks
  // a failure.
  if (cancel && cancel->load()) return 1;
  return failed_ || !begun_ ? 2 : 0;
}
